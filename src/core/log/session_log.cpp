#include "core/log/session_log.h"

namespace ravelin {

std::u16string FormatTimestamp(const LocalDateTime& t) { return platform::LocaleDateTimeText(t); }

SessionLog::SessionLog() : time_source_(CurrentLocalDateTime) {}

bool SessionLog::AppendLogLine(std::u16string_view text) {
  if (const auto nul = text.find(u'\0'); nul != std::u16string_view::npos) text = text.substr(0, nul);
  if (text.size() >= static_cast<std::size_t>(LOG_LINE_UNITS)) return false;
  std::lock_guard lock(mutex_);
  Slot* slot;
  if (count_ < LOG_MAX_LINES) {
    slot = &slots_[static_cast<std::size_t>((first_ + count_) % LOG_MAX_LINES)];
    ++count_;
  } else {
    slot = &slots_[static_cast<std::size_t>(first_)];  // the oldest line rolls off
    first_ = (first_ + 1) % LOG_MAX_LINES;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    slot->text[i] = (c == u'\r' || c == u'\n') ? u' ' : c;
  }
  slot->length = static_cast<std::uint16_t>(text.size());
  if (!captures_.empty()) {
    const auto self = std::this_thread::get_id();
    for (const Capture& c : captures_)
      if (c.thread == self) c.lines->emplace_back(slot->text.data(), slot->length);
  }
  if (hook_) hook_(std::u16string_view(slot->text.data(), slot->length));
  return true;
}

void SessionLog::LogTimestamp() {
  TimeSource source;
  {
    std::lock_guard lock(mutex_);
    source = time_source_;
  }
  AppendLogLine(FormatTimestamp(source()));
}

void SessionLog::LogEntry(std::u16string_view message) {
  LogTimestamp();
  AppendLogLine(message);
  AppendLogLine(u"    ");
}

void SessionLog::LogTransferEntry(std::u16string_view message) {
  LogTimestamp();
  AppendLogLine(message);
  AppendLogLine(kTransferRecordEnd);
}

void SessionLog::SetAppendHook(AppendHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void SessionLog::SetTimeSource(TimeSource source) {
  std::lock_guard lock(mutex_);
  time_source_ = source ? std::move(source) : TimeSource(CurrentLocalDateTime);
}

int SessionLog::LineCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

void SessionLog::VisitLines(int first, int end,
                            const std::function<void(int, std::u16string_view)>& visit) const {
  std::lock_guard lock(mutex_);
  if (first < 0) first = 0;
  if (end > count_) end = count_;
  for (int i = first; i < end; ++i) {
    const Slot& s = slots_[static_cast<std::size_t>((first_ + i) % LOG_MAX_LINES)];
    visit(i, std::u16string_view(s.text.data(), s.length));
  }
}

LogCapture::LogCapture(SessionLog& log) : log_(log) {
  std::lock_guard lock(log_.mutex_);
  log_.captures_.push_back({std::this_thread::get_id(), &lines_});
}

LogCapture::~LogCapture() {
  std::lock_guard lock(log_.mutex_);
  auto& captures = log_.captures_;
  for (auto it = captures.begin(); it != captures.end(); ++it) {
    if (it->lines == &lines_) {
      captures.erase(it);
      break;
    }
  }
}

}  // namespace ravelin
