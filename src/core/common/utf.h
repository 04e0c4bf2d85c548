#pragma once
// Conversions between the UTF-16 texts of the settings and the log and the
// UTF-8 used by the platform (file names, standard output).
#include <string>
#include <string_view>

namespace ravelin {

// Invalid sequences (lone surrogates, bad UTF-8) become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace ravelin
