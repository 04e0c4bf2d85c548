// Replacing a file whole on POSIX systems: a temporary file in the target's
// folder, rename(2) over the target, and fsync(2) of the file and its folder
// when the replacement must survive a power cut.
#include "core/platform/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <string_view>

#include "core/platform/posix/posix_file.h"
#include "core/platform/process.h"
#include "core/platform/temporary_names.h"

namespace ravelin::platform {

namespace {

std::atomic<unsigned> g_sequence{0};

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
    file_ = CreateNewFile(temp_, access);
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

bool FileReplacement::Commit(bool sync_to_disk) {
  if (!file_.is_open()) return false;
  bool ok = !sync_to_disk || ::fsync(file_.native()) == 0;
  if (!file_.Close()) ok = false;
  if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  if (sync_to_disk) {
    // Make the rename itself durable.
    const File folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.is_open()) ::fsync(folder.native());
  }
  return true;
}

void FileReplacement::Abort() {
  file_.Close();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void RemoveStaleTemporaryFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const long self = CurrentProcessId();
  while (const dirent* entry = ::readdir(dir)) {
    const long owner = TemporaryFileOwner(entry->d_name);
    if (owner == 0 || owner == self || ProcessRuns(owner)) continue;
    // Only plain files: a folder or a link of that name is not ours.
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace ravelin::platform
