#pragma once
// UTF-16 to Windows-1252, the 8-bit encoding the XML export declares.
#include <cstddef>
#include <string>
#include <string_view>

namespace ravelin {

// True, with the byte in `out`, when the UTF-16 unit has a Windows-1252 byte:
// U+0000..U+007F and U+00A0..U+00FF as themselves, the 27 characters that
// Windows-1252 places at 0x80..0x9F (euro sign, typographic quotes, dashes,
// ...), and the five C1 controls U+0081, U+008D, U+008F, U+0090, U+009D that
// the Windows code page table maps to their own byte. False for every other
// unit, surrogates included.
bool Windows1252FromUnicode(char16_t c, unsigned char& out);

// The Windows-1252 form of `text`, one byte per character. A character with
// no Windows-1252 byte becomes '?', as the system converter does with its
// default character; a surrogate pair stands for one character and so
// becomes one '?'. The result is never longer than `text`.
std::string Windows1252FromUtf16(std::u16string_view text);

}  // namespace ravelin
