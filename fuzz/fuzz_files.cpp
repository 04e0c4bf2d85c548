// The small text files of the data folder, and the upload file name, on any
// bytes. The first byte picks what is read:
//   0 ravelin.conf: read strictly, and what reads is what a pass uses: a
//     protocol line can never pass for another protocol, a good file's
//     settings write and read back the same, a message stays one log line;
//   1 ravelin.state: read whole or as damaged, and a state that reads saves
//     and reads back the same;
//   2 the upload record: one that reads writes and reads back the same;
//   3 the upload file name: a name the check lets through stays inside the
//     folder it is joined to.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/app/upload_file_name_check.h"
#include "core/common/utf.h"
#include "core/log/session_log.h"
#include "core/settings/connection_settings.h"
#include "core/transfer/upload_record.h"
#include "core/upload/pass_state.h"
#include "fuzz_support.h"

using namespace ravelin;

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

void ConnectionFileText(std::string_view text) {
  const ConnectionLoad load = ConnectionFile(text).Parse();
  const std::u16string message = ConnectionLoadMessage(load);
  RAVELIN_FUZZ_CHECK(message.size() < 200);
  for (const char16_t c : message) RAVELIN_FUZZ_CHECK(c >= 0x20);
  if (!load.ok()) return;
  // Every line that names the protocol names the one in force (a byte-order
  // mark at the start is no part of the first line).
  std::string_view lines = text;
  if (lines.starts_with("\xEF\xBB\xBF")) lines.remove_prefix(3);
  for (std::string_view rest = lines; !rest.empty();) {
    const auto end = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto eq = line.find('=');
    if (line.starts_with('#')) continue;  // a comment
    if (eq != std::string_view::npos && Trim(line.substr(0, eq)) == "protocol")
      RAVELIN_FUZZ_CHECK(Trim(line.substr(eq + 1)) == ProtocolValue(load.settings.protocol));
  }
  ConnectionFile written;
  written.Put(load.settings);
  const ConnectionLoad back = ConnectionFile(written.Text()).Parse();
  RAVELIN_FUZZ_CHECK(back.ok());
  // Written out, the defaults that follow the protocol become explicit, and
  // the keys of S3 are written for s3 only.
  ConnectionSettings expected = load.settings;
  expected.data_connection = expected.EffectiveDataConnection();
  if (expected.protocol == Protocol::kS3) {
    expected.publish.reset();
  } else {
    expected.publish = expected.EffectivePublish();
    expected.s3_region = std::string(kDefaultS3Region);
    expected.s3_addressing = S3Addressing::kPath;
  }
  RAVELIN_FUZZ_CHECK(back.settings == expected);
}

void StateFileText(std::string_view text) {
  const std::string path = fuzz::ScratchFolder() + "/ravelin.state";
  fuzz::WriteBytes(path, text);
  const PassStateRead read = ReadPassState(path);
  RAVELIN_FUZZ_CHECK(read.file == StateFile::kRead || read.file == StateFile::kDamaged);
  if (read.file != StateFile::kRead) {
    RAVELIN_FUZZ_CHECK(read.state == PassState{});
    return;
  }
  if (read.state.success) RAVELIN_FUZZ_CHECK(read.state.success->time > 0);
  if (read.state.failure) RAVELIN_FUZZ_CHECK(read.state.failure->time > 0);
  if (read.state.upload) RAVELIN_FUZZ_CHECK(read.state.upload->time > 0);
  RAVELIN_FUZZ_CHECK(SavePassState(path, read.state));
  const PassStateRead again = ReadPassState(path);
  RAVELIN_FUZZ_CHECK(again.file == StateFile::kRead);
  // A value written with a line break comes back with a blank in its place.
  RAVELIN_FUZZ_CHECK(again.state.last_failed == read.state.last_failed);
  RAVELIN_FUZZ_CHECK(again.state.success.has_value() == read.state.success.has_value());
}

void UploadRecordText(std::string_view text) {
  const std::string& folder = fuzz::ScratchFolder();
  fuzz::WriteBytes(JoinPath(folder, kUploadRecordName), text);
  const auto record = ReadUploadRecord(folder);
  if (!record) return;
  SessionLog log;
  if (!WriteUploadRecord(folder, *record, log)) return;  // a target with a line break is not written
  RAVELIN_FUZZ_CHECK(ReadUploadRecord(folder) == record);
}

void UploadFileName(std::string_view text) {
  const std::u16string name = Utf8ToUtf16(text);
  const FileNameProblem problem = CheckUploadFileName(name);
  RAVELIN_FUZZ_CHECK(UploadFileNameMessage(name, problem).size() < 200);
  if (problem != FileNameProblem::kNone || name.empty()) return;
  RAVELIN_FUZZ_CHECK(name != u"." && name != u"..");
  for (const char16_t c : name) RAVELIN_FUZZ_CHECK(c != u'/' && c != u'\\' && c != u':' && c >= 0x20);
  const std::string path = JoinPath("/data", Utf16ToUtf8(name));
  RAVELIN_FUZZ_CHECK(path.rfind('/') == 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      ConnectionFileText(text);
      break;
    case 1:
      StateFileText(text);
      break;
    case 2:
      UploadRecordText(text);
      break;
    default:
      UploadFileName(text);
      break;
  }
  return 0;
}
