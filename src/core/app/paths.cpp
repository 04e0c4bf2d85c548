/*
 * Builds every program path from one data folder, joining names with exactly one separator; the
 * export path is the one exception and is a plain concatenation. DerivePaths nests two fixed
 * folder names under the given folder and passes the result to PathsInDataFolder, which joins each
 * fixed file name onto it.
 */
#include "core/app/paths.h"

#include "core/common/utf.h"

namespace ravelin {

using platform::IsPathSeparator;
using platform::kPathSeparator;

// Trailing separators are trimmed from base except a lone root, and leading ones from name; the
// separator is added unless base is the root itself. Example: "/a//" and "/b" give "/a/b", "/" and
// "x" give "/x", and an empty base gives "/x".
std::string JoinPath(std::string_view base, std::string_view name) {
  while (base.size() > 1 && IsPathSeparator(base.back())) base.remove_suffix(1);
  while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
  std::string out(base);
  if (out.size() != 1 || !IsPathSeparator(out[0])) out += kPathSeparator;
  out += name;
  return out;
}

Paths DerivePaths(std::string_view app_data_folder) {
  return PathsInDataFolder(JoinPath(JoinPath(app_data_folder, "Quillet"), "Tillbook"));
}

Paths PathsInDataFolder(std::string_view data_folder) {
  Paths p;
  p.DataFolder = data_folder;
  p.SettingsPath = JoinPath(p.DataFolder, kSettingsFileName);
  p.InventoryPath = JoinPath(p.DataFolder, kInventoryFileName);
  p.WorkingCopyPath = JoinPath(p.DataFolder, kWorkingCopyFileName);
  p.SpecimenPagePath = JoinPath(p.DataFolder, kSpecimenPageName);
  p.LockPath = JoinPath(p.DataFolder, kLockFileName);
  p.StatePath = JoinPath(p.DataFolder, kStateFileName);
  return p;
}

std::string ExportFilePath(const std::string& data_folder, const SettingsBlock& block) {
  // A plain concatenation: a name with its own folder part or a leading
  // separator is not treated specially.
  return data_folder + kPathSeparator + Utf16ToUtf8(SlotText(block.UploadFileName));
}

}  // namespace ravelin
