// Files on Windows, through the Win32 file calls on wide-character paths.
#include "core/platform/file.h"

#include <windows.h>

#include <algorithm>
#include <limits>

#include "core/platform/win32/win32_text.h"

namespace ravelin::platform {

// The system's own conversions: the platform layer sits below everything
// else in the core and needs nothing of it. Invalid sequences become U+FFFD
// both ways.
std::wstring WidePath(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(utf8.size(), std::numeric_limits<int>::max()));
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

std::string Utf8Path(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(std::min<std::size_t>(wide.size(), std::numeric_limits<int>::max()));
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

bool File::Close() {
  if (native_ == kNoFile) return false;
  const bool ok = CloseHandle(native_) != 0;
  native_ = kNoFile;
  return ok;
}

namespace {

// CreateFileW's failure value as the closed File.
NativeFile Native(HANDLE h) { return h == INVALID_HANDLE_VALUE ? kNoFile : h; }

// Opens `path` for reading its attributes only, for comparing identities.
HANDLE OpenForIdentity(const std::string& path) {
  return CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A file time (100-nanosecond steps since 1601) as nanoseconds since 1970.
std::int64_t Nanoseconds(LARGE_INTEGER file_time) {
  constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
  return (file_time.QuadPart - kFrom1601To1970) * 100;
}

}  // namespace

File OpenRegularFileForReading(const std::string& path) {
  // Every sharing is allowed: the shop program may go on writing its
  // inventory file while it is read (a change is found by its stamp), and a
  // pass may replace an export file that an upload is reading.
  File file(Native(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)));
  // A folder does not open without backup semantics; a pipe or a device is
  // no regular file.
  if (file.is_open() && GetFileType(file.native()) != FILE_TYPE_DISK) file.Close();
  return file;
}

PathKind KindAt(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? PathKind::kMissing
                                                                          : PathKind::kUnknown;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return PathKind::kLink;
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) return PathKind::kOther;
  return PathKind::kRegular;
}

File OpenOwnFileForReading(const std::string& path) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, which is then refused.
  File file(Native(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.is_open() &&
      (GetFileType(file.native()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.native(), &info) ||
       (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0))
    file.Close();
  return file;
}

File CreateNewFile(const std::string& path, FileAccess) {
  // Who may read the file follows from the folder it is made in: the data
  // folder in the user's own profile is readable by the user (and the
  // system's administrators) only, and the web server reaches the export file
  // by upload, not on this disk.
  return File(Native(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)));
}

File OpenForRewrite(const std::string& path, FileAccess access) {
  // A link (reparse point) there is removed, never followed; a file with
  // another name (hard link) is not written through.
  File file(Native(CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.is_open() && GetFileType(file.native()) == FILE_TYPE_DISK &&
      GetFileInformationByHandle(file.native(), &info) && info.nNumberOfLinks == 1 &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0)
    return file;
  file.Close();
  RemoveFile(path);
  return CreateNewFile(path, access);
}

bool TruncateFile(const File& file, std::uint64_t size) {
  // The file's position stays where it was, as with ftruncate.
  LARGE_INTEGER here{}, zero{}, end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  if (!SetFilePointerEx(file.native(), zero, &here, FILE_CURRENT)) return false;
  const bool cut = SetFilePointerEx(file.native(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.native());
  return SetFilePointerEx(file.native(), here, nullptr, FILE_BEGIN) && cut;
}

bool Rewind(const File& file) {
  const LARGE_INTEGER zero{};
  return SetFilePointerEx(file.native(), zero, nullptr, FILE_BEGIN) != 0;
}

std::size_t ReadFully(const File& file, void* buffer, std::size_t size, bool* failed) {
  auto* p = static_cast<char*>(buffer);
  std::size_t got = 0;
  bool error = false;
  while (got < size) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<std::size_t>(size - got, std::numeric_limits<DWORD>::max()));
    DWORD n = 0;
    if (!ReadFile(file.native(), p + got, chunk, &n, nullptr)) {
      error = true;
      break;
    }
    if (n == 0) break;
    got += n;
  }
  if (failed != nullptr) *failed = error;
  return got;
}

bool WriteFully(const File& file, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
    DWORD n = 0;
    if (!WriteFile(file.native(), p, chunk, &n, nullptr) || n == 0) return false;
    p += n;
    size -= n;
  }
  return true;
}

bool GetFileStamp(const File& file, FileStamp& stamp) {
  FILE_BASIC_INFO basic{};
  LARGE_INTEGER size{};
  if (!GetFileInformationByHandleEx(file.native(), FileBasicInfo, &basic, sizeof basic) ||
      !GetFileSizeEx(file.native(), &size))
    return false;
  stamp.size = static_cast<std::uint64_t>(size.QuadPart);
  stamp.modified_ns = Nanoseconds(basic.LastWriteTime);
  stamp.changed_ns = Nanoseconds(basic.ChangeTime);
  return true;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
  const HANDLE ha = OpenForIdentity(a);
  if (ha == INVALID_HANDLE_VALUE) return false;
  const HANDLE hb = OpenForIdentity(b);
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  const bool same = hb != INVALID_HANDLE_VALUE && GetFileInformationByHandle(ha, &ia) &&
                    GetFileInformationByHandle(hb, &ib) &&
                    ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                    ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  CloseHandle(ha);
  if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
  return same;
}

bool RemoveFile(const std::string& path) {
  if (DeleteFileW(WidePath(path).c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace ravelin::platform
