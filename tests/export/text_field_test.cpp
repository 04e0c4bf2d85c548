// The one-pass scans of a record's text fields: the XML escape and the CSV
// copy, in the wide form the writers use and in the portable one, which must
// give the same bytes.
#include "core/export/text_field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace ravelin {
namespace {

using Scan = char* (*)(const unsigned char*, std::size_t, char*);

// Runs `scan` over `field` held in an allocation of exactly its width plus
// `read_slack`, the slack filled with bytes that would stop or be escaped,
// into an output of exactly the room the scan may use: AddressSanitizer
// reports any byte touched beyond.
std::string Run(Scan scan, std::string_view field, std::size_t growth, std::size_t slack) {
  const auto in = std::make_unique<unsigned char[]>(field.size() + slack);
  for (std::size_t i = 0; i < field.size() + slack; ++i)
    in[i] = i < field.size() ? static_cast<unsigned char>(field[i]) : '&';
  const std::size_t room = growth * field.size() + slack;
  const auto out = std::make_unique<char[]>(room == 0 ? 1 : room);
  return std::string(out.get(),
                     static_cast<std::size_t>(scan(in.get(), field.size(), out.get()) - out.get()));
}

// The XML form of `field`, checked to be the same from both scans.
std::string Escape(std::string_view field) {
  const std::string fast = Run(EscapeXmlFieldText, field, kXmlEscapeGrowth, kTextScanSlack);
  EXPECT_EQ(fast, Run(portable::EscapeXmlFieldText, field, kXmlEscapeGrowth, 0)) << field;
  return fast;
}

std::string Copy(std::string_view field) {
  const std::string fast = Run(CopyFieldText, field, 1, kTextScanSlack);
  EXPECT_EQ(fast, Run(portable::CopyFieldText, field, 1, 0)) << field;
  return fast;
}

TEST(TextFieldTest, Cases) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view in;
    std::string_view xml;
    std::string_view csv;
  } cases[] = {
      {"", "", ""},
      {"plain text 123", "plain text 123", "plain text 123"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&b<c>d\"e'f"},
      {"&amp;", "&amp;amp;", "&amp;"},  // escaped again
      {"\t\r\n", "\t\r\n", "\t\r\n"},
      {"\x01\x08\x0B\x0C\x0E\x1F|", "      |", "\x01\x08\x0B\x0C\x0E\x1F|"},     // forbidden in XML 1.0
      {"\x7F\x80\xA3\xE9\xFF", "\x7F\x80\xA3\xE9\xFF", "\x7F\x80\xA3\xE9\xFF"},  // Windows-1252 bytes pass
      {"Mug\0<garbage>"sv, "Mug", "Mug"},                                        // the text ends at its zero
      {"\0Mug"sv, "", ""},
      {"exactly sixteen!", "exactly sixteen!", "exactly sixteen!"},  // no zero: the width ends it
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Escape(c.in), c.xml) << c.in;
    EXPECT_EQ(Copy(c.in), c.csv) << c.in;
  }
}

// Every byte that needs work, at every position of a field longer than the
// blocks the scans take at once, among bytes that pass unchanged; and a zero
// byte at every offset from 0 to 31, which ends the text there.
TEST(TextFieldTest, EveryStopAtEveryPosition) {
  const struct {
    char in;
    std::string_view out;
  } specials[] = {{'&', "&amp;"},   {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"},
                  {'\'', "&apos;"}, {'\x01', " "}, {'\x1F', " "}, {'\t', "\t"}};
  const std::string plain = "ab\xE9\x80 cd\xFF~efgh12345ijklmnop\xA0qrstuvwxyz0123";
  for (const auto& sp : specials) {
    for (std::size_t pos = 0; pos < plain.size(); ++pos) {
      std::string in = plain;
      in[pos] = sp.in;
      const std::string expected = plain.substr(0, pos) + std::string(sp.out) + plain.substr(pos + 1);
      EXPECT_EQ(Escape(in), expected) << "character " << int(sp.in) << " at " << pos;
    }
  }
  for (std::size_t pos = 0; pos < 32; ++pos) {
    std::string in = plain;
    in[pos] = '\0';
    in[(pos + 5) % plain.size()] = '&';  // a byte to escape after the end stays out
    const std::string head = in.substr(0, pos);
    std::string escaped;
    for (const char c : head) escaped += c == '&' ? "&amp;" : std::string(1, c);
    EXPECT_EQ(Escape(in), escaped) << "zero at " << pos;
    EXPECT_EQ(Copy(in), head) << "zero at " << pos;
  }
}

// Fields of every width up to a few blocks end where their width ends, with
// nothing past them in the allocation but the slack.
TEST(TextFieldTest, FieldsEndingAtTheEndOfTheirRoom) {
  const std::string text = "Tea & Biscuits, \"Caf\xE9\" <42> & more; the shop's own words, nothing odd.";
  for (std::size_t width = 0; width <= text.size(); ++width) {
    const std::string in = text.substr(0, width);
    std::string escaped;
    for (const char c : in) {
      switch (c) {
        case '&':
          escaped += "&amp;";
          break;
        case '<':
          escaped += "&lt;";
          break;
        case '>':
          escaped += "&gt;";
          break;
        case '"':
          escaped += "&quot;";
          break;
        case '\'':
          escaped += "&apos;";
          break;
        default:
          escaped += c;
      }
    }
    EXPECT_EQ(Escape(in), escaped) << width;
    EXPECT_EQ(Copy(in), in) << width;
  }
}

TEST(TextFieldTest, WorstCaseGrowthFitsTheStatedRoom) {
  const std::string quotes(907, '"');
  std::string expected;
  for (int i = 0; i < 907; ++i) expected += "&quot;";
  EXPECT_EQ(Escape(quotes), expected);
  EXPECT_EQ(expected.size(), kXmlEscapeGrowth * quotes.size());
}

}  // namespace
}  // namespace ravelin
