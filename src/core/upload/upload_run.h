#pragma once
// One export-and-upload pass.
#include <chrono>
#include <functional>
#include <string_view>

#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"

namespace ravelin {

// How a pass meets another pass on the same data folder (see pass_lock.h).
struct PassOptions {
  // How long the pass waits for the other pass before it is skipped. The
  // window program runs its passes on its window thread and never waits (0);
  // ravelin-pass waits a while.
  std::chrono::milliseconds lock_wait{0};
  // Asked while the pass waits; true ends the wait and skips the pass.
  std::function<bool()> stop_waiting;
};

// The entry of a pass whose inventory kept changing while it was read.
inline constexpr std::u16string_view kInventoryChangedMessage =
    u"The Tillbook inventory file changed while it was read: the previous upload file is kept.";

// One pass: checks the inventory file, reads it once into the working copy
// and, by OutputFormat, into the export file, then logs "Local file produced."
// (local-only mode) or hands the upload to `uploader` and returns at once.
// Runs on the caller's thread; every outcome is reported in `log`.
//
// A pass that finds another pass at work on the data folder logs
// kPassSkippedMessage and does nothing else. A read of the inventory counts
// only when the file was left alone for a second before it and did not
// change during it; otherwise the pass waits and reads it again, a few times,
// then logs kInventoryChangedMessage and keeps the previous export file;
// nothing is uploaded.
bool UploadRun(SettingsBlock& settings, const Paths& paths, SessionLog& log, Uploader& uploader,
               const PassOptions& options = {});

}  // namespace ravelin
