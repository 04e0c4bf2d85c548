#pragma once
// The FtpServer setting as a host and a port, for every protocol the engine
// speaks through libcurl.
#include <string>

namespace ravelin {

// Splits "host", "host:port", "[IPv6]", "[IPv6]:port" or a bare IPv6 address
// (which comes back in brackets). False for a text that is no host name with
// an optional port from 1 to 65535 (empty, a port that is no number, a host
// with "/", "?", "#", "@" or a blank). `port` is empty when none was given.
bool SplitServer(const std::string& server, std::string& host, std::string& port);

}  // namespace ravelin
