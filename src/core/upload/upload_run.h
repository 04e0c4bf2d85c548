#pragma once
// One export-and-upload pass.
#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"

namespace ravelin {

// Checks and copies the inventory file, converts the working copy by
// OutputFormat, then logs "Local file produced." (local-only mode) or hands
// the upload to `uploader` and returns at once. Runs on the caller's thread;
// every outcome is reported in `log`.
bool UploadRun(SettingsBlock& settings, const Paths& paths, SessionLog& log, Uploader& uploader);

}  // namespace ravelin
