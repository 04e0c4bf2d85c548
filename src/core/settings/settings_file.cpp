// Loading and saving the settings block as the file "rv.cfg".
#include "core/common/atomic_file.h"
#include "core/platform/file.h"
#include "core/settings/settings_block.h"

namespace ravelin {

bool ReadSettingsImage(SettingsBlock& block, const std::string& path) {
  const platform::File file = platform::OpenRegularFileForReading(path);
  if (!file.is_open()) return false;
  // A short file fills only the leading part of the block; bytes of a longer
  // file beyond the block are not read. A failed read keeps what came before
  // it.
  platform::ReadFully(file, &block, SETTINGS_BLOCK_SIZE);
  return true;
}

void LoadSettings(SettingsBlock& block, const std::string& path) {
  ReadSettingsImage(block, path);
  if (SlotEmpty(block.TagNames[0])) LoadDefaultTagNames(block);
}

bool SaveSettings(const SettingsBlock& block, const std::string& path) {
  AtomicFile file;
  if (!file.Open(path, FileAccess::kOwnerOnly)) return false;
  file.Append(reinterpret_cast<const char*>(&block), SETTINGS_BLOCK_SIZE);
  return file.Commit(/*sync_to_disk=*/true);
}

}  // namespace ravelin
