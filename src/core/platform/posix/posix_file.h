#pragma once
// What the POSIX implementations of the platform layer share.
#include <sys/types.h>

#include "core/platform/file.h"

namespace ravelin::platform {

// The permission bits of a file created with `access` (before the umask).
mode_t PermissionBits(FileAccess access);

}  // namespace ravelin::platform
