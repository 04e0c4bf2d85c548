#include "core/upload/file_copy.h"

#include <filesystem>
#include <system_error>

namespace ravelin {

bool CopyFileReplacing(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Only a regular file is copied: a FIFO or a device would make the copy wait
  // or never end.
  if (!fs::is_regular_file(from, ec)) return false;
  if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return true;
  // A copy cut short (a full disk) is not left behind; whatever else stands in
  // the way (a folder) stays as it is.
  if (fs::is_regular_file(fs::symlink_status(to, ec))) fs::remove(to, ec);
  return false;
}

}  // namespace ravelin
