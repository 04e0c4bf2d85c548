#include "core/app/data_folder_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/app/paths.h"
#include "core/common/atomic_file.h"

namespace ravelin {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens `path` for reading when it is a regular file; -1 otherwise.
int OpenRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool FileOpensForReading(const std::string& path) { return Fd(OpenRegularFile(path)).get() >= 0; }

void CopySpecimenPageIfMissing(const std::string& source_folder, const std::string& page_path) {
  if (FileOpensForReading(page_path)) return;
  const Fd source(OpenRegularFile(JoinPath(source_folder, kSpecimenPageName)));
  if (source.get() < 0) return;
  AtomicFile page;
  if (!page.Open(page_path, 0644)) return;
  for (;;) {
    char* room = page.Reserve(AtomicFile::kBufferSize);
    const ssize_t n = ::read(source.get(), room, AtomicFile::kBufferSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      page.Abort();
      return;
    }
    if (n == 0) break;
    page.Advance(static_cast<std::size_t>(n));
  }
  page.Commit(false);
}

}  // namespace ravelin
