#pragma once
// The two HTTP destinations of a transfer, in the terms of their protocols:
//   https  PUT of the file to https://<server>/<remote directory>/<name>, with
//          the user name and password (Basic, over TLS only); published by
//          rename, a PUT to the hidden temporary name, then a WebDAV MOVE
//          onto the name (Destination, Overwrite: T).
//   s3     PUT Object, signed with AWS Signature V4: the server is the
//          store's endpoint, the user name the access key id, the password
//          the secret key, and the remote directory "bucket" or
//          "bucket/prefix"; the bucket in the path (path addressing) or as
//          the first label of the host (virtual addressing).
// Each part of a path is percent-encoded on its own, every byte but
// A-Z a-z 0-9 - . _ ~, which is how S3 spells a key when it signs it.
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/connection_settings.h"

namespace ravelin {

// True for the protocols spoken over HTTP.
inline bool IsHttp(Protocol protocol) { return protocol == Protocol::kHttps || protocol == Protocol::kS3; }

// Where an HTTP request goes.
struct HttpTarget {
  std::string host;  // as the URL names it (with the bucket in front for virtual addressing)
  std::string port;  // empty: 443
  std::string path;  // percent-encoded, starting with "/"
};

// The target of a request about `name` (empty: the folder, or the bucket
// itself) in `directory`, on `server` ("host", "host:port", "[IPv6]:port").
// Nothing when the server text is no host, or an s3 directory names no
// bucket.
std::optional<HttpTarget> MakeHttpTarget(const ConnectionSettings& connection, const std::string& server,
                                         const std::string& directory, const std::string& name);

// The whole URL of a target, for a WebDAV Destination header.
std::string HttpUrl(const HttpTarget& target);

// The error code of an S3 error body ("<Error><Code>NoSuchBucket</Code>..."),
// letters, digits and dots only; empty when there is none.
std::string S3ErrorCode(std::string_view body);

// The record of a refused request (kHttpRefused, kS3Refused,
// kHttpMoveRefused), from its status and, for S3, its error code.
std::string HttpRefusalLine(Protocol protocol, bool move, long status, std::string_view s3_code);

// The same for "Test connection", which stores nothing: a PROPFIND of the
// folder (https) or a HEAD of the bucket (s3), whose answer has no body and
// so no S3 error code.
std::string HttpTestRefusalLine(Protocol protocol, long status, std::string_view s3_code);

// SHA-256 of no bytes, in hex: the payload hash of a request without a body.
inline constexpr std::string_view kEmptyPayloadSha256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

}  // namespace ravelin
