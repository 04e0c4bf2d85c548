#pragma once
// The data folder and the paths of the files in it.
//
// Every file the program touches lies in the data folder: the per-user
// configuration folder ($XDG_CONFIG_HOME, or ~/.config) joined with
// "Quillet/Tillbook". Paths are held whole, never cut to a fixed length; a
// path longer than the system accepts makes the file operation that uses it
// fail, and that failure is reported where the path is used.
#include <string>
#include <string_view>

#include "core/platform/user_folders.h"
#include "core/settings/settings_block.h"

namespace ravelin {

struct Paths {
  std::string DataFolder;
  std::string SettingsPath;      // DataFolder/rv.cfg
  std::string InventoryPath;     // DataFolder/inventory.dat
  std::string WorkingCopyPath;   // DataFolder/inventoryrv.dat
  std::string SpecimenPagePath;  // DataFolder/inventor.htm
  std::string LockPath;          // DataFolder/ravelin.lock: passes keep out of each other
  std::string StatePath;         // DataFolder/ravelin.state: how the passes ended
};

inline constexpr std::string_view kSettingsFileName = "rv.cfg";
inline constexpr std::string_view kInventoryFileName = "inventory.dat";
inline constexpr std::string_view kWorkingCopyFileName = "inventoryrv.dat";
inline constexpr std::string_view kSpecimenPageName = "inventor.htm";
inline constexpr std::string_view kLockFileName = "ravelin.lock";
inline constexpr std::string_view kStateFileName = "ravelin.state";
// What the last upload sent, for skip_unchanged (upload_record.h).
inline constexpr std::string_view kUploadRecordName = "ravelin-last-upload";

// `base` and `name` with exactly one separator (platform::kPathSeparator)
// between them, whatever separators `base` ends with or `name` starts with.
std::string JoinPath(std::string_view base, std::string_view name);

// The data folder under `app_data_folder` and the file paths in it.
Paths DerivePaths(std::string_view app_data_folder);

// The file paths in a data folder given as it stands.
Paths PathsInDataFolder(std::string_view data_folder);

// The data folder and its paths for this user, in the user's configuration
// folder (platform::UserConfigFolder).
inline Paths DerivePaths() { return DerivePaths(platform::UserConfigFolder()); }

// DataFolder + separator + UploadFileName, the name taken as it stands.
std::string ExportFilePath(const std::string& data_folder, const SettingsBlock& block);

}  // namespace ravelin
