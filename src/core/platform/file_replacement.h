#pragma once
// Replacing one file whole. The new content goes into a temporary file beside
// the target, which takes the target's name only when it is complete: until
// then the target stays as it was, and a reader (a web server, a running
// upload, the next start) sees the previous file or the whole new one, never
// a part.
//
// Where the system can swap two names in one step (Linux), the new file and
// the previous one swap names: the previous file then lies under the
// temporary name, and freeing it, which for a large file makes the file
// system wait (block discards, write-back), need not happen while the caller
// waits. Elsewhere the new file is renamed over the previous one.
//
// A target that is a symbolic link stays one when the caller follows links
// (the export file): the file it points to is replaced (the temporary file
// lies beside that file) and keeps its permissions, so a link from the data
// folder into a web server's folder goes on working. What the link ends at
// must be a regular file, or nothing yet: a folder, a FIFO or a device is
// never replaced. The program's own files follow no link at all.
//
// Temporary files are named ".<name>.<process id>.<number>.tmp", with the
// name shortened so that the whole fits the 255-byte limit of a file name. A
// process that is killed leaves its temporary file behind, and a previous
// file left for later keeps its temporary name; RemoveStaleTemporaryFiles()
// clears both.
#include <string>

#include "core/platform/file.h"

namespace ravelin::platform {

// How the target's name is taken.
enum class TargetLinks {
  kFollow,  // a link is followed; it must end at a regular file or at nothing yet
  kRefuse,  // the name itself must be a regular file or nothing yet; a link is refused
};

// What becomes of the previous file once the new one has taken its name.
enum class PreviousFile {
  kRemove,  // removed before Commit() returns
  // Left under the temporary name, for RemoveStaleTemporaryFiles() of its
  // folder to remove at a time when nobody waits for it. (Where the names
  // could not be swapped, the rename has freed it already.)
  kLeaveForSweep,
};

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() { Abort(); }  // an uncommitted file is discarded

  // Creates the temporary file beside `target` (beside the file a link
  // `target` points to, when links are followed). A new file gets the
  // permissions of `access`; a file that replaces an existing one keeps that
  // one's permissions when `target` is a link. False when the target is
  // refused (see target_refused()) or the temporary file cannot be created.
  bool Begin(const std::string& target, FileAccess access, TargetLinks links = TargetLinks::kFollow);

  // After a failed Begin(): the target is a link that `links` refuses, or
  // is (or ends at) something other than a regular file.
  bool target_refused() const { return target_refused_; }

  // The temporary file, open for writing between Begin() and Commit().
  const File& file() const { return file_; }

  // The file that is replaced (the target, links resolved), once Begin() has
  // succeeded.
  const std::string& target() const { return target_; }

  // Closes the temporary file, optionally forces it (and then the change of
  // names) to the disk, and gives it the target's name: swapped with a
  // regular file there, else renamed over whatever is there. False, with the
  // temporary file removed and the target untouched, when the sync, the close
  // or the rename failed.
  bool Commit(bool sync_to_disk, PreviousFile previous = PreviousFile::kRemove);

  // Drops the temporary file; the target stays as it was.
  void Abort();

 private:
  File file_;
  bool target_refused_ = false;
  std::string temp_;
  std::string target_;  // the file that is replaced, links resolved
};

// Removes the temporary files in `folder` (not in its subfolders) that no
// one is writing: those left by processes that no longer run, and this
// process's own that no FileReplacement of it is writing (previous files left
// for the sweep). Files that other running processes made, and every other
// file, stay. Safe to run beside FileReplacements of this process in other
// threads.
void RemoveStaleTemporaryFiles(const std::string& folder);

}  // namespace ravelin::platform
