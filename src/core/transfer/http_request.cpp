/*
 * Turns the connection settings, server text, remote directory and file name into the host, port
 * and percent-encoded path of an https or S3 request, and words the log records for refused
 * requests. MakeHttpTarget takes host and port from SplitServer, splits the directory into parts,
 * moves an S3 bucket into the host name for virtual addressing, and encodes each part on its own.
 * HttpUrl joins a target back into one URL. S3ErrorCode pulls a short code out of an S3 error
 * body, and both refusal builders turn that code into plain words through S3Meaning.
 * HttpTestRefusalLine reuses HttpRefusalLine for https and drops its closing clause.
 */
#include "core/transfer/http_request.h"

#include <vector>

#include "core/transfer/server_address.h"

namespace ravelin {

namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Each byte outside the unreserved set becomes "%" and two upper-case hex digits, so a slash
// inside a part is encoded too: a space (0x20) becomes %20.
void AppendEncoded(std::string_view part, std::string& path) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : part) {
    // The cast keeps bytes above 0x7F positive, so both nibbles index kHex within 0 to 15.
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      path += ch;
    } else {
      path += '%';
      path += kHex[c >> 4];
      path += kHex[c & 0xF];
    }
  }
}

// The parts of a directory between its slashes; empty parts (a leading,
// trailing or doubled slash) are dropped.
std::vector<std::string_view> Parts(std::string_view directory) {
  // For "a/b//c/" the loop takes "a", then "b", drops the empty text between the doubled slashes,
  // and takes "c".
  std::vector<std::string_view> parts;
  while (!directory.empty()) {
    const auto slash = directory.find('/');
    const std::string_view part = directory.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    // Without a slash, substr took the whole rest, so the last part is in and the loop ends.
    if (slash == std::string_view::npos) break;
    directory.remove_prefix(slash + 1);
  }
  return parts;
}

// What an S3 error code means to a shop owner, where the code is a common one.
std::string_view S3Meaning(std::string_view code) {
  if (code == "InvalidAccessKeyId") return "the access key ID (user name) is not known";
  if (code == "SignatureDoesNotMatch") return "the secret key (password) does not match";
  if (code == "NoSuchBucket") return "the bucket does not exist";
  if (code == "AccessDenied") return "the key may not write there";
  if (code == "AuthorizationHeaderMalformed" || code == "InvalidRegion")
    return "the region (s3_region in ravelin.conf) is not the bucket's";
  if (code == "RequestTimeTooSkewed") return "this computer's clock is wrong";
  if (code == "EntityTooLarge") return "the file is too large for the store";
  return {};
}

}  // namespace

std::optional<HttpTarget> MakeHttpTarget(const ConnectionSettings& connection, const std::string& server,
                                         const std::string& directory, const std::string& name) {
  HttpTarget target;
  if (!SplitServer(server, target.host, target.port)) return std::nullopt;
  std::vector<std::string_view> parts = Parts(directory);
  if (connection.protocol == Protocol::kS3) {
    if (parts.empty()) return std::nullopt;  // no bucket
    if (connection.s3_addressing == S3Addressing::kVirtual) {
      // A bucket in the host name must be a host label: lower case, digits,
      // dots and dashes, as the stores require of such buckets anyway.
      for (const char c : parts.front())
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return std::nullopt;
      // A bracketed IPv6 address cannot take a bucket label in front of it.
      if (target.host.front() == '[') return std::nullopt;
      // With bucket "shop" and host "s3.store.test", the host becomes "shop.s3.store.test", and
      // the bucket leaves the path.
      target.host = std::string(parts.front()) + "." + target.host;
      parts.erase(parts.begin());
    }
  }
  // The bucket itself (a test of the login) has no prefix: S3 has no
  // folders to ask for.
  if (connection.protocol == Protocol::kS3 && name.empty())
    parts.resize(connection.s3_addressing == S3Addressing::kVirtual ? 0 : 1);
  target.path.push_back('/');  // (an assignment here trips a false -Wrestrict of GCC 12 at -O3)
  for (const std::string_view part : parts) {
    AppendEncoded(part, target.path);
    target.path += '/';
  }
  AppendEncoded(name, target.path);
  // Path addressing of the bucket alone turns "/shop/" into "/shop". The virtual path "/" is one
  // character and is kept, and an https folder keeps its closing slash.
  if (connection.protocol == Protocol::kS3 && name.empty() && target.path.size() > 1) target.path.pop_back();
  return target;
}

