/*
 * Checks a tag name the user gives before it becomes an XML element name in the upload file.
 * CheckXmlElementName walks the name one UTF-16 unit at a time and returns the first problem it
 * meets: a character Windows-1252 cannot encode, a colon, or one outside the XML 1.0 name rules.
 * XmlNameProblemText turns that result into the message shown to the user.
 */
#include "core/settings/xml_element_name.h"

#include "core/common/windows1252.h"

namespace ravelin {
namespace {

// XML 1.0 (fifth edition) NameStartChar, for one BMP unit.
bool IsNameStartChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

// XML 1.0 (fifth edition) NameChar, for one BMP unit.
bool IsNameChar(char16_t c) {
  return IsNameStartChar(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The Windows-1252 characters the fifth edition allows in names but the
// earlier editions (still followed by some browsers' parsers) do not.
bool IsNewerRulesOnly(char16_t c) { return c == 0x02C6 || c == 0x02DC || c == 0x20AC || c == 0x2122; }

}  // namespace

XmlNameProblem CheckXmlElementName(std::u16string_view name) {
  if (name.empty()) return XmlNameProblem::kEmpty;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    unsigned char byte = 0;
    // Encoding is checked first. For example, U+4E00 passes IsNameStartChar but has no
    // Windows-1252 byte, so it gives kNotWindows1252 rather than a character problem.
    if (!Windows1252FromUnicode(c, byte)) return XmlNameProblem::kNotWindows1252;
    if (c == u':') return XmlNameProblem::kColon;
    // Characters that only the fifth edition accepts are refused even where the range tests pass,
    // so the name also parses under the earlier editions' rules.
    const bool allowed = (i == 0 ? IsNameStartChar(c) : IsNameChar(c)) && !IsNewerRulesOnly(c);
    if (!allowed) return i == 0 ? XmlNameProblem::kBadFirstCharacter : XmlNameProblem::kBadCharacter;
  }
  return XmlNameProblem::kNone;
}

std::u16string_view XmlNameProblemText(XmlNameProblem problem) {
  switch (problem) {
    case XmlNameProblem::kEmpty:
      return u"The name is empty.";
    case XmlNameProblem::kColon:
      return u"A name may not hold a colon.";
    case XmlNameProblem::kNotWindows1252:
      return u"The name holds a character the upload file cannot store.";
    case XmlNameProblem::kBadFirstCharacter:
      return u"A name must start with a letter or an underscore.";
    case XmlNameProblem::kBadCharacter:
    case XmlNameProblem::kNone:
      break;
  }
  // kBadCharacter and kNone both fall through to this message.
  return u"A name may hold only letters, digits, underscores, hyphens and full stops (no blanks).";
}

}  // namespace ravelin
