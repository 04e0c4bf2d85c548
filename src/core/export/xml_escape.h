#pragma once
// The text escaper of the XML export.
#include <cstddef>
#include <string_view>

namespace ravelin {

// The most one input byte can grow to ("&quot;", "&apos;").
inline constexpr std::size_t kXmlEscapeGrowth = 6;

// Writes the XML character-data form of `text` to `out` and returns the end of
// what it wrote; `out` needs room for kXmlEscapeGrowth * text.size() bytes.
//
// The ampersand, both angle brackets, the double quote and the apostrophe
// become "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" (an ampersand that
// already starts an entity is escaped again). The control bytes that XML 1.0
// forbids anywhere in a document (0x01-0x08, 0x0B, 0x0C, 0x0E-0x1F; a
// character reference such as "&#1;" is not allowed for them either) become a
// blank, so that one odd byte in a shop text cannot make the whole export
// unparsable. Tab, line feed, carriage return and every byte from 128 to 255
// pass unchanged: the file declares Windows-1252, the shop program's encoding.
char* EscapeXmlText(std::string_view text, char* out);

}  // namespace ravelin
