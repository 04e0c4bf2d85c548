// Replacing a file whole on Windows: a temporary file in the target's folder,
// renamed over the target with POSIX semantics where the system offers them
// (readers of the old file keep it), else moved over it with MoveFileExW,
// written through to the disk when the replacement must survive a power cut.
#include "core/platform/file_replacement.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "core/platform/win32/win32_text.h"

namespace ravelin::platform {

namespace {

std::atomic<unsigned> g_sequence{0};

// A virus scanner or an indexer may hold a new file open for a moment; the
// move is tried again for about half a second before it counts as failed.
constexpr int kMoveAttempts = 10;
constexpr DWORD kMoveRetryMs = 50;

// FILE_RENAME_INFO as Windows 10 (1607) and later take it for
// FileRenameInfoEx, with flags in place of ReplaceIfExists.
struct RenameInfoEx {
  DWORD flags;
  HANDLE root_directory;
  DWORD name_bytes;
  WCHAR name[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames with POSIX semantics: the target's name moves to the new file at
// once even while readers hold the old file open (with delete sharing), and
// they go on reading the old one. False where the system or the file system
// does not offer it.
bool RenameOverWithPosixSemantics(const std::wstring& from, const std::wstring& to) {
  const HANDLE file =
      CreateFileW(from.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::size_t name_bytes = to.size() * sizeof(WCHAR);
  std::vector<std::byte> buffer(offsetof(RenameInfoEx, name) + name_bytes + sizeof(WCHAR));
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  info->root_directory = nullptr;
  info->name_bytes = static_cast<DWORD>(name_bytes);
  std::copy(to.begin(), to.end(), info->name);
  const bool renamed =
      SetFileInformationByHandle(file, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
  CloseHandle(file);
  return renamed;
}

bool MoveOver(const std::wstring& from, const std::wstring& to, bool write_through) {
  if (RenameOverWithPosixSemantics(from, to)) return true;
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (write_through ? MOVEFILE_WRITE_THROUGH : 0);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), flags)) return true;
    const DWORD error = GetLastError();
    if (attempt == kMoveAttempts || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION))
      return false;
    Sleep(kMoveRetryMs);
  }
}

}  // namespace

bool FileReplacement::Begin(const std::string& target, FileAccess access) {
  Abort();
  target_ = target;
  // The temporary name starts with a dot, as on the other platforms, and
  // carries the process id and a counter so that two writers never share one.
  const auto slash = target.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = folder + "." + base + "." + std::to_string(GetCurrentProcessId()) + "." +
            std::to_string(g_sequence.fetch_add(1)) + ".tmp";
    file_ = CreateNewFile(temp_, access);
    if (file_.is_open()) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  temp_.clear();
  return false;
}

bool FileReplacement::Commit(bool sync_to_disk) {
  if (!file_.is_open()) return false;
  bool ok = !sync_to_disk || FlushFileBuffers(file_.native()) != 0;
  if (!file_.Close()) ok = false;
  if (ok && !MoveOver(WidePath(temp_), WidePath(target_), sync_to_disk)) ok = false;
  if (!ok) {
    DeleteFileW(WidePath(temp_).c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  return true;
}

void FileReplacement::Abort() {
  file_.Close();
  if (!temp_.empty()) {
    DeleteFileW(WidePath(temp_).c_str());
    temp_.clear();
  }
}

}  // namespace ravelin::platform