std::string HttpUrl(const HttpTarget& target) {
  // An empty port adds no ":port", so the URL uses https's default port.
  return "https://" + target.host + (target.port.empty() ? "" : ":" + target.port) + target.path;
}

std::string S3ErrorCode(std::string_view body) {
  const auto open = body.find("<Code>");
  if (open == std::string_view::npos) return {};
  // The offset of 6 skips the "<Code>" tag itself.
  body.remove_prefix(open + 6);
  const auto close = body.find("</Code>");
  // Only codes of at most 64 letters, digits or dots are returned; anything else gives an empty
  // code.
  if (close == std::string_view::npos || close > 64) return {};
  std::string code(body.substr(0, close));
  for (const char c : code)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')) return {};
  return code;
}

// A refused move is worded first, whatever the protocol and status.
std::string HttpRefusalLine(Protocol protocol, bool move, long status, std::string_view s3_code) {
  const std::string http = "(HTTP " + std::to_string(status) + ")";
  if (move)
    return "The server refused to move the uploaded file into place " + http +
           ": the file on the server is unchanged";
  // For S3, an error code outranks the status. With "NoSuchBucket" and status 404 the line reads
  // "S3 refused the upload: NoSuchBucket, the bucket does not exist (HTTP 404): nothing stored".
  if (protocol == Protocol::kS3) {
    std::string line = "S3 refused the upload";
    if (!s3_code.empty()) {
      line += ": " + std::string(s3_code);
      if (const std::string_view meaning = S3Meaning(s3_code); !meaning.empty())
        line += ", " + std::string(meaning);
    } else if (status == 404) {
      line += ": the bucket does not exist";
    } else if (status == 403) {
      line += ": the key may not write there";
    }
    return line + " " + http + ": nothing stored";
  }
  std::string_view what;
  // For https, 404 and 409 both mean a missing folder, and any status not listed gets the general
  // sentence.
  switch (status) {
    case 401:
      what = "The server did not accept the user name or password";
      break;
    case 403:
      what = "The server does not allow writing there";
      break;
    case 404:
    case 409:
      what = "The remote folder does not exist";
      break;
    case 405:
      what = "The server does not take uploads there";
      break;
    case 412:
      what = "The server refused to replace the file";
      break;
    case 413:
      what = "The file is too large for the server";
      break;
    case 507:
      what = "The server has no room for the file";
      break;
    default:
      what = "The server refused the upload";
      break;
  }
  return std::string(what) + " " + http + ": nothing stored";
}

std::string HttpTestRefusalLine(Protocol protocol, long status, std::string_view s3_code) {
  const std::string http = " (HTTP " + std::to_string(status) + ")";
  if (protocol == Protocol::kS3) {
    if (!s3_code.empty()) {
      const std::string_view meaning = S3Meaning(s3_code);
      return "S3 refused the login: " + std::string(s3_code) +
             (meaning.empty() ? "" : ", " + std::string(meaning)) + http;
    }
    // The test's answers carry no body, so without a code only the status picks the words.
    switch (status) {
      case 301:
        return "The bucket is in another region than s3_region in ravelin.conf" + http;
      case 400:
        return "S3 refused the request: the region (s3_region in ravelin.conf) may not be the bucket's" +
               http;
      case 403:
        return "S3 refused the key: the access key ID, the secret key or the key's rights to the bucket are "
               "not "
               "right" +
               http;
      case 404:
        return "S3 has no such bucket" + http;
      default:
        return "S3 refused the request" + http;
    }
  }
  // Status 401 ends as "The server did not accept the user name or password (HTTP 401)": the ":
  // nothing stored" clause is cut off because a test stores nothing.
  std::string line = HttpRefusalLine(protocol, false, status, s3_code);
  constexpr std::string_view kStored = ": nothing stored";
  if (line.ends_with(kStored)) line.resize(line.size() - kStored.size());
  return line;
}

}  // namespace ravelin
