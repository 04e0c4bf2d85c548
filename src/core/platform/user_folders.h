#pragma once
// The per-user folder that holds the data folder.
#include <string>

namespace ravelin::platform {

// The user's own folder for program settings: on Linux $XDG_CONFIG_HOME when
// it is an absolute path, else ~/.config ($HOME, or the password database's
// home folder when HOME is unset); on Windows the roaming application-data
// folder.
std::string UserConfigFolder();

}  // namespace ravelin::platform
