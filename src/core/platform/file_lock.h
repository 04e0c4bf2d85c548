#pragma once
// Advisory locks between processes (and threads) that share a folder.
#include <cstdint>
#include <string>

#include "core/platform/file.h"

namespace ravelin::platform {

// A lock on one byte of a lock file. While one holder has a byte, every other
// FileLock on the same byte of the same file is refused, whether it is in
// another process or in another thread of this one; other bytes of the file
// are independent locks. A lock ends with its holder, also when the process
// is killed, so a crash never leaves a stale lock behind. Programs that do
// not take the lock are not kept out (the lock is advisory).
class FileLock {
 public:
  enum class Result {
    kLocked,       // this holder has the byte now
    kBusy,         // another holder has it
    kUnavailable,  // the lock file cannot be opened or locked at all
    kNotRegular,   // the lock file's name is a link or something other than a regular file
  };

  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Unlock(); }

  // Tries once, without waiting, to lock byte `byte` of the file at `path`,
  // which is created (empty, readable by all) when it is missing. A link at
  // `path` is never followed.
  Result TryLock(const std::string& path, std::uint32_t byte);

  void Unlock();
  bool locked() const { return file_.is_open(); }

 private:
  File file_;
};

}  // namespace ravelin::platform
