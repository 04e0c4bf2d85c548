#include "core/app/data_folder_lock.h"

#include <thread>

namespace ravelin {

namespace {
// How often a waiting holder looks at the lock again.
constexpr std::chrono::milliseconds kRetry{25};
}  // namespace

DataFolderLock LockDataFolder(platform::FileLock& lock, const Paths& paths, std::uint32_t byte,
                              std::chrono::milliseconds wait, const std::function<bool()>& stop) {
  const auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    switch (lock.TryLock(paths.LockPath, byte)) {
      case platform::FileLock::Result::kLocked:
      case platform::FileLock::Result::kUnavailable:
        return DataFolderLock::kHeld;
      case platform::FileLock::Result::kNotRegular:
        return DataFolderLock::kNotRegular;
      case platform::FileLock::Result::kBusy:
        break;
    }
    if (std::chrono::steady_clock::now() >= until || (stop && stop())) return DataFolderLock::kBusy;
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace ravelin
