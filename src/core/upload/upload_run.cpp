#include "core/upload/upload_run.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/app/data_folder_checks.h"
#include "core/app/data_folder_lock.h"
#include "core/app/upload_file_name_check.h"
#include "core/common/utf.h"
#include "core/export/export_file.h"
#include "core/export/record_reader.h"
#include "core/platform/file.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_replacement.h"
#include "core/settings/connection_settings.h"
#include "core/transfer/transfer.h"
#include "core/upload/pass_state.h"

namespace ravelin {

namespace {

constexpr std::u16string_view kNoInventoryMessage = u"Unable to locate the Tillbook inventory file";
constexpr std::u16string_view kCopyFailedMessage = u"Unable to locate or copy the Tillbook inventory file";
constexpr std::u16string_view kConvertFailedMessage = u"Unable to convert inventory file for upload";

// How often the inventory is read before a pass gives up on a file that keeps
// changing, and how long the file must have been left alone before a read of
// it counts: a shop program that truncates its file and then writes it anew
// leaves an empty or short file for a moment, which no check of the file
// during the read can tell from a real one.
constexpr int kReadAttempts = 4;
constexpr std::chrono::milliseconds kSettleTime{1000};
// Added to the wait for a file to settle. Windows sleeps in whole
// milliseconds, rounded down, and its clock may move in 15.6 ms steps: a
// wait of exactly the time left would end a little early, and the next read
// would find the file still "just written" again.
constexpr std::chrono::milliseconds kClockSlack{20};

// What one read of the inventory gave.
enum class ReadOutcome {
  kRead,         // the working copy and the export (not yet committed) are done
  kChanging,     // the shop program wrote the file just now or during the read
  kCopyFailed,   // the inventory could not be read or the copy not written
  kCannotWrite,  // the export file could not be started (already logged)
};

// How long ago the file was last written; negative for a time in the future.
std::chrono::nanoseconds Age(const platform::FileStamp& stamp) {
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return now - std::chrono::nanoseconds(stamp.modified_ns);
}

// True while the file may still be in the middle of a rewrite. A time in the
// future (a clock set wrong) says nothing and does not count.
bool JustWritten(const platform::FileStamp& stamp) {
  const auto age = Age(stamp);
  return age >= std::chrono::nanoseconds(0) && age < kSettleTime;
}

// Reads the inventory once, from its start: every byte goes to a fresh
// working copy and, for a format with a writer, the same bytes make the
// export file. The file's stamp before and after the read tells whether the
// shop program changed it meanwhile.
ReadOutcome ReadInventory(const platform::File& inventory, SettingsBlock& settings, const Paths& paths,
                          SessionLog& log, ExportFile& out) {
  platform::FileStamp before, after;
  if (!platform::GetFileStamp(inventory, before)) return ReadOutcome::kCopyFailed;
  if (JustWritten(before)) return ReadOutcome::kChanging;

  // The previous working copy is rewritten in place when it is a plain file
  // of ours, else replaced by a new one. Owner-only: it holds the shop's cost
  // prices.
  platform::File copy = platform::OpenForRewrite(paths.WorkingCopyPath, platform::FileAccess::kOwnerOnly);
  if (!copy.is_open()) return ReadOutcome::kCopyFailed;

  const bool convert = HasWriter(settings.OutputFormat);
  if (convert && !out.Begin(settings, paths, log)) {
    copy.Close();
    platform::RemoveFile(paths.WorkingCopyPath);
    return ReadOutcome::kCannotWrite;
  }
  std::uint64_t bytes_read = 0;
  bool read_whole = false;
  {
    RecordReader records(inventory, &copy);
    if (convert) out.Write(settings, records);
    read_whole = records.Finish();
    bytes_read = records.bytes_read();
  }
  if (!platform::TruncateFile(copy, bytes_read)) read_whole = false;  // a longer earlier copy
  if (!copy.Close()) read_whole = false;                              // a write the system reported late
  if (!read_whole || !platform::GetFileStamp(inventory, after)) {
    out.Discard();
    platform::RemoveFile(paths.WorkingCopyPath);
    return ReadOutcome::kCopyFailed;
  }
  // A rewrite in place (truncate, then write) changes the size or the times;
  // a read that ended early shows in the number of bytes.
  if (before != after || bytes_read != after.size) {
    out.Discard();
    platform::RemoveFile(paths.WorkingCopyPath);
    return ReadOutcome::kChanging;
  }
  return ReadOutcome::kRead;
}

// Everything of a pass up to its export file: the inventory check, the
// connection settings of an upload pass, the read into the working copy and
// the export, committed. False after logging the failure.
bool ProduceExport(SettingsBlock& settings, const Paths& paths, SessionLog& log, ExportFile& out,
                   ConnectionSettings& connection) {
  // Anything but a regular file (a folder, a FIFO) counts as missing; the
  // open never waits.
  platform::File inventory = platform::OpenRegularFileForReading(paths.InventoryPath);
  if (!inventory.is_open()) {
    log.LogEntry(kNoInventoryMessage);
    return false;
  }

  if (settings.LocalOnly == 0) log.LogEntry(u"Upload initiated.");

  // The name is the local file in the data folder and the remote file alike:
  // one that reaches out of its folder or names a file of the program's own
  // ends the pass before anything is written or sent.
  const std::u16string_view name = SlotText(settings.UploadFileName);
  if (const FileNameProblem problem = CheckUploadFileName(name); problem != FileNameProblem::kNone) {
    log.LogEntry(UploadFileNameMessage(name, problem));
    return false;
  }

  // How the upload goes (ravelin.conf), read afresh for every pass: a value
  // that is not allowed ends the pass before anything is written or sent. A
  // local-only pass sends nothing and does not need it.
  if (settings.LocalOnly == 0) {
    const ConnectionLoad load = LoadConnectionSettings(JoinPath(paths.DataFolder, kConnectionFileName));
    if (!load.ok()) {
      log.LogEntry(ConnectionLoadMessage(load));
      return false;
    }
    connection = load.settings;
  }

  for (int attempt = 1;; ++attempt) {
    const ReadOutcome outcome = ReadInventory(inventory, settings, paths, log, out);
    if (outcome == ReadOutcome::kRead) break;
    if (outcome == ReadOutcome::kCopyFailed) {
      log.LogEntry(kCopyFailedMessage);
      return false;
    }
    if (outcome == ReadOutcome::kCannotWrite) {
      log.LogEntry(kConvertFailedMessage);
      return false;
    }
    if (attempt == kReadAttempts) {
      log.LogEntry(kInventoryChangedMessage);
      return false;
    }
    // The shop program is writing the file: wait until it can have been
    // left alone long enough, then read it afresh (it may also have been
    // replaced by a new file meanwhile).
    platform::FileStamp now;
    const auto age = platform::GetFileStamp(inventory, now) ? Age(now) : std::chrono::nanoseconds(0);
    std::this_thread::sleep_for(age >= std::chrono::nanoseconds(0) && age < kSettleTime
                                    ? kSettleTime - age + kClockSlack
                                    : std::chrono::nanoseconds(kSettleTime / 10));
    inventory = platform::OpenRegularFileForReading(paths.InventoryPath);
    if (!inventory.is_open()) {
      log.LogEntry(kCopyFailedMessage);
      return false;
    }
  }

  if (HasWriter(settings.OutputFormat) && !out.Commit(log)) {
    log.LogEntry(kConvertFailedMessage);
    return false;
  }
  // An OutputFormat without a writer converts nothing: the export file that is
  // already there is what the pass offers.
  return true;
}

std::vector<std::string> Utf8Lines(const std::vector<std::u16string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(Utf16ToUtf8(line));
  return out;
}

}  // namespace

std::u16string ShrunkListMessage(std::uint64_t items, std::uint64_t last_items) {
  const std::uint64_t fewer =
      last_items == 0 ? 0 : (last_items - std::min(items, last_items)) * 100 / last_items;
  return Utf8ToUtf16("The new stock list has " + std::to_string(items) +
                     (items == 1 ? " item, " : " items, ") + std::to_string(fewer) +
                     "% fewer than the last upload (" + std::to_string(last_items) +
                     "): not uploaded. Press Manual upload to publish it.");
}

bool ListShrankTooMuch(std::uint64_t items, std::uint64_t last_items, int max_drop) {
  if (max_drop <= 0 || last_items == 0 || items >= last_items) return false;
  // (last - items) / last >= max_drop / 100, in whole numbers.
  return (last_items - items) * 100 >= static_cast<std::uint64_t>(max_drop) * last_items;
}

bool UploadRun(SettingsBlock& settings, const Paths& paths, SessionLog& log, Uploader& uploader,
               const PassOptions& options) {
  // Held until the export file has been handed to the uploader.
  platform::FileLock lock;
  switch (LockDataFolder(lock, paths, kPassLockByte, options.lock_wait, options.stop_waiting)) {
    case DataFolderLock::kHeld:
      break;
    case DataFolderLock::kBusy:
      log.LogEntry(kPassSkippedMessage);
      return false;
    case DataFolderLock::kNotRegular: {
      // Without its lock a pass could run into another one: none runs.
      const LogCapture capture(log);
      log.LogEntry(NotRegularFileMessage(kLockFileName));
      uploader.NotifyPass(PassEvent::kStarted, LoadPassState(paths.StatePath));
      const PassState state =
          RecordPassFailure(paths, {std::time(nullptr), Utf8Lines(capture.lines())}, &log);
      uploader.NotifyPass(PassEvent::kEnded, state);
      return false;
    }
  }
  // The lines this pass writes, for the record of a failure.
  const LogCapture capture(log);
  uploader.NotifyPass(PassEvent::kStarted, LoadPassState(paths.StatePath));

  // Temporary files of passes and saves that were killed half-way (the
  // settings' one holds the password) and the files earlier passes replaced
  // do not pile up. Freeing a large replaced export takes the file system a
  // while, so the sweep runs beside the pass; it ends before the pass returns.
  const std::jthread sweep([&folder = paths.DataFolder] { platform::RemoveStaleTemporaryFiles(folder); });

  ExportFile out;
  ConnectionSettings connection;
  if (!ProduceExport(settings, paths, log, out, connection)) {
    const PassState state = RecordPassFailure(paths, {std::time(nullptr), Utf8Lines(capture.lines())}, &log);
    uploader.NotifyPass(PassEvent::kEnded, state);
    return false;
  }
  // The export file of this pass: the one just written, or, for a format
  // without a writer, the one that was there (its items are not counted).
  const std::string name = Utf16ToUtf8(SlotText(settings.UploadFileName));
  std::uint64_t bytes = out.bytes();
  if (!HasWriter(settings.OutputFormat)) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(ExportFilePath(paths.DataFolder, settings), ec);
    bytes = ec ? 0 : size;
  }

