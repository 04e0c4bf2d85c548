/*
 * Chooses the engine for each transfer and connection test: on Windows, plain FTP goes through
 * WinINet; every other protocol, and every connection on other systems, goes through libcurl.
 */
#include "core/transfer/transfer_engines.h"

#include <utility>

namespace ravelin {

bool UsesWinInet(const ConnectionSettings& connection) {
#if defined(_WIN32)
  return connection.protocol == Protocol::kFtp;
#else
  (void)connection;
  return false;
#endif
}

TransferOutcome FtpTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                            TransferAbort* abort) {
#if defined(_WIN32)
  if (UsesWinInet(job.Options.connection)) return WinInetTransfer(job, log, timeouts, abort);
#endif
  return CurlTransfer(job, log, timeouts, abort);
}

// The job is taken by value so that it can be moved into whichever engine runs the test.
ConnectionCheck TestConnection(TransferJob job, const TransferTimeouts& timeouts, TransferAbort* abort) {
#if defined(_WIN32)
  if (UsesWinInet(job.Options.connection)) return WinInetConnectionTest(std::move(job), timeouts, abort);
#endif
  return CurlConnectionTest(std::move(job), timeouts, abort);
}

}  // namespace ravelin
