// Replacing a file whole on Windows: a temporary file in the target's folder,
// renamed over the target with POSIX semantics where the system offers them
// (readers of the old file keep it), else moved over it with MoveFileExW,
// written through to the disk when the replacement must survive a power cut.
#include "core/platform/file_replacement.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/process.h"
#include "core/platform/temporary_names.h"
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

// The file a symbolic link (or junction) at `path` ends at; `path` itself when
// it is no link or does not exist.
std::string ResolveLinks(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return path;
  const HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  if (n >= final_path.size()) {
    final_path.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  CloseHandle(h);
  if (n == 0 || n >= final_path.size()) return path;
  final_path.resize(n);
  return Utf8Path(final_path);
}

}  // namespace

bool FileReplacement::Begin(const std::string& target, FileAccess access, TargetLinks links) {
  Abort();
  target_refused_ = false;
  // A target that is a link stays one when links are followed: the file it
  // points to is replaced. Only a regular file is ever replaced.
  target_ = links == TargetLinks::kFollow ? ResolveLinks(target) : target;
  if (const PathKind kind = KindAt(target_); kind != PathKind::kRegular && kind != PathKind::kMissing) {
    target_refused_ = true;
    return false;
  }
  const auto slash = target_.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string_view name = std::string_view(target_).substr(slash == std::string::npos ? 0 : slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = folder + TemporaryName(name, CurrentProcessId(), g_sequence.fetch_add(1));
    file_ = CreateNewFile(temp_, access);
    if (file_.is_open()) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  temp_.clear();
  return false;
}

// The move replaces the previous file and frees it: there is nothing to leave
// for the sweep.
bool FileReplacement::Commit(bool sync_to_disk, PreviousFile /*previous*/) {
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

void RemoveStaleTemporaryFiles(const std::string& folder) {
  WIN32_FIND_DATAW found;
  const std::wstring wide_folder = WidePath(folder);
  const HANDLE search = FindFirstFileW((wide_folder + L"\\.*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const long self = CurrentProcessId();
  do {
    // Only plain files: a folder or a link of that name is not ours.
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    const long owner = TemporaryFileOwner(Utf8Path(found.cFileName));
    if (owner == 0 || owner == self || ProcessRuns(owner)) continue;
    DeleteFileW((wide_folder + L"\\" + found.cFileName).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace ravelin::platform
