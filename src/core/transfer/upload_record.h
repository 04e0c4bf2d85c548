#pragma once
// The record of the last upload from a data folder, for skip_unchanged: where
// it went and the size and SHA-256 of what was sent. It lives in the small
// file "ravelin-last-upload" in the data folder and is removed before every
// upload that sends, so a failed or cut-off upload never passes for the file
// the server holds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/common/sha256.h"
#include "core/platform/file.h"

namespace ravelin {

class SessionLog;

struct UploadRecord {
  std::string target;  // protocol, account, server, directory and file name, as one text
  std::uint64_t size = 0;
  Sha256::Digest digest{};

  bool operator==(const UploadRecord&) const = default;
};

// The size and SHA-256 of the open file, read from its start; its position
// is back at the start afterwards. Nothing when a read fails.
std::optional<UploadRecord> FingerprintOpenFile(const platform::File& file);

// The record in `data_folder`, or nothing (no record, or not one of ours).
std::optional<UploadRecord> ReadUploadRecord(const std::string& data_folder);

// Replaces the record atomically; false when it could not be written. A link
// or anything but a regular file under the record's name is never written
// through; that refusal gets a line in `log`.
bool WriteUploadRecord(const std::string& data_folder, const UploadRecord& record, SessionLog& log);

// Removes the record; a missing one is fine.
void ForgetUploadRecord(const std::string& data_folder);

}  // namespace ravelin
