#include "ravelin-pass/upload_file_name_default.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <memory>

#include "core/settings/settings_block.h"

namespace ravelin {

bool StoreUploadFileNameDefault(const std::string& path, std::u16string_view name) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;  // no settings file: none is created
  // The raw image, without the default tag names LoadSettings would apply, so
  // that nothing but the file name changes.
  auto block = std::make_unique<SettingsBlock>();
  char* bytes = reinterpret_cast<char*>(block.get());
  std::size_t got = 0;
  bool ok = true;
  while (got < sizeof(SettingsBlock)) {
    const ssize_t n = ::read(fd, bytes + got, sizeof(SettingsBlock) - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (!ok) return false;
  if (!SlotEmpty(block->UploadFileName)) return true;
  SetSlotText(block->UploadFileName, name);
  return SaveSettings(*block, path);
}

}  // namespace ravelin
