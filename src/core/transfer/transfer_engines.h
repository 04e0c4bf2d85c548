#pragma once
// The engines that carry a transfer and a connection test: libcurl for every
// protocol on every system, except plain FTP on Windows, which goes through
// WinINet, the FTP client of Windows, as it always has (its agent name "RAVL"
// and its error numbers in the log). FtpTransfer and TestConnection pick the
// engine; nothing else calls these.
#include "core/settings/connection_settings.h"
#include "core/transfer/connection_test.h"
#include "core/transfer/transfer.h"

namespace ravelin {

// True when a transfer with `connection` goes through WinINet.
bool UsesWinInet(const ConnectionSettings& connection);

TransferOutcome CurlTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                             TransferAbort* abort);
ConnectionCheck CurlConnectionTest(TransferJob job, const TransferTimeouts& timeouts, TransferAbort* abort);

#if defined(_WIN32)
// Plain FTP only.
TransferOutcome WinInetTransfer(const TransferJob& job, SessionLog& log, const TransferTimeouts& timeouts,
                                TransferAbort* abort);
ConnectionCheck WinInetConnectionTest(TransferJob job, const TransferTimeouts& timeouts,
                                      TransferAbort* abort);
#endif

}  // namespace ravelin
