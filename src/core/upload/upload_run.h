#pragma once
// One export-and-upload pass.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"

namespace ravelin {

inline constexpr std::u16string_view kPassSkippedMessage =
    u"Another upload pass is using this data folder: this pass is skipped.";

// How a pass meets another pass on the same data folder (see
// data_folder_lock.h), and whether it guards the web shop against a list that
// shrank.
struct PassOptions {
  // How long the pass waits for the other pass before it is skipped. The
  // window program runs its passes on its window thread and never waits (0);
  // ravelin-pass waits a while.
  std::chrono::milliseconds lock_wait{0};
  // Asked while the pass waits; true ends the wait and skips the pass.
  std::function<bool()> stop_waiting;
  // A pass nobody watches (the timer, ravelin-pass without --force) does not
  // upload a list that has max_drop per cent fewer items than the last one
  // the server got; the owner's "Manual upload" publishes whatever it holds.
  bool shrink_guard = false;
};

// The line of a pass that the shrink guard holds back, e.g. "The new stock
// list has 12 items, 96% fewer than the last upload (310): not uploaded.
// Press Manual upload to publish it."
std::u16string ShrunkListMessage(std::uint64_t items, std::uint64_t last_items);

// True when a list of `items` items has at least `max_drop` per cent fewer
// than `last_items`; never for max_drop 0 or a last list without items.
bool ListShrankTooMuch(std::uint64_t items, std::uint64_t last_items, int max_drop);

// The entry of a pass whose inventory kept changing while it was read.
inline constexpr std::u16string_view kInventoryChangedMessage =
    u"The Tillbook inventory file changed while it was read: the previous upload file is kept.";

// One pass: checks the inventory file, reads it once into the working copy
// and, by OutputFormat, into the export file, then logs "Local file produced."
// (local-only mode) or hands the upload to `uploader` and returns at once.
// Runs on the caller's thread; every outcome is reported in `log`.
//
// A pass that finds another pass at work on the data folder logs
// kPassSkippedMessage and does nothing else. An upload file name that
// CheckUploadFileName() refuses ends the pass before anything is written or
// sent. A read of the inventory counts
// only when the file was left alone for a second before it and did not
// change during it; otherwise the pass waits and reads it again, a few times,
// then logs kInventoryChangedMessage and keeps the previous export file;
// nothing is uploaded.
bool UploadRun(SettingsBlock& settings, const Paths& paths, SessionLog& log, Uploader& uploader,
               const PassOptions& options = {});

}  // namespace ravelin
