/*
 * Splits the server setting by hand: a bracketed host keeps its brackets, a text with two colons
 * or more is bracketed as a bare IPv6 address, and one colon separates a port.
 */
#include "core/transfer/server_address.h"

namespace ravelin {

bool SplitServer(const std::string& server, std::string& host, std::string& port) {
  host = server;
  port.clear();
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      port = host.substr(close + 2);
    }
    host.resize(close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string::npos) {
    if (host.find(':', colon + 1) != std::string::npos) {
      host = "[" + host + "]";
    } else {
      port = host.substr(colon + 1);
      host.resize(colon);
    }
  }
  if (host.empty() || host.find_first_of("/?#@ ") != std::string::npos) return false;
  // "host:" and "[::1]:" fail here with an empty port. An empty server already failed above, so
  // back() has a character to read.
  if (!port.empty() || server.back() == ':') {
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
      return false;
    // The port has at most five digits, so stol cannot overflow.
    const long number = std::stol(port);
    if (number < 1 || number > 65535) return false;
  }
  return true;
}

}  // namespace ravelin
