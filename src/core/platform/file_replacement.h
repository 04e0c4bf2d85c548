#pragma once
// Replacing one file whole. The new content goes into a temporary file beside
// the target, which is renamed over the target only when it is complete:
// until then the target stays as it was, and a reader (a web server, a
// running upload, the next start) sees the previous file or the whole new
// one, never a part.
#include <string>

#include "core/platform/file.h"

namespace ravelin::platform {

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { Abort(); }  // an uncommitted file is discarded

  // Creates the temporary file beside `target`. False when it cannot be
  // created.
  bool Begin(const std::string& target, FileAccess access);

  // The temporary file, open for writing between Begin() and Commit().
  const File& file() const { return file_; }

  // Closes the temporary file, optionally forces it (and then the rename) to
  // the disk, and renames it over the target. False, with the temporary file
  // removed and the target untouched, when the sync, the close or the rename
  // failed.
  bool Commit(bool sync_to_disk);

  // Drops the temporary file; the target stays as it was.
  void Abort();

 private:
  File file_;
  std::string temp_;
  std::string target_;
};

}  // namespace ravelin::platform