  if (settings.LocalOnly != 0) {
    log.LogEntry(u"Local file produced.");
    const PassState state =
        RecordPassSuccess(paths, {std::time(nullptr), out.items(), bytes, "", name}, &log);
    uploader.NotifyPass(PassEvent::kEnded, state);
    return true;
  }
  // The transfer works on its own copy of the settings it needs, taken now,
  // after the writer has stored a default upload file name.
  TransferJob job = MakeTransferJob(settings, paths);
  job.Options.connection = connection;

  // A list that shrank a lot since the last upload to the same place is most
  // likely a cut-down inventory (the shop program saved half a file); sent,
  // it would take the missing products off the web shop. A pass nobody
  // watches keeps the server's list and fails, so that the owner is told.
  if (options.shrink_guard && HasWriter(settings.OutputFormat)) {
    const PassState before = LoadPassState(paths.StatePath);
    if (before.upload && before.upload->target == UploadTarget(job) &&
        ListShrankTooMuch(out.items(), before.upload->items, connection.max_drop)) {
      log.LogEntry(ShrunkListMessage(out.items(), before.upload->items));
      const PassState state =
          RecordPassFailure(paths, {std::time(nullptr), Utf8Lines(capture.lines())}, &log);
      uploader.NotifyPass(PassEvent::kEnded, state);
      return false;
    }
  }
  uploader.Start(job, PassReport{paths, out.items(), bytes, Utf8Lines(capture.lines())});
  return true;
}

}  // namespace ravelin
