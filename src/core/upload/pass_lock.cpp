/*
 * Takes one byte of the data folder's lock file by polling every 25 ms until it is held, the wait
 * runs out, or `stop` answers true.
 */
#include "core/upload/pass_lock.h"

#include <thread>

namespace ravelin {

namespace {
// How often a waiting pass looks at the lock again.
constexpr std::chrono::milliseconds kRetry{25};
}  // namespace

bool LockDataFolder(platform::FileLock& lock, const Paths& paths, std::uint32_t byte,
                    std::chrono::milliseconds wait, const std::function<bool()>& stop) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    switch (lock.TryLock(paths.LockPath, byte)) {
      case platform::FileLock::Result::kLocked:
      case platform::FileLock::Result::kUnavailable:
        return true;
      case platform::FileLock::Result::kBusy:
        break;
    }
    // The deadline is checked only after an attempt, so a wait of zero still tries the lock once
    // before giving up.
    if (std::chrono::steady_clock::now() >= until || (stop && stop())) return false;
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace ravelin
