// Replacing a file whole on POSIX systems: a temporary file in the target's
// folder, swapped with the target by renameat2(2) where Linux and the file
// system offer it, else rename(2) over the target, and fsync(2) of the file
// and its folder when the replacement must survive a power cut.
#include "core/platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/platform/posix/posix_file.h"
#include "core/platform/process.h"
#include "core/platform/temporary_names.h"

namespace ravelin::platform {

namespace {

std::atomic<unsigned> g_sequence{0};

// The names of the temporary files this process is writing now. A file is
// created and entered under one lock, so the sweep, which looks a name up
// under that lock, never takes a file being written for a leftover, whatever
// thread runs it. The removal itself happens outside the lock (freeing a
// large file takes a while): a name that exists cannot be created anew, so
// the file looked up is the file removed.
std::mutex g_writing_mutex;
// Never destroyed: a thread may still end a file while the process exits.
std::vector<std::string>& g_writing = *new std::vector<std::string>;

std::string_view NameOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Creates `path` like CreateNewFile(), entered as being written; errno tells
// why it could not be created.
File CreateFileBeingWritten(const std::string& path, FileAccess access) {
  const std::lock_guard lock(g_writing_mutex);
  File file = CreateNewFile(path, access);
  const int error = errno;
  if (file.is_open()) g_writing.emplace_back(NameOf(path));
  errno = error;
  return file;
}

void EndWriting(const std::string& path) {
  const std::lock_guard lock(g_writing_mutex);
  const auto it = std::find(g_writing.begin(), g_writing.end(), NameOf(path));
  if (it != g_writing.end()) g_writing.erase(it);
}

// Removes `name` in the folder `dir` unless this process is writing it.
void RemoveUnlessBeingWritten(int dir, const char* name) {
  {
    const std::lock_guard lock(g_writing_mutex);
    if (std::find(g_writing.begin(), g_writing.end(), std::string_view(name)) != g_writing.end()) return;
  }
  ::unlinkat(dir, name, 0);
}

// Swaps the names of the complete new file `from` and the regular file `to`:
// `to` then names the new file, in one step, and `from` the previous one. False,
// with nothing changed, when `to` is no regular file (a folder, a link, or
// nothing) or the file system cannot swap names; rename(2) then does the job.
bool SwapWithRegularFile(const std::string& from, const std::string& to) {
#if defined(RENAME_EXCHANGE)
  struct stat st {};
  return ::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)from;
  (void)to;
  return false;
#endif
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a chain of symbolic links at `path` ends at, which need not exist
// (a link whose file was deleted); `path` itself when it is no link. Empty for
// a chain that does not end.
std::string ResolveLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) return {};
    const std::string to(link, static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : FolderOf(path) + "/" + to;
  }
  return {};
}

}  // namespace

bool FileReplacement::Begin(const std::string& target, FileAccess access, TargetLinks links) {
  Abort();
  target_refused_ = false;
  target_ = links == TargetLinks::kFollow ? ResolveLinks(target) : target;
  if (target_.empty()) return false;
  // Only a regular file is ever replaced: a rename over a device node, a FIFO
  // or a folder (as root, through a link into /dev) would destroy it.
  if (const PathKind kind = KindAt(target_); kind != PathKind::kRegular && kind != PathKind::kMissing) {
    target_refused_ = true;
    return false;
  }
  const bool through_link = target_ != target;
  const auto slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string_view name = std::string_view(target_).substr(slash == std::string::npos ? 0 : slash + 1);
  // The name starts with a dot so that a directory listing on the web server
  // does not show it, and carries the process id and a counter so that two
  // writers never share one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = folder + TemporaryName(name, CurrentProcessId(), g_sequence.fetch_add(1));
    file_ = CreateFileBeingWritten(temp_, access);
    if (file_.is_open()) break;
    if (errno != EEXIST) {
      temp_.clear();
      return false;
    }
  }
  if (!file_.is_open()) {
    temp_.clear();
    return false;
  }
  // The file a link points to was set up by someone for a reason (a web
  // server's folder, a shared group): its permissions stay.
  struct stat st {};
  if (through_link && ::stat(target_.c_str(), &st) == 0) ::fchmod(file_.native(), st.st_mode & 07777);
  return true;
}

bool FileReplacement::Commit(bool sync_to_disk, PreviousFile previous) {
  if (!file_.is_open()) return false;
  bool ok = !sync_to_disk || ::fsync(file_.native()) == 0;
  if (!file_.Close()) ok = false;
  bool swapped = false;
  if (ok) {
    swapped = SwapWithRegularFile(temp_, target_);
    if (!swapped && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
  }
  if (!ok) {
    Abort();
    return false;
  }
  if (sync_to_disk) {
    // Make the change of names itself durable.
    const File folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.is_open()) ::fsync(folder.native());
  }
  // The temporary name now holds the previous file, if any.
  if (swapped && previous == PreviousFile::kRemove) ::unlink(temp_.c_str());
  EndWriting(temp_);
  temp_.clear();
  return true;
}

void FileReplacement::Abort() {
  file_.Close();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    EndWriting(temp_);
    temp_.clear();
  }
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const long self = CurrentProcessId();
  while (const dirent* entry = ::readdir(dir)) {
    const long owner = TemporaryFileOwner(entry->d_name);
    if (owner == 0 || (owner != self && ProcessRuns(owner))) continue;
    // Only plain files: a folder or a link of that name is not ours.
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (owner == self)
      RemoveUnlessBeingWritten(::dirfd(dir), entry->d_name);
    else
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace ravelin::platform
