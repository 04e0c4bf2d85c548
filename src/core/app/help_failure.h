#pragma once
// What the program says when its help book cannot be opened: a message with
// the book's path (where the window layer shows it in a message box), and,
// at the first start, the same in the session log. Help never fails
// silently.
#include <string>
#include <string_view>

namespace ravelin {

class SessionLog;

// The message box's caption.
inline constexpr std::u16string_view kHelpFailureCaption = u"Ravelin Help";

enum class HelpFailure {
  kMissing,   // the book is not where the program looks for it
  kNoViewer,  // the book is there, but nothing on this computer opens web pages
};

// The message box's text; `where` is the book's start page, or the folders
// the program looked in, one a line.
std::u16string HelpFailureText(HelpFailure failure, std::u16string_view where);

// The log entry of the first start: the time stamp, "Unable to open the help
// book:", each line of `where`, "    ".
void LogHelpFailure(SessionLog& log, std::u16string_view where);

}  // namespace ravelin
