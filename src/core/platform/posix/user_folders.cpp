// The per-user folders on Linux, after the XDG base directory rules.
#include "core/platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>
#include <cstdlib>

namespace ravelin::platform {

std::string UserConfigFolder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  std::string home;
  if (const char* h = std::getenv("HOME"); h != nullptr && h[0] != '\0') {
    home = h;
  } else if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
    home = pw->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home != "/") home += '/';
  return home + ".config";
}

}  // namespace ravelin::platform
