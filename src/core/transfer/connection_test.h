#pragma once
// "Test connection": a login with the connection settings shown in the
// dialog, a change to the remote directory, and nothing else (no listing, no
// upload), told in words.
#include <string>

#include "core/transfer/transfer.h"

namespace ravelin {

struct ConnectionCheck {
  bool ok = false;
  std::string text;      // UTF-8, one or two sentences for the user
  std::string host_key;  // SFTP: the fingerprint taken on first use, else empty
};

// Logs in as `job` says (its Options.connection are the settings under test)
// and ends. Runs on the calling thread; `abort` (may be null) ends it early.
// Nothing is written to the data folder: a host key taken on first use is
// only returned.
ConnectionCheck TestConnection(TransferJob job, const TransferTimeouts& timeouts, TransferAbort* abort);

}  // namespace ravelin
