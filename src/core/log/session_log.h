#pragma once
// The session log: the program's running report to the user, held in memory.
//
// At most 99 lines of at most 199 UTF-16 units; the oldest line rolls off when
// a new one arrives on a full log. Carriage returns and line feeds in a line
// become blanks; a text of 200 units or more is dropped whole. One mutex
// guards every append and every read, so the window thread and the transfer
// thread may append while the log view paints.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/platform/local_time.h"

namespace ravelin {

inline constexpr int LOG_MAX_LINES = 99;
inline constexpr int LOG_LINE_UNITS = 200;

using platform::CurrentLocalDateTime;
using platform::LocalDateTime;

// The last line of each record the FTP transfer writes (two blanks).
inline constexpr std::u16string_view kTransferRecordEnd = u"  ";

// The text of a time-stamp line: "9:05 Sun Dec 6 2026", the hour without a
// leading zero, the two-digit minute, a blank, then the date as
// "ddd MMM d yyyy" with the day and month abbreviations of the user's locale.
std::u16string FormatTimestamp(const LocalDateTime& t);

class SessionLog {
 public:
  // Called after each successful append, with the appended line, while the
  // log's lock is held, from whichever thread appended. It must only queue
  // work (a repaint, a copy of the line) and must not call back into the log.
  using AppendHook = std::function<void(std::u16string_view line)>;
  using TimeSource = std::function<LocalDateTime()>;

  SessionLog();

  // Appends one line: the text up to its first NUL unit. Returns false, storing
  // nothing, for a text of 200 units or more.
  bool AppendLogLine(std::u16string_view text);
  // Appends the time-stamp line of the current local time.
  void LogTimestamp();
  // Time-stamp line, the message, then "    " (four blanks).
  void LogEntry(std::u16string_view message);
  // Time-stamp line, the message, then kTransferRecordEnd: the form in which
  // the FTP transfer reports its outcome. Its records end with two blanks, as
  // the start banner's do, where LogEntry ends with four; both show as an
  // empty row.
  void LogTransferEntry(std::u16string_view message);

  void SetAppendHook(AppendHook hook);
  void SetTimeSource(TimeSource source);  // tests inject a fixed time

  int LineCount() const;
  // Calls `visit(index, text)` for each held line from `first` to `end` - 1,
  // under the lock; `visit` must not call back into the log.
  void VisitLines(int first, int end, const std::function<void(int, std::u16string_view)>& visit) const;

 private:
  friend class LogCapture;
  struct Slot {
    std::array<char16_t, LOG_LINE_UNITS> text;
    std::uint16_t length;
  };
  struct Capture {
    std::thread::id thread;
    std::vector<std::u16string>* lines;
  };

  mutable std::mutex mutex_;
  std::vector<Capture> captures_;
  std::array<Slot, LOG_MAX_LINES> slots_{};
  int first_ = 0;  // ring position of the oldest line
  int count_ = 0;
  AppendHook hook_;
  TimeSource time_source_;
};

// Collects the lines that the thread which made it appends to a log while it
// lives: the lines of one pass, whose steps each run on one thread (the pass
// on the caller's thread, its transfer on the uploader's). Lines that other
// threads append meanwhile are not collected.
class LogCapture {
 public:
  explicit LogCapture(SessionLog& log);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines collected so far, as they were stored.
  const std::vector<std::u16string>& lines() const { return lines_; }

 private:
  SessionLog& log_;
  std::vector<std::u16string> lines_;
};

}  // namespace ravelin
