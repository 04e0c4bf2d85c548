#include "core/upload/pass_state.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "core/common/atomic_file.h"
#include "core/platform/file.h"
#include "core/platform/file_lock.h"
#include "core/upload/pass_lock.h"

namespace ravelin {

namespace {

// The state file is a few hundred bytes; more than this is not ours.
constexpr std::size_t kMostBytes = 1 << 20;
// How long an update waits for another process's update of the state file.
constexpr std::chrono::seconds kStateLockWait{5};

std::int64_t Number(std::string_view text) { return std::strtoll(std::string(text).c_str(), nullptr, 10); }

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
  return out;
}

PassState Record(const Paths& paths, const std::function<void(PassState&)>& change) {
  platform::FileLock lock;
  // An update that cannot get the lock in time writes anyway: a lost record
  // is better than none.
  LockDataFolder(lock, paths, kStateLockByte, kStateLockWait);
  PassState state = LoadPassState(paths.StatePath);
  change(state);
  SavePassState(paths.StatePath, state);
  return state;
}

}  // namespace

PassState LoadPassState(const std::string& path) {
  PassState state;
  const platform::File file = platform::OpenRegularFileForReading(path);
  if (!file.is_open()) return state;
  std::string text(kMostBytes, '\0');
  text.resize(platform::ReadFully(file, text.data(), text.size()));
  std::string_view rest = text;
  bool any = false;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "last_pass") {
      state.last_failed = value == "failed";
      any = true;
    } else if (key.starts_with("success_")) {
      PassSuccess& s = state.success ? *state.success : state.success.emplace();
      if (key == "success_time") s.time = Number(value);
      if (key == "success_items") s.items = static_cast<std::uint64_t>(Number(value));
      if (key == "success_bytes") s.bytes = static_cast<std::uint64_t>(Number(value));
      if (key == "success_server") s.server = value;
      if (key == "success_name") s.name = value;
    } else if (key.starts_with("failure_")) {
      PassFailure& f = state.failure ? *state.failure : state.failure.emplace();
      if (key == "failure_time") f.time = Number(value);
      if (key == "failure_line") f.lines.emplace_back(value);
    }
  }
  return any ? state : PassState{};
}

bool SavePassState(const std::string& path, const PassState& state) {
  AtomicFile file;
  // Readable by all, like the export: it holds nothing secret, and a
  // monitoring script may run as another user.
  if (!file.Open(path, FileAccess::kReadableByAll)) return false;
  const std::string text = Text(state);
  file.Append(text.data(), text.size());
  // The previous state, swapped out, goes with the next pass's sweep: freeing
  // it here could wait behind the write-back of a large upload.
  return file.Commit(/*sync_to_disk=*/false, PreviousFile::kLeaveForSweep);
}

PassState RecordPassSuccess(const Paths& paths, const PassSuccess& success) {
  return Record(paths, [&](PassState& state) {
    state.last_failed = false;
    state.success = success;
  });
}

PassState RecordPassFailure(const Paths& paths, const PassFailure& failure) {
  return Record(paths, [&](PassState& state) {
    state.last_failed = true;
    state.failure = failure;
  });
}

}  // namespace ravelin
