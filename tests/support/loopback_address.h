#pragma once
// The FtpServer setting ("host:port") that reaches a test server on
// 127.0.0.1.
#include <string>

namespace ravelin::testing {

inline std::u16string LoopbackAddress(int port) {
  const std::string a = "127.0.0.1:" + std::to_string(port);
  return std::u16string(a.begin(), a.end());
}

}  // namespace ravelin::testing
