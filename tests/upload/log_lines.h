#pragma once
// Reading the session log in tests, with a fixed clock.
#include <string>
#include <vector>

#include "core/common/utf.h"
#include "core/log/session_log.h"

namespace ravelin::testing {

inline LocalDateTime FixedTime() { return {2026, 12, 6, 0, 9, 5}; }

// The time-stamp line the fixed clock gives, in the locale of the test run.
inline std::string Stamp() { return Utf16ToUtf8(FormatTimestamp(FixedTime())); }

inline void UseFixedTime(SessionLog& log) { log.SetTimeSource(FixedTime); }

inline std::vector<std::string> LogLines(const SessionLog& log) {
  std::vector<std::string> lines;
  log.VisitLines(0, LOG_MAX_LINES, [&](int, std::u16string_view l) { lines.push_back(Utf16ToUtf8(l)); });
  return lines;
}

// The lines of LogEntry records with these messages, in order.
inline std::vector<std::string> Entries(const std::vector<std::string>& messages) {
  std::vector<std::string> lines;
  for (const auto& m : messages) {
    lines.push_back(Stamp());
    lines.push_back(m);
    lines.push_back("    ");
  }
  return lines;
}

}  // namespace ravelin::testing
