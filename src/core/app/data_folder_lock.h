#pragma once
// Locks on the data folder between the programs and threads that work on it:
// advisory locks on single bytes of the lock file "ravelin.lock" there.
//   byte 0: passes never run at once (the window program's timer and "Manual
//           upload", and any number of ravelin-pass runs). A pass holds it
//           from the check of the inventory to the hand-over of the finished
//           export file to the uploader; the upload itself runs without it,
//           so a slow server never holds up the next pass's export.
//   byte 1: the read-change-write of the pass state file (pass_state.h).
//   byte 2: the read-change-write of ravelin.conf by a transfer (the SFTP
//           host key recorded on first use).
#include <chrono>
#include <cstdint>
#include <functional>

#include "core/app/paths.h"
#include "core/platform/file_lock.h"

namespace ravelin {

inline constexpr std::uint32_t kPassLockByte = 0;
inline constexpr std::uint32_t kStateLockByte = 1;
inline constexpr std::uint32_t kConnectionLockByte = 2;

enum class DataFolderLock {
  // The byte is held now; or no lock file can be made at all (a folder
  // without write access, a missing folder), and the work goes on unlocked
  // and fails, if it must, at its own step.
  kHeld,
  kBusy,        // another holder kept the byte until the wait ended
  kNotRegular,  // "ravelin.lock" is a link or not a regular file: nothing is locked
};

// Takes byte `byte` of the data folder's lock file into `lock`, trying again
// every few milliseconds until `wait` has passed or `stop` (when given)
// answers true.
DataFolderLock LockDataFolder(platform::FileLock& lock, const Paths& paths, std::uint32_t byte,
                              std::chrono::milliseconds wait, const std::function<bool()>& stop = {});

}  // namespace ravelin
