#pragma once
// What a failure record of the session log means, in one short plain
// sentence: "Internet ftp connect error 12029" is "The server refused the
// connection." The log keeps its records as they are; the sentence goes
// beside them where a shop owner meets a failure without the log (the tray's
// tooltip, the desktop notification, `ravelin-pass --status`, "Test
// connection").
//
// One table serves the FTP clients of every platform: WinINet's error
// numbers (12000 and up, and 87) and libcurl's (below 100) never meet in one
// record, and the FTP reply codes (421, 501, 550) are the server's own.
// Records that are plain words already ("Unable to locate the Tillbook
// inventory file") have no sentence.
#include <string_view>

#include "core/transfer/transfer_log.h"

namespace ravelin {

// The start of each record that ends in an error number.
inline constexpr std::string_view kSessionFailedRecord = "InternetOpen error ";
inline constexpr std::string_view kConnectFailedRecord = "Internet ftp connect error ";
inline constexpr std::string_view kDirectoryFailedRecord = "Reported error ";

// The sentence for one session-log line as logged (UTF-8); empty when the
// table has none for it. Every sentence ends with a full stop.
std::string_view PlainReason(std::string_view line);

// The sentence for the record `verdict` leaves in the log; empty when the
// table has none for it.
std::string_view PlainReason(const Verdict& verdict);

}  // namespace ravelin
