// Replacing a file whole on POSIX systems: a temporary file in the target's
// folder, rename(2) over the target, and fsync(2) of the file and its folder
// when the replacement must survive a power cut.
#include "core/platform/file_replacement.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "core/platform/posix/posix_file.h"

namespace ravelin::platform {

namespace {

std::atomic<unsigned> g_sequence{0};

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool FileReplacement::Begin(const std::string& target, FileAccess access) {
  Abort();
  target_ = target;
  // The temporary name starts with a dot so that a directory listing on the
  // web server does not show it, and carries the process id and a counter so
  // that two writers never share one.
  const auto slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.%u.tmp", static_cast<long>(::getpid()),
                  g_sequence.fetch_add(1));
    temp_ = folder + "." + base + suffix;
    file_ = CreateNewFile(temp_, access);
    if (file_.is_open()) return true;
    if (errno != EEXIST) break;
  }
  temp_.clear();
  return false;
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

}  // namespace ravelin::platform
