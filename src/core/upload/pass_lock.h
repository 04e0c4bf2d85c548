#pragma once
// Passes on one data folder never run at once, across processes: the window
// program's timer and "Manual upload", and any number of ravelin-pass runs.
//
// The lock is an advisory lock on byte 0 of the lock file "ravelin.lock" in
// the data folder (byte 1 guards the pass state file, see pass_state.h). A
// pass holds it from the check of the inventory to the hand-over of the
// finished export file to the uploader; the upload itself runs without it, so
// a slow server never holds up the next pass's export.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/app/paths.h"
#include "core/platform/file_lock.h"

namespace ravelin {

inline constexpr std::u16string_view kPassSkippedMessage =
    u"Another upload pass is using this data folder: this pass is skipped.";

// The bytes of the lock file and what each one guards.
inline constexpr std::uint32_t kPassLockByte = 0;
inline constexpr std::uint32_t kStateLockByte = 1;

// Takes byte `byte` of the data folder's lock file into `lock`, trying again
// every few milliseconds until `wait` has passed or `stop` (when given)
// answers true. False when another holder kept it. A lock file that cannot be
// made at all (a folder without write access, a missing folder) gives true
// without a lock: the pass then runs unlocked and fails, if it must, at its
// own step.
bool LockDataFolder(platform::FileLock& lock, const Paths& paths, std::uint32_t byte,
                    std::chrono::milliseconds wait, const std::function<bool()>& stop = {});

}  // namespace ravelin
