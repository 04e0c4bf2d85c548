#pragma once
// The sockets of a transfer, seen from outside libcurl: which ones are open,
// how to end them all from another thread, and what the peer has taken. The
// same on every system: POSIX sockets, or Winsock on Windows.
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include <curl/curl.h>

namespace ravelin {

// Opens and closes the sockets libcurl asks for (its open and close socket
// callbacks), and remembers them, so that ShutDownAll() can end every wait on
// them at once from any thread: a wait on a shut-down socket returns, and
// libcurl's next read or write on it fails. A socket is closed under the same
// lock, so ShutDownAll() never touches a number that was already handed back
// to the system.
class SocketRegistry {
 public:
  // A new socket that no child process inherits, or CURL_SOCKET_BAD (after
  // ShutDownAll(), or when the system refuses).
  curl_socket_t Open(int family, int type, int protocol);
  // 0 when closed, else nonzero (libcurl's close socket callback).
  int Close(curl_socket_t socket);
  // Ends the sending side of `socket` (the peer reads to the end of what was
  // sent, then finds the end) and returns a second handle of it, registered
  // here, which keeps the connection open for Unacknowledged() after its
  // owner closes `socket`. CURL_SOCKET_BAD where the system cannot (Windows,
  // where Unacknowledged() tells nothing anyway).
  curl_socket_t EndAndKeep(curl_socket_t socket);
  // Ends the sending side of `socket`, one of these, which stays open until
  // Close().
  void EndSending(curl_socket_t socket);
  // True for a socket Open() made and Close() has not closed.
  bool Owns(curl_socket_t socket);
  void ShutDownAll();

 private:
  std::mutex mutex_;
  std::vector<curl_socket_t> open_;
  bool shut_ = false;
};

// Bytes sent on the TCP socket `socket` that its peer has not acknowledged
// yet (0 where the system does not tell: Windows).
std::int64_t Unacknowledged(curl_socket_t socket);

// True when the peer of the connected socket `socket` has the numeric address
// `address` (as libcurl reports the server's, e.g. "192.0.2.7" or "::1"); an
// IPv4 address written as IPv6 ("::ffff:192.0.2.7") counts as the same.
bool PeerAddressIs(curl_socket_t socket, std::string_view address);

}  // namespace ravelin
