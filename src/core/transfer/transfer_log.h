#pragma once
// The record a transfer leaves in the session log, whatever FTP client did
// the transfer: its outcome, the error number that goes with it, its lines.
#include <string>
#include <string_view>

#include "core/transfer/transfer.h"

namespace ravelin {

class SessionLog;

// skip_unchanged found its record of the last upload, but the server's file
// is gone or has another size: someone removed or replaced it.
inline constexpr std::u16string_view kRemoteFileDiffersMessage =
    u"The file on the server is missing or not the one last uploaded: it is sent again.";

struct Verdict {
  TransferOutcome outcome;
  long number = 0;          // the error number of the record, where it has one (HTTP: the status)
  std::string detail = {};  // S3: the error code of the store's answer, where it gave one
};

// The message of the outcomes that have one line of their own without a
// number (the records of the secure connection and publish settings).
std::u16string_view OutcomeMessage(TransferOutcome outcome);

// The line of the record of `verdict` that tells how the transfer ended
// ("Transfer complete.", "Internet ftp connect error 12029"); for the
// directory's record, its line with the error number.
std::string RecordLine(const Verdict& verdict);

// Writes the record of `verdict`; `directory` is RemoteDirectory as stored.
void LogVerdict(SessionLog& log, const Verdict& verdict, std::u16string_view directory);

// The remote name is checked as the local one is (CheckUploadFileName): a
// name that would reach out of the remote folder ("../x.xml") is never sent.
// True, after logging the refusal, when the job's name is refused.
bool RefuseUploadFileName(const TransferJob& job, SessionLog& log);

}  // namespace ravelin
