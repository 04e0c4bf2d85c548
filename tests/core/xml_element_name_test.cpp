// Which element names the export may carry.
#include <gtest/gtest.h>

#include <string>

#include "core/settings/xml_element_name.h"

namespace ravelin {
namespace {

struct NameCase {
  std::u16string name;
  XmlNameProblem problem;
};

class XmlElementNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(XmlElementNameTest, ChecksName) {
  EXPECT_EQ(CheckXmlElementName(GetParam().name), GetParam().problem);
}

using P = XmlNameProblem;
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlElementNameTest,
    ::testing::Values(
        // Valid names.
        NameCase{u"item", P::kNone}, NameCase{u"retail_price", P::kNone}, NameCase{u"_x", P::kNone},
        NameCase{u"a-b.c9", P::kNone}, NameCase{u"Z", P::kNone},
        NameCase{u"xmlname", P::kNone},  // reserved prefix, yet well-formed
        NameCase{u"\u00c4nderung", P::kNone}, NameCase{u"fa\u00e7ade\u00ff", P::kNone},
        NameCase{u"a\u00b7b", P::kNone},                            // middle dot: not first, but inside
        NameCase{u"\u0152uvre\u0161\u017e\u0178\u0192", P::kNone},  // Windows-1252 letters
        // Empty and colon.
        NameCase{u"", P::kEmpty}, NameCase{u"a:b", P::kColon}, NameCase{u":a", P::kColon},
        // Bad first characters.
        NameCase{u"1a", P::kBadFirstCharacter}, NameCase{u"-a", P::kBadFirstCharacter},
        NameCase{u".a", P::kBadFirstCharacter}, NameCase{u" a", P::kBadFirstCharacter},
        NameCase{u"\u00b7a", P::kBadFirstCharacter}, NameCase{u"\u20acuro", P::kBadFirstCharacter},
        // Bad characters further on.
        NameCase{u"a b", P::kBadCharacter}, NameCase{u"a&b", P::kBadCharacter},
        NameCase{u"a<b", P::kBadCharacter}, NameCase{u"a\"b", P::kBadCharacter},
        NameCase{u"a'b", P::kBadCharacter}, NameCase{u"a/b", P::kBadCharacter},
        NameCase{u"a?b", P::kBadCharacter}, NameCase{u"a\tb", P::kBadCharacter},
        NameCase{std::u16string(u"a\0b", 3), P::kBadCharacter},
        NameCase{u"a\u00d7b", P::kBadCharacter},  // multiplication sign
        NameCase{u"a\u00aab", P::kBadCharacter},  // feminine ordinal: not a name letter
        NameCase{u"a\u2013b", P::kBadCharacter},  // en dash (in Windows-1252)
        // Allowed by the newer name rules only.
        NameCase{u"price\u20ac", P::kBadCharacter}, NameCase{u"brand\u2122", P::kBadCharacter},
        NameCase{u"a\u02c6", P::kBadCharacter}, NameCase{u"a\u02dc", P::kBadCharacter},
        // Name characters with no Windows-1252 byte.
        NameCase{u"\u0434\u043e\u043c", P::kNotWindows1252}, NameCase{u"a\u0100", P::kNotWindows1252},
        NameCase{u"\u540d\u524d", P::kNotWindows1252}, NameCase{u"a\U0001F600", P::kNotWindows1252},
        NameCase{std::u16string(1, char16_t{0xD800}), P::kNotWindows1252}));

}  // namespace
}  // namespace ravelin
