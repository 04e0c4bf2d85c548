#pragma once
// The texts of a record, each scanned once: one pass over a field finds where
// its text ends (at its first zero byte, or at its width) and, for XML, the
// bytes to escape, and copies the rest as it goes. On x86-64 the pass takes
// 16 bytes at a time (SSE2, which every x86-64 processor has); elsewhere the
// portable versions below do the same work with plain loads.
#include <cstddef>

namespace ravelin {

// The most one input byte can grow to in XML ("&quot;", "&apos;").
inline constexpr std::size_t kXmlEscapeGrowth = 6;

// How many bytes past a field's end the scans may load, and past the end of
// what they wrote they may store: a field is read, and its text written, in
// blocks of 16 bytes. Both the input and the output need that much more room.
inline constexpr std::size_t kTextScanSlack = 15;

// Copies the text of the field of `width` bytes at `field` to `out` as it
// stands (the CSV form) and returns the end of what it wrote. `out` needs
// room for width + kTextScanSlack bytes.
char* CopyFieldText(const unsigned char* field, std::size_t width, char* out);

// Writes the XML character-data form of the text of the field of `width`
// bytes at `field` to `out` and returns the end of what it wrote; `out` needs
// room for kXmlEscapeGrowth * width + kTextScanSlack bytes.
//
// The ampersand, both angle brackets, the double quote and the apostrophe
// become "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" (an ampersand that
// already starts an entity is escaped again). The control bytes that XML 1.0
// forbids anywhere in a document (0x01-0x08, 0x0B, 0x0C, 0x0E-0x1F; a
// character reference such as "&#1;" is not allowed for them either) become a
// blank, so that one odd byte in a shop text cannot make the whole export
// unparsable. Tab, line feed, carriage return and every byte from 128 to 255
// pass unchanged: the file declares Windows-1252, the shop program's encoding.
char* EscapeXmlFieldText(const unsigned char* field, std::size_t width, char* out);

// The same texts without wide loads: they read no byte past the text's end
// and write none past what they return. The versions above use them where
// SSE2 is missing.
namespace portable {
char* CopyFieldText(const unsigned char* field, std::size_t width, char* out);
char* EscapeXmlFieldText(const unsigned char* field, std::size_t width, char* out);
}  // namespace portable

}  // namespace ravelin
