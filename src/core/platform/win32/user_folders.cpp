// The per-user folder on Windows: the roaming application-data folder.
#include "core/platform/user_folders.h"

#include <shlobj.h>
#include <windows.h>

#include "core/platform/win32/win32_text.h"

namespace ravelin::platform {

std::string UserConfigFolder() {
  wchar_t folder[MAX_PATH] = L"";
  // The folder's current path (flag 0), no access token.
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder))) return {};
  return Utf8Path(folder);
}

}  // namespace ravelin::platform
