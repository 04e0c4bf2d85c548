#pragma once
// What the Windows implementations of the platform layer share: the paths of
// the core (UTF-8) as the wide-character paths of the Win32 calls.
#include <string>
#include <string_view>

namespace ravelin::platform {

std::wstring WidePath(std::string_view utf8);
std::string Utf8Path(std::wstring_view wide);

}  // namespace ravelin::platform
