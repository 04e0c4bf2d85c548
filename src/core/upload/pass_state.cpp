#include "core/upload/pass_state.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/app/data_folder_checks.h"
#include "core/app/data_folder_lock.h"
#include "core/common/atomic_file.h"
#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/platform/file.h"

namespace ravelin {

namespace {

// The state file is a few hundred bytes; more than this is not ours.
constexpr std::size_t kMostBytes = 1 << 20;
// How long an update waits for another process's update of the state file.
constexpr std::chrono::seconds kStateLockWait{5};

// A count or a time as the file writes it: decimal digits only, no sign, at
// most 19 of them (so that it fits).
bool Number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  out = 0;
  for (const char c : text) out = out * 10 + static_cast<std::uint64_t>(c - '0');
  return true;
}

// A time after 1970-01-01 that the signed seconds count can hold: 19 digits
// may be more.
bool Time(std::string_view text, std::int64_t& out) {
  std::uint64_t value = 0;
  if (!Number(text, value) || value == 0 ||
      value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return false;
  out = static_cast<std::int64_t>(value);
  return true;
}

// A value on one line: line breaks would start another key.
void Put(std::string& out, std::string_view key, std::string_view value) {
  out += key;
  out += '=';
  for (const char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
  out += '\n';
}

std::string Text(const PassState& state) {
  std::string out;
  Put(out, "last_pass", state.last_failed ? "failed" : "succeeded");
  if (const auto& s = state.success) {
    Put(out, "success_time", std::to_string(s->time));
    Put(out, "success_items", std::to_string(s->items));
    Put(out, "success_bytes", std::to_string(s->bytes));
    Put(out, "success_server", s->server);
    Put(out, "success_name", s->name);
  }
  if (const auto& f = state.failure) {
    Put(out, "failure_time", std::to_string(f->time));
    for (const auto& line : f->lines) Put(out, "failure_line", line);
  }
  if (const auto& u = state.upload) {
    Put(out, "upload_time", std::to_string(u->time));
    Put(out, "upload_items", std::to_string(u->items));
    Put(out, "upload_target", u->target);
  }
  return out;
}

// The state in `text`; false when the text is not one the program wrote.
// Keys of later versions are skipped.
bool Parse(std::string_view text, PassState& state) {
  bool last_pass = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos || line.find('\0') != std::string_view::npos) return false;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    bool ok = true;
    if (key == "last_pass") {
      ok = value == "failed" || value == "succeeded";
      state.last_failed = value == "failed";
      last_pass = true;
    } else if (key.starts_with("success_")) {
      PassSuccess& s = state.success ? *state.success : state.success.emplace();
      if (key == "success_time") ok = Time(value, s.time);
      if (key == "success_items") ok = Number(value, s.items);
      if (key == "success_bytes") ok = Number(value, s.bytes);
      if (key == "success_server") s.server = value;
      if (key == "success_name") s.name = value;
    } else if (key.starts_with("failure_")) {
      PassFailure& f = state.failure ? *state.failure : state.failure.emplace();
      if (key == "failure_time") ok = Time(value, f.time);
      if (key == "failure_line") f.lines.emplace_back(value);
    } else if (key.starts_with("upload_")) {
      LastUpload& u = state.upload ? *state.upload : state.upload.emplace();
      if (key == "upload_time") ok = Time(value, u.time);
      if (key == "upload_items") ok = Number(value, u.items);
      if (key == "upload_target") u.target = value;
    }
    if (!ok) return false;
  }
  // Every record the program writes carries a time.
  return last_pass && (!state.success || state.success->time != 0) &&
         (!state.failure || state.failure->time != 0) && (!state.upload || state.upload->time != 0);
}

PassState Record(const Paths& paths, const std::function<void(PassState&)>& change, SessionLog* log) {
  platform::FileLock lock;
  // An update that cannot get the lock in time writes anyway: a lost record
  // is better than none.
  LockDataFolder(lock, paths, kStateLockByte, kStateLockWait);
  PassStateRead read = ReadPassState(paths.StatePath);
  if (log != nullptr && read.file != StateFile::kRead && read.file != StateFile::kMissing)
    log->LogEntry(StateFileMessage(read.file));
  change(read.state);
  if (read.file != StateFile::kNotRegular) {
    bool refused = false;
    if (!SavePassState(paths.StatePath, read.state, &refused) && log != nullptr)
      log->LogEntry(StateFileMessage(refused ? StateFile::kNotRegular : StateFile::kUnreadable));
  }
  return read.state;
}

}  // namespace

