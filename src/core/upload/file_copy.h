#pragma once
// Copies one file to another path, replacing what is there.
#include <string>

namespace ravelin {

// Copies `from` to `to` in large blocks (in the kernel where it can), creating
// or truncating `to`. Returns false, removing the partial target, when the
// source cannot be read or any write fails (a full disk included).
bool CopyFileReplacing(const std::string& from, const std::string& to);

}  // namespace ravelin
