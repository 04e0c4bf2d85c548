/*
 * Decides whether an upload file name may be used, and words the refusal. CheckUploadFileName runs
 * its tests in a fixed order and returns the first problem it finds, so a name with several
 * problems reports only one. FileNameProblemReason supplies the clause that both message builders
 * append after a shortened copy of the name with its control characters replaced.
 */
#include "core/app/upload_file_name_check.h"

#include <array>

#include "core/app/paths.h"
#include "core/common/utf.h"
#include "core/platform/temporary_names.h"
#include "core/settings/connection_settings.h"

namespace ravelin {

namespace {

// How much of a refused name a log line shows: the line stays below the log's
// 199 units.
constexpr std::size_t kShownNameUnits = 100;

// Lowers ASCII letters only; accented and other non-ASCII letters are left as they are.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Each byte of `b` is widened to one UTF-16 unit, so the lengths are compared unit for byte.
bool EqualsIgnoringCase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(static_cast<char16_t>(static_cast<unsigned char>(b[i])))) return false;
  return true;
}

// C0 controls, DEL, and the C1 range 0x80..0x9F.
bool IsControl(char16_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

// The names Windows gives to devices: "nul.xml" is the device NUL there.
bool IsDeviceName(std::u16string_view name) {
  // The stem ends at the first dot, so "nul.tar.gz" tests "nul"; with no dot, npos makes the whole
  // name the stem.
  const std::u16string_view stem = name.substr(0, name.find(u'.'));
  for (const std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
    if (EqualsIgnoringCase(stem, device)) return true;
  // Only four-unit stems qualify: "com1" matches and "com10" does not.
  if (stem.size() == 4 &&
      (EqualsIgnoringCase(stem.substr(0, 3), "com") || EqualsIgnoringCase(stem.substr(0, 3), "lpt"))) {
    const char16_t digit = stem[3];
    // COM1..COM9, LPT1..LPT9, and the superscript digits Windows also takes.
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00b9' || digit == u'\u00b2' || digit == u'\u00b3';
  }
  return false;
}

bool IsOwnFileName(std::u16string_view name) {
  // Compared as Windows compares names, whatever the platform: without
  // regard to case.
  const std::array<std::string_view, 8> own = {kSettingsFileName,   kInventoryFileName, kWorkingCopyFileName,
                                               kSpecimenPageName,   kLockFileName,      kStateFileName,
                                               kConnectionFileName, kUploadRecordName};
  // A whole name must match, apart from case: "RV.CFG" matches and "rv.cfg.bak" does not.
  for (const std::string_view file : own)
    if (EqualsIgnoringCase(name, file)) return true;
  // The temporary files of replacements under way.
  return platform::TemporaryFileOwner(Utf16ToUtf8(name)) != 0;
}

}  // namespace

FileNameProblem CheckUploadFileName(std::u16string_view name) {
  // This test must come before name.back() below, which cannot be called on an empty name.
  if (name.empty()) return FileNameProblem::kNone;
  for (const char16_t c : name) {
    // Controls are tested first, so a name that holds both a line break and a slash is reported as
    // kControl.
    if (IsControl(c)) return FileNameProblem::kControl;
  }
  for (const char16_t c : name) {
    if (c == u'/' || c == u'\\' || c == u':') return FileNameProblem::kSeparator;
  }
  // "." also ends in a dot, so this test must come before the trailing-dot test to give the more
  // precise reason.
  if (name == u"." || name == u"..") return FileNameProblem::kFolderName;
  if (name.back() == u'.' || name.back() == u' ') return FileNameProblem::kTrailingDotBlank;
  if (IsOwnFileName(name)) return FileNameProblem::kOwnFile;
  if (IsDeviceName(name)) return FileNameProblem::kDeviceName;
  return FileNameProblem::kNone;
}

std::u16string_view FileNameProblemReason(FileNameProblem problem) {
  switch (problem) {
    case FileNameProblem::kNone:
      break;
    case FileNameProblem::kSeparator:
      return u"a file name cannot hold /, \\ or :";
    case FileNameProblem::kFolderName:
      return u"it names a folder";
    case FileNameProblem::kControl:
      return u"it holds a control character";
    case FileNameProblem::kOwnFile:
      return u"it is the name of one of Ravelin's own files";
    case FileNameProblem::kDeviceName:
      return u"it is the name of a device on Windows";
    case FileNameProblem::kTrailingDotBlank:
      return u"it ends in a dot or a blank";
  }
  // kNone, and any value outside the enumerators, yields an empty reason.
  return {};
}

namespace {

// The name as a message shows it: cut, control characters as "?".
std::u16string Shown(std::u16string_view name) {
  std::u16string shown;
  // At most kShownNameUnits units are kept: a 150-unit name shows its first 100 units followed by
  // "...".
  for (const char16_t c : name.substr(0, kShownNameUnits)) shown += IsControl(c) ? u'?' : c;
  if (name.size() > kShownNameUnits) shown += u"...";
  return shown;
}

}  // namespace

std::u16string UploadFileNameMessage(std::u16string_view name, FileNameProblem problem) {
  return u"Unable to use the upload file name \"" + Shown(name) + u"\": " +
         std::u16string(FileNameProblemReason(problem));
}

std::u16string UploadFileNameRefusal(std::u16string_view name, FileNameProblem problem) {
  return u"The upload file name \"" + Shown(name) + u"\" cannot be used: " +
         std::u16string(FileNameProblemReason(problem)) + u".";
}

}  // namespace ravelin
