#include "core/transfer/transfer_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif
#include <algorithm>
#include <cstring>

namespace ravelin {

int SocketRegistry::Open(int family, int type, int protocol) {
  std::lock_guard lock(mutex_);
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
  if (::ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0) return queued;
#else
  (void)fd;
#endif
  return 0;
}

namespace {

// `text` without the "::ffff:" of an IPv4 address written as IPv6.
std::string_view WithoutMappedPrefix(std::string_view text) {
  constexpr std::string_view kMapped = "::ffff:";
  if (text.size() > kMapped.size() && text.substr(0, kMapped.size()) == kMapped &&
      text.find('.') != std::string_view::npos)
    text.remove_prefix(kMapped.size());
  return text;
}

}  // namespace

bool PeerAddressIs(int fd, std::string_view address) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes = nullptr;
  if (peer.ss_family == AF_INET) {
    bytes = &reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr;
  } else if (peer.ss_family == AF_INET6) {
    bytes = &reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_addr;
  } else {
    return false;
  }
  if (::inet_ntop(peer.ss_family, bytes, text, sizeof text) == nullptr) return false;
  return !address.empty() && WithoutMappedPrefix(text) == WithoutMappedPrefix(address);
}

}  // namespace ravelin
