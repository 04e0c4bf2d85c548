#pragma once
// The steps of a transfer before the exchange, shared by the transfer and
// the connection test: the checks made before any connection, the export
// file, and the request in the protocol's texts.
#include <optional>
#include <string_view>

#include "core/platform/file.h"
#include "core/transfer/curl_outcome.h"
#include "core/transfer/curl_session.h"
#include "core/transfer/transfer.h"

namespace ravelin {

// The export file, opened once when the transfer starts: a pass that replaces
// it meanwhile (by rename) leaves this transfer sending the complete older
// file. Anything but a regular file counts as missing (a FIFO is not waited
// for), and so does a name with a line break, which would end the STOR
// command early.
platform::File OpenExportFile(const TransferJob& job);

// The checks made before any connection; each failure has its record.
std::optional<Verdict> CheckJob(const TransferJob& job);

// The job in the protocol's texts. Without a file to send (`file` null or
// closed) or with a directory that must not be sent the exchange stops after
// the login and the directory change: no STOR is sent, so the remote file is
// never replaced by an empty or partial one.
TransferRequest MakeRequest(const TransferJob& job, const platform::File* file, bool directory_withheld);

Verdict PreparationFailure(Preparation preparation);

}  // namespace ravelin
