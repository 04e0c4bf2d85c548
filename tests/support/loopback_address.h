#pragma once
// The FtpServer setting ("host:port") that reaches a test server on
// 127.0.0.1, by address or by the name the test certificate is checked
// against on every platform (Schannel does not match a certificate's IP
// entries).
#include <string>

namespace ravelin::testing {

inline std::u16string LoopbackAddress(int port) {
  const std::string a = "127.0.0.1:" + std::to_string(port);
  return std::u16string(a.begin(), a.end());
}

inline std::u16string LocalhostAddress(int port) {
  const std::string a = "localhost:" + std::to_string(port);
  return std::u16string(a.begin(), a.end());
}

// "https://localhost:PORT" (http:// without TLS), to put a path after.
inline std::string LocalhostUrl(int port, bool tls) {
  return std::string(tls ? "https" : "http") + "://localhost:" + std::to_string(port);
}

}  // namespace ravelin::testing
