#pragma once
// The per-user folder that holds the data folder, and how paths are joined.
#include <string>

namespace ravelin::platform {

// The separator the platform's paths are joined with. Windows also takes "/"
// in a path it is given.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

inline constexpr bool IsPathSeparator(char c) { return c == kPathSeparator || c == '/'; }

// The user's own folder for program settings: on Linux $XDG_CONFIG_HOME when
// it is an absolute path, else ~/.config ($HOME, or the password database's
// home folder when HOME is unset); on Windows the roaming application-data
// folder.
std::string UserConfigFolder();

}  // namespace ravelin::platform
