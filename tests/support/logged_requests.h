#pragma once
// The requests a test's HTTP server (WebDavServer, S3Server) has answered, as
// its log tells them: one JSON object a line.
#include <nlohmann/json.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ravelin::testing {

struct LoggedRequest {
  std::string method;
  std::string path;  // as the client sent it (percent-encoded), without the query
  std::string query;
  int status = 0;
  std::map<std::string, std::string> headers;  // by lower-case name; only those sent
  std::string user;                            // WebDAV: the accepted login
  std::string error;                           // S3: the error code ("" on success)
  std::string bucket, key, addressing;         // S3: the object, "path" or "virtual"

  // The header's value, "" when it was not sent (or not logged).
  std::string Header(const std::string& lower_case_name) const {
    const auto found = headers.find(lower_case_name);
    return found == headers.end() ? std::string() : found->second;
  }
};

inline std::vector<LoggedRequest> ParseLoggedRequests(const std::string& json_lines) {
  std::vector<LoggedRequest> requests;
  std::istringstream in(json_lines);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const nlohmann::json entry = nlohmann::json::parse(line);
    LoggedRequest r;
    r.method = entry.value("method", "");
    r.path = entry.value("path", "");
    r.query = entry.value("query", "");
    r.status = entry.value("status", 0);
    r.headers = entry.value("headers", std::map<std::string, std::string>{});
    r.user = entry.value("user", "");
    r.error = entry.value("error", "");
    r.bucket = entry.value("bucket", "");
    r.key = entry.value("key", "");
    r.addressing = entry.value("addressing", "");
    requests.push_back(std::move(r));
  }
  return requests;
}

}  // namespace ravelin::testing
