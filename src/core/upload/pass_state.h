#pragma once
// The state of the passes on a data folder, kept in the file "ravelin.state"
// there, so that the window program, `ravelin-pass --status` and monitoring
// scripts can tell how publishing goes: the last successful pass, the last
// failed one, and whether the last pass to end failed.
//
// Every pass of either program that runs (one that is skipped because
// another pass is at work does not count) records its end: a pass that stops
// before the upload, and a local-only pass, on the thread that ran it; a pass
// that uploads, when its transfer has ended, on the uploader's worker thread.
// The file is replaced whole, never half written, and updates from several
// processes at once are kept apart by byte 1 of the data folder's lock file.
//
// The file is UTF-8 text, one "key=value" line each:
//   last_pass=succeeded | failed
//   success_time=<seconds since 1970-01-01 UTC>   success_items=<n>
//   success_bytes=<n>   success_server=<FtpServer, empty for a local file>
//   success_name=<upload file name>
//   failure_time=<seconds>   failure_line=<one session-log line> (repeated)
//   upload_time=<seconds>   upload_items=<n>   upload_target=<where it went>
//     (the last pass that left its list on the server, for the shrink guard)
//
// A file that is not the program's (a number that is no number, a time
// before 1970, a key without "=") reads as no pass recorded, and says so; the
// next record replaces it. The file is the program's own: a link there is
// never followed, and nothing is written through one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/app/paths.h"

namespace ravelin {

class SessionLog;

// The last pass that published its list.
struct PassSuccess {
  std::int64_t time = 0;    // when it ended, in seconds since 1970-01-01 UTC
  std::uint64_t items = 0;  // live items in the export file
  std::uint64_t bytes = 0;  // size of the export file
  std::string server;       // the FTP server it went to; empty for a local file only
  std::string name;         // the upload file name
  bool operator==(const PassSuccess&) const = default;
};

// The last pass that failed.
struct PassFailure {
  std::int64_t time = 0;           // when it ended, in seconds since 1970-01-01 UTC
  std::vector<std::string> lines;  // the session-log lines the pass wrote, as logged
  bool operator==(const PassFailure&) const = default;
};

// The last pass that left its list on the server (uploaded, or found
// unchanged there).
struct LastUpload {
  std::int64_t time = 0;
  std::uint64_t items = 0;  // live items in the export file; 0 when not counted
  std::string target;       // UploadTarget(): protocol, account, server, folder, file name
  bool operator==(const LastUpload&) const = default;
};

struct PassState {
  bool last_failed = false;  // whether the last pass to end failed
  std::optional<PassSuccess> success;
  std::optional<PassFailure> failure;
  std::optional<LastUpload> upload;
  bool operator==(const PassState&) const = default;
};

// What a read of the state file found.
enum class StateFile {
  kRead,        // the file, read whole
  kMissing,     // no file: no pass recorded yet
  kDamaged,     // a file that is not the program's: read as no pass recorded
  kNotRegular,  // a link, a folder, a FIFO or a device: not read, never written
  kUnreadable,  // a file that cannot be read
};

struct PassStateRead {
  PassState state;  // empty (no pass recorded) unless `file` is kRead
  StateFile file = StateFile::kMissing;
};

PassStateRead ReadPassState(const std::string& path);
// The state alone: empty when there is none to be had.
inline PassState LoadPassState(const std::string& path) { return ReadPassState(path).state; }

// A line that tells why the state file was not read or cannot be written, for
// `file` kDamaged, kNotRegular or kUnreadable; else empty.
std::u16string StateFileMessage(StateFile file);

// Replaces the file at `path` with `state`; false when it cannot be written,
// and then `refused` (when given) tells whether a link or something other
// than a regular file stands at the name.
bool SavePassState(const std::string& path, const PassState& state, bool* refused = nullptr);

// Record the end of one pass in the data folder's state file (read, change,
// write back, under the state lock) and return the state written. A state
// file that was damaged, or that cannot be read or written, gets a line in
// `log` (when given).
PassState RecordPassSuccess(const Paths& paths, const PassSuccess& success, SessionLog* log = nullptr);
PassState RecordPassFailure(const Paths& paths, const PassFailure& failure, SessionLog* log = nullptr);
// An upload that left the list on the server: the pass's success and the
// last upload in one record.
PassState RecordUploadSuccess(const Paths& paths, const PassSuccess& success, const LastUpload& upload,
                              SessionLog* log = nullptr);

// What a program may watch of its passes: each pass that runs gives one
// kStarted, then one kEnded. `state` is the data folder's state at that moment
// (for kEnded: with this pass's end recorded, unless a newer pass took over its
// upload before it began). A listener is called on the thread where the event
// happens (the thread that runs the pass, or the uploader's worker thread for
// the end of an upload) and must only queue work.
enum class PassEvent { kStarted, kEnded };
using PassListener = std::function<void(PassEvent event, const PassState& state)>;

}  // namespace ravelin
