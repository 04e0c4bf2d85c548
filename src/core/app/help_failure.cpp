#include "core/app/help_failure.h"

#include <algorithm>

#include "core/log/session_log.h"

namespace ravelin {

std::u16string HelpFailureText(HelpFailure failure, std::u16string_view where) {
  std::u16string text = u"Unable to open the help book:\n";
  text += where;
  text += failure == HelpFailure::kMissing
              ? u"\n\nThe help book is missing there. Installing Ravelin again puts it back."
              : u"\n\nNo program on this computer is set to open web pages. Open the page above in a web "
                u"browser.";
  return text;
}

void LogHelpFailure(SessionLog& log, std::u16string_view where) {
  log.LogTimestamp();
  log.AppendLogLine(u"Unable to open the help book:");
  for (std::size_t start = 0; start <= where.size();) {
    const std::size_t end = std::min(where.find(u'\n', start), where.size());
    log.AppendLogLine(where.substr(start, end - start));  // a path of 200 units or more is dropped
    start = end + 1;
  }
  log.AppendLogLine(u"    ");
}

}  // namespace ravelin
