#pragma once
// The one check of the upload file name. The same name is the export file in
// the data folder and the file on the server, so a name that reaches out of
// its folder, or that names a file of the program's own, would write where it
// must not: "../x.xml" above the data folder (or above the remote folder),
// "ravelin.conf" over the connection settings.
#include <string>
#include <string_view>

namespace ravelin {

enum class FileNameProblem {
  kNone,
  kSeparator,         // "/", "\" or ":": a folder part or a drive, on one platform or the other
  kFolderName,        // "." or "..": a folder, not a file
  kControl,           // a control character (a line break would end an FTP command early)
  kOwnFile,           // a file of the program's own in the data folder, or the shop's inventory
  kDeviceName,        // CON, NUL, COM1 ... with any extension: a device on Windows
  kTrailingDotBlank,  // ends in "." or " ", which Windows drops: it would name another file
};

// Why `name` cannot be the upload file name; kNone when it can. An empty name
// is fine: the pass stores the default one first.
FileNameProblem CheckUploadFileName(std::u16string_view name);

// The reason, as the end of a sentence ("it names a folder").
std::u16string_view FileNameProblemReason(FileNameProblem problem);

// The session-log line of a pass whose upload file name is refused:
// Unable to use the upload file name "<name>": <reason>
// with the name cut so that the line fits the log, and control characters
// shown as "?".
std::u16string UploadFileNameMessage(std::u16string_view name, FileNameProblem problem);

// The message of the configuration dialog that refuses such a name:
// The upload file name "<name>" cannot be used: <reason>.
std::u16string UploadFileNameRefusal(std::u16string_view name, FileNameProblem problem);

}  // namespace ravelin
