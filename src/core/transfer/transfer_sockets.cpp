/*
 * Backs libcurl's open and close socket callbacks with a registry that records, under one mutex,
 * every socket it hands out. Another thread can then call ShutDownAll to shut down each open
 * socket and make every later Open fail. EndAndKeep duplicates a socket before half-closing it, so
 * the connection stays open for Unacknowledged, which reads the send queue where the system
 * reports it. PeerAddressIs compares a connected socket's peer with a numeric address text.
 */
#include "core/transfer/transfer_sockets.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/sockios.h>
#endif
#endif
#include <algorithm>
#include <cstring>

namespace ravelin {

namespace {

#if defined(_WIN32)
curl_socket_t NewSocket(int family, int type, int protocol) {
  // Overlapped, as socket() makes them and libcurl expects; never inherited
  // where the system knows the flag (Windows 7 SP1 and later).
  const curl_socket_t socket =
      ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  // Only WSAEINVAL, the answer of a system that does not know the no-inherit flag, leads to the
  // retry without that flag; a valid socket or any other error is returned as is.
  if (socket != INVALID_SOCKET || ::WSAGetLastError() != WSAEINVAL) return socket;
  return ::WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED);
}
int CloseSocket(curl_socket_t socket) { return ::closesocket(socket); }
void ShutDown(curl_socket_t socket) { ::shutdown(socket, SD_BOTH); }
#else
curl_socket_t NewSocket(int family, int type, int protocol) {
  // SOCK_CLOEXEC is set at creation, so an exec in another thread cannot inherit the socket in
  // between.
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}
int CloseSocket(curl_socket_t socket) { return ::close(socket); }
void ShutDown(curl_socket_t socket) { ::shutdown(socket, SHUT_RDWR); }
#endif

}  // namespace

curl_socket_t SocketRegistry::Open(int family, int type, int protocol) {
  std::lock_guard lock(mutex_);
  // After ShutDownAll no new socket is made, so a connection libcurl starts later fails at once
  // instead of escaping the shutdown.
  if (shut_) return CURL_SOCKET_BAD;
  const curl_socket_t socket = NewSocket(family, type, protocol);
  if (socket != CURL_SOCKET_BAD) open_.push_back(socket);
  return socket;
}

int SocketRegistry::Close(curl_socket_t socket) {
  std::lock_guard lock(mutex_);
  // The socket leaves the list before it is closed, under the same lock, so ShutDownAll never
  // shuts down a number the system may reuse; a socket not in the list is still closed.
  open_.erase(std::remove(open_.begin(), open_.end(), socket), open_.end());
  return CloseSocket(socket);
}

void SocketRegistry::EndSending(curl_socket_t socket) {
#if defined(_WIN32)
  ::shutdown(socket, SD_SEND);
#else
  ::shutdown(socket, SHUT_WR);
#endif
}

bool SocketRegistry::Owns(curl_socket_t socket) {
  std::lock_guard lock(mutex_);
  return socket != CURL_SOCKET_BAD && std::find(open_.begin(), open_.end(), socket) != open_.end();
}

curl_socket_t SocketRegistry::EndAndKeep(curl_socket_t socket) {
#if defined(_WIN32)
  (void)socket;
  return CURL_SOCKET_BAD;
#else
  std::lock_guard lock(mutex_);
  if (shut_) return CURL_SOCKET_BAD;
  // The copy takes the lowest free descriptor and is not inherited; since both descriptors refer
  // to one socket, shutting down the copy also ends sending for the original.
  const curl_socket_t kept = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
  if (kept == CURL_SOCKET_BAD) return CURL_SOCKET_BAD;
  ::shutdown(kept, SHUT_WR);
  // The copy is registered, so ShutDownAll reaches it and Close removes it.
  open_.push_back(kept);
  return kept;
#endif
}

void SocketRegistry::ShutDownAll() {
  std::lock_guard lock(mutex_);
  shut_ = true;
  // shut_ stays set, and the sockets are only shut down, not closed; their owners still close them
  // through Close.
  for (const curl_socket_t socket : open_) ShutDown(socket);
}

std::int64_t Unacknowledged(curl_socket_t socket) {
#if defined(SIOCOUTQ)
  int queued = 0;
  // A failed ioctl and an empty queue both give 0.
  if (::ioctl(socket, SIOCOUTQ, &queued) == 0 && queued > 0) return queued;
#else
  (void)socket;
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

bool PeerAddressIs(curl_socket_t socket, std::string_view address) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  // sockaddr_storage holds either address family; any getpeername failure, such as on an
  // unconnected socket, answers false.
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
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
