#pragma once
// Reading the session log in tests, as UTF-8 lines.
#include <string>
#include <string_view>
#include <vector>

#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "support/fixed_clock.h"

namespace ravelin::testing {

using Lines = std::vector<std::string>;

inline Lines LogLines(const SessionLog& log) {
  Lines lines;
  log.VisitLines(0, LOG_MAX_LINES, [&](int, std::u16string_view l) { lines.push_back(Utf16ToUtf8(l)); });
  return lines;
}

// The lines of LogEntry records with these messages, in order, stamped by the
// fixed clock: time-stamp line, message, four blanks.
inline Lines Entries(const Lines& messages) {
  Lines lines;
  for (const auto& m : messages) {
    lines.push_back(Stamp());
    lines.push_back(m);
    lines.push_back("    ");
  }
  return lines;
}

// One record of the FTP transfer, stamped by the fixed clock: time-stamp line,
// message, two blanks.
inline Lines TransferRecord(const std::string& message) { return {Stamp(), message, "  "}; }

// Log lines where "@" stands for the time-stamp line.
inline Lines WithStamps(Lines lines) {
  for (auto& l : lines) {
    if (l == "@") l = Stamp();
  }
  return lines;
}

// The messages of the log alone: without the time-stamp lines of the fixed
// clock and the blank lines that end each record.
inline Lines Messages(const SessionLog& log) {
  Lines messages;
  for (auto& line : LogLines(log))
    if (line != Stamp() && line.find_first_not_of(' ') != std::string::npos) messages.push_back(line);
  return messages;
}

inline Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace ravelin::testing