PassStateRead ReadPassState(const std::string& path) {
  PassStateRead read;
  const platform::File file = platform::OpenOwnFileForReading(path);
  if (!file.is_open()) {
    switch (platform::KindAt(path)) {
      case platform::PathKind::kMissing:
        read.file = StateFile::kMissing;
        break;
      case platform::PathKind::kLink:
      case platform::PathKind::kOther:
        read.file = StateFile::kNotRegular;
        break;
      case platform::PathKind::kRegular:
      case platform::PathKind::kUnknown:
        read.file = StateFile::kUnreadable;
        break;
    }
    return read;
  }
  // Read by its size (a few hundred bytes), and a byte more, which shows a
  // file that grew meanwhile; never more than a state file can be.
  platform::FileStamp stamp;
  const std::size_t expected = platform::GetFileStamp(file, stamp)
                                   ? static_cast<std::size_t>(std::min<std::uint64_t>(stamp.size, kMostBytes))
                                   : kMostBytes;
  std::string text(expected + 1, '\0');
  bool failed = false;
  text.resize(platform::ReadFully(file, text.data(), text.size(), &failed));
  if (!failed && text.size() > expected && expected < kMostBytes) {
    // It grew while it was read: the rest, up to the limit.
    std::string rest(kMostBytes + 1 - text.size(), '\0');
    rest.resize(platform::ReadFully(file, rest.data(), rest.size(), &failed));
    text += rest;
  }
  if (failed) {
    read.file = StateFile::kUnreadable;
    return read;
  }
  if (text.size() > kMostBytes || !Parse(text, read.state)) {
    read.state = {};
    read.file = StateFile::kDamaged;
    return read;
  }
  read.file = StateFile::kRead;
  return read;
}

std::u16string StateFileMessage(StateFile file) {
  switch (file) {
    case StateFile::kDamaged:
      return u"ravelin.state in the data folder was damaged: it was read as no pass recorded";
    case StateFile::kNotRegular:
      return NotRegularFileMessage(kStateFileName);
    case StateFile::kUnreadable:
      return u"Unable to read or write ravelin.state in the data folder";
    case StateFile::kRead:
    case StateFile::kMissing:
      break;
  }
  return {};
}

bool SavePassState(const std::string& path, const PassState& state, bool* refused) {
  AtomicFile file;
  // Readable by all, like the export: it holds nothing secret, and a
  // monitoring script may run as another user.
  if (!file.Open(path, FileAccess::kReadableByAll, TargetLinks::kRefuse)) {
    if (refused != nullptr) *refused = file.target_refused();
    return false;
  }
  const std::string text = Text(state);
  file.Append(text.data(), text.size());
  if (refused != nullptr) *refused = false;
  // The previous state, swapped out, goes with the next pass's sweep: freeing
  // it here could wait behind the write-back of a large upload.
  return file.Commit(/*sync_to_disk=*/false, PreviousFile::kLeaveForSweep);
}

PassState RecordPassSuccess(const Paths& paths, const PassSuccess& success, SessionLog* log) {
  return Record(
      paths,
      [&](PassState& state) {
        state.last_failed = false;
        state.success = success;
      },
      log);
}

PassState RecordPassFailure(const Paths& paths, const PassFailure& failure, SessionLog* log) {
  return Record(
      paths,
      [&](PassState& state) {
        state.last_failed = true;
        state.failure = failure;
      },
      log);
}

PassState RecordUploadSuccess(const Paths& paths, const PassSuccess& success, const LastUpload& upload,
                              SessionLog* log) {
  return Record(
      paths,
      [&](PassState& state) {
        state.last_failed = false;
        state.success = success;
        state.upload = upload;
      },
      log);
}

}  // namespace ravelin
