#include <gtest/gtest.h>

#include "core/common/windows1252.h"

namespace ravelin {
namespace {

TEST(Windows1252Test, SingleUnits) {
  const struct {
    char16_t unit;
    bool fits;
    unsigned char byte;
  } cases[] = {
      {u'A', true, 'A'},    {u'\0', true, 0},     {0x00E9, true, 0xE9}, {0x00A0, true, 0xA0},
      {0x20AC, true, 0x80}, {0x2019, true, 0x92}, {0x0178, true, 0x9F}, {0x017E, true, 0x9E},
      {0x0081, true, 0x81}, {0x0080, false, 0},   {0x009F, false, 0},   {0x0100, false, 0},
      {0x4E2D, false, 0},   {0xD83D, false, 0},   {0xFFFD, false, 0},
  };
  for (const auto& c : cases) {
    unsigned char byte = 0;
    EXPECT_EQ(Windows1252FromUnicode(c.unit, byte), c.fits) << std::hex << int(c.unit);
    if (c.fits) {
      EXPECT_EQ(byte, c.byte) << std::hex << int(c.unit);
    }
  }
}

TEST(Windows1252Test, TextsReplaceWhatDoesNotFitWithQuestionMarks) {
  // A surrogate pair is one character and so one '?'; a lone surrogate too.
  EXPECT_EQ(Windows1252FromUtf16(u"prix\u20AC_\u00E9t\u00E9"), "prix\x80_\xE9t\xE9");
  EXPECT_EQ(Windows1252FromUtf16(u"a\u4E2D\U0001F600b\xD800"), "a??b?");
  EXPECT_EQ(Windows1252FromUtf16(u""), "");
}

}  // namespace
}  // namespace ravelin
