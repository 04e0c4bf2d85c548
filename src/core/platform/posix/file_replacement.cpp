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
#include <cstdio>
#include <string_view>

#include "core/platform/posix/posix_file.h"
#include "core/platform/process.h"

namespace ravelin::platform {

namespace {

constexpr std::size_t kNameMax = 255;  // bytes in one file name
constexpr std::string_view kTempEnd = ".tmp";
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

// "." + name + suffix, the name cut (at a character boundary of UTF-8) so that
// the whole fits one file name.
std::string TemporaryName(std::string_view name, const std::string& suffix) {
  const std::size_t room = kNameMax - 1 - suffix.size();
  if (name.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  std::string temp = ".";
  temp.append(name);
  temp.append(suffix);
  return temp;
}

// The process id in a temporary file's name, or 0 when the name is not one of
// ours: ".<name>.<process id>.<number>.tmp".
long TemporaryFileOwner(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTempEnd)) return 0;
  name.remove_suffix(kTempEnd.size());
  long numbers[2] = {0, 0};
  for (long& number : numbers) {
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == name.size() || name.size() - dot > 12) return 0;
    for (const char c : name.substr(dot + 1)) {
      if (c < '0' || c > '9') return 0;
      number = number * 10 + (c - '0');
    }
    name = name.substr(0, dot);
  }
  return name.size() > 1 ? numbers[1] : 0;
}

}  // namespace

bool FileReplacement::Begin(const std::string& target, FileAccess access) {
  Abort();
  target_ = ResolveLinks(target);
  if (target_.empty()) return false;
  const bool through_link = target_ != target;
  const auto slash = target_.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string_view name = std::string_view(target_).substr(slash == std::string::npos ? 0 : slash + 1);
  // The name starts with a dot so that a directory listing on the web server
  // does not show it, and carries the process id and a counter so that two
  // writers never share one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u%.*s", CurrentProcessId(), g_sequence.fetch_add(1),
                  static_cast<int>(kTempEnd.size()), kTempEnd.data());
    temp_ = folder + TemporaryName(name, suffix);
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
