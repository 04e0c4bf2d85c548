#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/export/xml_escape.h"

namespace ravelin {
namespace {

std::string Escape(std::string_view text) {
  std::string out(kXmlEscapeGrowth * text.size(), '\0');
  out.resize(static_cast<std::size_t>(EscapeXmlText(text, out.data()) - out.data()));
  return out;
}

TEST(XmlEscapeTest, Cases) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"", ""},
      {"plain text 123", "plain text 123"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"&amp;", "&amp;amp;"},  // escaped again
      {"\t\r\n", "\t\r\n"},
      {std::string_view("\x01\x08\x0B\x0C\x0E\x1F|", 7), "      |"},  // forbidden in XML 1.0
      {"\x7F\x80\xA3\xE9\xFF", "\x7F\x80\xA3\xE9\xFF"},               // Windows-1252 bytes pass
  };
  for (const auto& c : cases) EXPECT_EQ(Escape(c.in), c.out) << c.in;
}

// Every character that needs work, at every position of a text longer than
// the blocks the escaper tests at once, among bytes that pass unchanged.
TEST(XmlEscapeTest, SpecialCharactersAtEveryPosition) {
  const struct {
    char in;
    std::string_view out;
  } specials[] = {{'&', "&amp;"},   {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"},
                  {'\'', "&apos;"}, {'\x01', " "}, {'\x1F', " "}, {'\t', "\t"}};
  const std::string plain = "ab\xE9\x80 cd\xFF~efgh12345";
  for (const auto& sp : specials) {
    for (std::size_t pos = 0; pos < plain.size(); ++pos) {
      std::string in = plain;
      in[pos] = sp.in;
      const std::string expected = plain.substr(0, pos) + std::string(sp.out) + plain.substr(pos + 1);
      EXPECT_EQ(Escape(in), expected) << "character " << int(sp.in) << " at " << pos;
    }
  }
}

TEST(XmlEscapeTest, WorstCaseGrowthFitsTheStatedRoom) {
  const std::string quotes(907, '"');
  std::string expected;
  for (int i = 0; i < 907; ++i) expected += "&quot;";
  EXPECT_EQ(Escape(quotes), expected);
  EXPECT_EQ(expected.size(), kXmlEscapeGrowth * quotes.size());
}

}  // namespace
}  // namespace ravelin
