#pragma once
// The texts of the core (UTF-16 in char16_t, UTF-8 paths in std::string) as
// the wide-character texts of the Win32 calls, whose wchar_t is 16 bits here.
#include <string>
#include <string_view>

#include "core/common/utf.h"

namespace ravelin::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::wstring WideFromUtf8(std::string_view text) { return Wide(Utf8ToUtf16(text)); }
inline std::u16string_view Utf16(std::wstring_view text) {
  return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}
inline std::string Utf8FromWide(std::wstring_view text) { return Utf16ToUtf8(Utf16(text)); }

}  // namespace ravelin::win32
