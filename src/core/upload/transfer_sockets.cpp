/*
 * Keeps a mutex-guarded list of the sockets it opens, so that ShutDownAll can shut each one down
 * from another thread and refuse later opens. Unacknowledged reports how many bytes a socket still
 * holds in its send queue, or 0.
 */
#include "core/upload/transfer_sockets.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif
#include <algorithm>

namespace ravelin {

int SocketRegistry::Open(int family, int type, int protocol) {
  std::lock_guard lock(mutex_);
  // Once ShutDownAll has run, no socket opens, and the caller gets -1 just as from a failed
  // socket().
  if (shut_) return -1;
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (fd >= 0) open_.push_back(fd);
  return fd;
}

int SocketRegistry::Close(int fd) {
  std::lock_guard lock(mutex_);
  open_.erase(std::remove(open_.begin(), open_.end(), fd), open_.end());
  return ::close(fd);
}

void SocketRegistry::ShutDownAll() {
  std::lock_guard lock(mutex_);
  shut_ = true;
  for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
}

std::int64_t Unacknowledged(int fd) {
#if defined(SIOCOUTQ)
  int queued = 0;
  // A failed ioctl or a count that is not positive reads as 0.
  if (::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0) return queued;
#else
  (void)fd;
#endif
  return 0;
}

}  // namespace ravelin
