// Locks on Windows: LockFileEx on one byte. The lock belongs to the handle, so
// two holders in one process keep each other out as two processes do, and it
// ends when the handle is closed or the process ends.
#include "core/platform/file_lock.h"

#include <windows.h>

#include "core/platform/win32/win32_text.h"

namespace ravelin::platform {

FileLock::Result FileLock::TryLock(const std::string& path, std::uint32_t byte) {
  Unlock();
  // A reparse point there is opened itself, and then refused.
  const HANDLE h = CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return GetLastError() == ERROR_ACCESS_DENIED && KindAt(path) == PathKind::kOther ? Result::kNotRegular
                                                                                     : Result::kUnavailable;
  File file(h);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
    return Result::kNotRegular;
  OVERLAPPED at{};
  at.Offset = byte;
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return GetLastError() == ERROR_LOCK_VIOLATION ? Result::kBusy : Result::kUnavailable;
  file_ = std::move(file);
  return Result::kLocked;
}

void FileLock::Unlock() { file_.Close(); }  // closing the handle ends its locks

}  // namespace ravelin::platform
