/*
 * Keeps the skip_unchanged record of the last upload. FingerprintOpenFile hashes an open file with
 * SHA-256 and counts its bytes. WriteUploadRecord stores that fingerprint and the target as key
 * lines under a header line, through an atomic replace. ReadUploadRecord parses them back into an
 * UploadRecord that compares equal to a fresh fingerprint. ForgetUploadRecord deletes the file.
 */
#include "core/transfer/upload_record.h"

#include <memory>

#include "core/app/data_folder_checks.h"
#include "core/app/paths.h"
#include "core/common/atomic_file.h"
#include "core/log/session_log.h"
#include "core/platform/file.h"

namespace ravelin {

namespace {

constexpr std::string_view kFirstLine = "# Ravelin: the last upload from this folder (for skip_unchanged)";
constexpr std::size_t kReadBlock = 1 << 20;
// Only the first 8192 bytes of the record are read; a field that lies beyond them counts as
// missing.
constexpr std::size_t kLargestRecord = 8192;

std::string RecordPath(const std::string& data_folder) { return JoinPath(data_folder, kUploadRecordName); }

// "key = value" lines; the value runs to the end of the line.
std::optional<std::string> Field(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    const std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
    // The key must sit at the start of a line followed by exactly " = ". The first matching line
    // wins, and a "\r" before the line break stays in the value.
    if (line.size() >= key.size() + 3 && line.starts_with(key) && line.substr(key.size(), 3) == " = ")
      return std::string(line.substr(key.size() + 3));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<UploadRecord> FingerprintOpenFile(const platform::File& file) {
  if (!platform::Rewind(file)) return std::nullopt;
  auto buffer = std::make_unique<char[]>(kReadBlock);
  Sha256 hash;
  UploadRecord record;
  for (;;) {
    bool failed = false;
    const std::size_t n = platform::ReadFully(file, buffer.get(), kReadBlock, &failed);
    if (failed) return std::nullopt;
    hash.Update(buffer.get(), n);
    record.size += n;
    // A short read marks the end; a file whose size is an exact multiple of 1 MiB, such as 2 MiB,
    // ends with one extra empty read.
    if (n < kReadBlock) break;
  }
  // The file is rewound again so that the caller sends it from the start.
  if (!platform::Rewind(file)) return std::nullopt;
  record.digest = hash.Finish();
  return record;
}

std::optional<UploadRecord> ReadUploadRecord(const std::string& data_folder) {
  const platform::File file = platform::OpenOwnFileForReading(RecordPath(data_folder));
  if (!file.is_open()) return std::nullopt;
  // The buffer is sized to the limit, then shrunk to what was read, so the parse sees no trailing
  // zeros.
  std::string text(kLargestRecord, '\0');
  text.resize(platform::ReadFully(file, text.data(), text.size()));
  const auto target = Field(text, "target");
  const auto size = Field(text, "size");
  const auto digest = Field(text, "sha256");
  // The size must be 1 to 19 digits, which always fits in uint64, since nineteen nines is below
  // 2^64, so stoull cannot throw; the digest must be exactly 64 characters.
  if (!target || !size || !digest || digest->size() != 64 || size->empty() ||
      size->find_first_not_of("0123456789") != std::string::npos || size->size() > 19)
    return std::nullopt;
  UploadRecord record;
  record.target = *target;
  record.size = std::stoull(*size);
  // Each of the 32 bytes comes from two lower-case hex digits, high digit first, so "a3" gives
  // 0xa3; an upper-case or other character rejects the whole record.
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned value = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = (*digest)[2 * i + k];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else {
        return std::nullopt;
      }
    }
    record.digest[i] = static_cast<std::uint8_t>(value);
  }
  return record;
}

bool WriteUploadRecord(const std::string& data_folder, const UploadRecord& record, SessionLog& log) {
  // A line break in the target would end its line early.
  if (record.target.find_first_of("\r\n") != std::string::npos) return false;
  std::string text(kFirstLine);
  text += "\ntarget = " + record.target + "\nsize = " + std::to_string(record.size) +
          "\nsha256 = " + Hex(record.digest) + "\n";
  AtomicFile file;
  // Only a refused target, meaning a link or a non-regular file, is logged; any other open failure
  // just returns false.
  if (!file.Open(RecordPath(data_folder), FileAccess::kOwnerOnly, TargetLinks::kRefuse)) {
    if (file.target_refused()) log.LogTransferEntry(NotRegularFileMessage(kUploadRecordName));
    return false;
  }
  file.Append(text.data(), text.size());
  return file.Commit(/*sync_to_disk=*/true);
}

void ForgetUploadRecord(const std::string& data_folder) { platform::RemoveFile(RecordPath(data_folder)); }

}  // namespace ravelin
