#pragma once
// Files, the few operations the program needs, behind one small interface:
// this header is the same on every platform, and each platform has its own
// implementation (posix/file.cpp here).
#include <cstddef>
#include <cstdint>
#include <string>

namespace ravelin::platform {

#if defined(_WIN32)
using NativeFile = void*;  // a HANDLE
inline constexpr NativeFile kNoFile = nullptr;
#else
using NativeFile = int;  // a file descriptor
inline constexpr NativeFile kNoFile = -1;
#endif

// Who may read a file the program creates.
enum class FileAccess {
  kOwnerOnly,      // the settings (they hold the password), the working copy
  kReadableByAll,  // the export file and the specimen page
};

// Owns one open file and closes it when it goes.
class File {
 public:
  File() = default;
  explicit File(NativeFile native) : native_(native) {}
  File(File&& other) noexcept : native_(other.native_) { other.native_ = kNoFile; }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      native_ = other.native_;
      other.native_ = kNoFile;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  bool is_open() const { return native_ != kNoFile; }
  NativeFile native() const { return native_; }
  // Closes the file; false when the system reports an error on closing (a
  // write that failed late) or no file was open.
  bool Close();

 private:
  NativeFile native_ = kNoFile;
};

// Opens `path` for reading from start to end when it names a regular file
// (links followed). Never waits: a FIFO, a device, a folder or a missing file
// gives a closed File, as if nothing were there.
File OpenRegularFileForReading(const std::string& path);

// What is at a path, the path itself looked at: a link there is not followed.
enum class PathKind {
  kMissing,  // nothing
  kRegular,  // a regular file
  kLink,     // a symbolic link (on Windows: any reparse point)
  kOther,    // a folder, FIFO, device or socket
  kUnknown,  // it cannot be told (the folder is not searchable, the path too long)
};
PathKind KindAt(const std::string& path);

// Opens `path` for reading when it is itself a regular file, for the
// program's own files in the data folder: a link there is never followed (on
// Windows, a reparse point is not opened), and a FIFO, a device or a folder
// gives a closed File. Never waits.
File OpenOwnFileForReading(const std::string& path);

// Creates `path` for writing; it must not exist yet.
File CreateNewFile(const std::string& path, FileAccess access);

// Opens `path` for writing from its start, for a file that is written whole
// again and again: a regular file there that has no other name (no hard
// link) and can be given the permissions of `access` is reused, which spares
// the system freeing its pages and allocating them anew; anything else there
// is removed and a new file made. The caller ends the file with
// TruncateFile() at the size it wrote.
File OpenForRewrite(const std::string& path, FileAccess access);

// Cuts or extends the file to `size` bytes.
bool TruncateFile(const File& file, std::uint64_t size);

// Reads from the file's position until `size` bytes are in `buffer`, the
// file ends or a read fails, retrying reads that a signal interrupted.
// Returns the number of bytes read; `failed` (when given) tells whether a
// read failed.
std::size_t ReadFully(const File& file, void* buffer, std::size_t size, bool* failed = nullptr);

// Writes all `size` bytes at the file's position, retrying writes that a
// signal interrupted. False when a write failed (full disk, file size limit,
// input/output error).
bool WriteFully(const File& file, const void* data, std::size_t size);

// Moves the file's position back to its start; false when it cannot.
bool Rewind(const File& file);

// What tells one state of a file's content from another: its size and its
// modification and change times. A file rewritten in place changes at least
// one of them.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // nanoseconds since 1970-01-01 00:00 UTC
  std::int64_t changed_ns = 0;   // (on Windows: the last change of the file's data or attributes)
  bool operator==(const FileStamp&) const = default;
};

// The stamp of an open file; false when it cannot be had.
bool GetFileStamp(const File& file, FileStamp& stamp);

// True when both paths name one existing file (through links, "." or "..").
bool SameExistingFile(const std::string& a, const std::string& b);

// Removes the file at `path`. True when no file is there afterwards.
bool RemoveFile(const std::string& path);

}  // namespace ravelin::platform
