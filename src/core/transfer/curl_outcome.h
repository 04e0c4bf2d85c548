#pragma once
// How an exchange with the server is told to the user: its outcome, the
// error number that goes with it, and its record in the session log.
#include <string>
#include <string_view>

#include "core/transfer/exchange_follower.h"
#include "core/transfer/transfer.h"
#include "core/transfer/transfer_log.h"

namespace ravelin {

// Why the transfer ended an exchange before the server did.
enum class StopReason {
  kNone,
  kAborted,   // another thread asked it to stop
  kTimedOut,  // the data did not move within the time for the exchange
  kStalled,   // the server took no data for the stall time
};

// What the run of one exchange left behind.
struct ExchangeResult {
  long curl_result = 0;  // libcurl's result code, or the one of `stop`; 0 when it went through
  StopReason stop = StopReason::kNone;
  Step step = Step::kConnect;   // the step under way when it ended
  int directory_reply = 0;      // the server's final reply to CWD, 0 if none came
  bool service_closed = false;  // the server replied 421 and closed the connection
  bool nonsense = false;        // the last thing the server sent was no reply
  bool stored = false;          // FTP: the server confirmed the whole file of STOR
};

// `store`: the exchange sent the export file. `directory_withheld`: the
// directory text was never sent, since it holds a line break. `connection`:
// the protocol and publish mode the exchange used.
Verdict ClassifyOutcome(const ExchangeResult& result, bool store, bool directory_withheld,
                        const ConnectionSettings& connection = {});

// The same for an HTTP request (https, s3): `status` is the server's answer
// (0 when none came), `s3_code` the error code of an S3 error answer, `move`
// the request that moves a file stored by rename into place.
Verdict ClassifyHttpOutcome(const ExchangeResult& result, long status, const std::string& s3_code, bool move,
                            const ConnectionSettings& connection);

}  // namespace ravelin
