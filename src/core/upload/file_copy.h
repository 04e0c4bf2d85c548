#pragma once
// Copies one file to another path, replacing what is there.
#include <string>

namespace ravelin {

// Copies the regular file `from` to `to`, creating or replacing `to`. Returns
// false, removing a partial copy, when the source is not a regular file or
// cannot be read, or any write fails (a full disk included).
bool CopyFileReplacing(const std::string& from, const std::string& to);

}  // namespace ravelin
