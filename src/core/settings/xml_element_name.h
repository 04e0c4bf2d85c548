#pragma once
// The check of an XML element name as the export writes it: the names the
// user gives the export's elements must keep the export file readable.
#include <string_view>

namespace ravelin {

enum class XmlNameProblem {
  kNone,  // a valid name
  kEmpty,
  kColon,              // breaks namespace-aware readers (a browser's DOMParser)
  kNotWindows1252,     // the export would write '?' for it
  kBadFirstCharacter,  // e.g. a digit, '-' or '.' at the start
  kBadCharacter,       // e.g. a blank, '&', '<', a quote, a control character
};

// Checks `name` (UTF-16) as an element name of the export: an XML 1.0 Name
// without a colon, every character of which has a Windows-1252 byte. Of the
// characters beyond ASCII only those count that both the current and the
// earlier XML 1.0 name rules accept (so not the euro sign, the trade mark sign,
// U+02C6 and U+02DC), since browsers differ in which rules they follow.
// Returns the first problem found, reading from the start.
XmlNameProblem CheckXmlElementName(std::u16string_view name);

// One sentence that tells the user what is wrong with a name, for the
// message of the tag names dialog.
std::u16string_view XmlNameProblemText(XmlNameProblem problem);

}  // namespace ravelin
