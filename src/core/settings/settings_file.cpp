// Loading and saving the settings block as the file "rv.cfg".
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "core/common/atomic_file.h"
#include "core/settings/settings_block.h"

namespace ravelin {

bool ReadSettingsImage(SettingsBlock& block, const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A short file fills only the leading part of the block; bytes of a longer
  // file beyond the block are not read. A read error keeps what came before.
  auto* bytes = reinterpret_cast<char*>(&block);
  std::size_t got = 0;
  while (got < SETTINGS_BLOCK_SIZE) {
    const ssize_t n = ::read(fd, bytes + got, SETTINGS_BLOCK_SIZE - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return true;
}

void LoadSettings(SettingsBlock& block, const std::string& path) {
  ReadSettingsImage(block, path);
  if (SlotEmpty(block.TagNames[0])) LoadDefaultTagNames(block);
}

bool SaveSettings(const SettingsBlock& block, const std::string& path) {
  AtomicFile file;
  if (!file.Open(path, 0600)) return false;
  file.Append(reinterpret_cast<const char*>(&block), SETTINGS_BLOCK_SIZE);
  return file.Commit(/*sync_to_disk=*/true);
}

}  // namespace ravelin
