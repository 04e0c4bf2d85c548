#include <gtest/gtest.h>

#include <string>

#include "export_test_support.h"

namespace ravelin::testing {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>";

TEST(XmlWriterTest, AllValuesMatchTheGoldenFile) {
  ExportFolder f;
  WriteSampleInventory(f);
  ASSERT_TRUE(ExportXml(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.xml"), ReadFile(RAVELIN_EXPORT_GOLDEN_DIR "/all_fields.xml"));
  EXPECT_EQ(f.log.LineCount(), 0);
}

TEST(XmlWriterTest, NoLiveRecordGivesTheBareDocument) {
  const std::string bare = CrLf({kDeclaration, "<document>", "</document>"});
  ASSERT_EQ(bare.size(), 70u);
  for (int with_dead_records = 0; with_dead_records < 2; ++with_dead_records) {
    ExportFolder f;
    if (with_dead_records)
      f.WriteWorkingCopy({RecordBuilder().Number(0).Text("description", "x"), RecordBuilder().Number(-1)},
                         "partial");
    else
      f.WriteWorkingCopy({});
    ASSERT_TRUE(ExportXml(f.settings, f.paths, f.log));
    EXPECT_EQ(f.Output("inventor.xml"), bare);
  }
}

TEST(XmlWriterTest, EveryOptionalValueOffLeavesNumberAndDescription) {
  ExportFolder f;
  WriteSampleInventory(f);
  f.ExcludeAll();
  ASSERT_TRUE(ExportXml(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.xml"),
            CrLf({kDeclaration, "<document>", "<item>", "<number>1042</number>",
                  "<description>Tea &amp; &quot;Biscuits&quot; &lt;Caf\xE9&apos;s&gt;</description>",
                  "</item>", "<item>", "<number>4294967296</number>", "<description></description>",
                  "</item>", "</document>"}));
}

TEST(XmlWriterTest, CustomEmptyAndNonAsciiElementNames) {
  ExportFolder f;
  f.WriteWorkingCopy({RecordBuilder().Number(5).Text("description", "Mug").Text("sku1", "X"),
                      RecordBuilder().Number(6).Text("description", "Jug")});
  f.ExcludeAll();
  f.settings.ExcludeFlags[0] = kFieldExported;  // sku1
  SetSlotText(f.settings.TagNames[0], u"article");
  SetSlotText(f.settings.TagNames[1], u"nr");
  SetSlotText(f.settings.TagNames[2], u"");
  // Windows-1252 holds the euro sign (0x80); a CJK character becomes '?'.
  SetSlotText(f.settings.TagNames[3], u"\u540D\u20AC");
  ASSERT_TRUE(ExportXml(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.xml"), CrLf({kDeclaration, "<document>", "<article>", "<nr>5</nr>", "<>Mug</>",
                                            "<?\x80>X</?\x80>", "</article>", "<article>", "<nr>6</nr>",
                                            "<>Jug</>", "<?\x80></?\x80>", "</article>", "</document>"}));
}

TEST(XmlWriterTest, DatesAreEscapedLikeEveryOtherText) {
  ExportFolder f;
  f.WriteWorkingCopy({RecordBuilder()
                          .Number(1)
                          .Text("description", "d")
                          .Text("date_added", "1/2/2020 & 3/4")
                          .Text("last_used", "<today>")});
  f.ExcludeAll();
  f.settings.ExcludeFlags[13] = kFieldExported;  // date_added
  f.settings.ExcludeFlags[14] = kFieldExported;  // last_used
  ASSERT_TRUE(ExportXml(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.xml"),
            CrLf({kDeclaration, "<document>", "<item>", "<number>1</number>", "<description>d</description>",
                  "<date_added>1/2/2020 &amp; 3/4</date_added>", "<last_used>&lt;today&gt;</last_used>",
                  "</item>", "</document>"}));
}

// Texts at the full length their width allows, made only of characters that
// grow six-fold, and a price of 1e300 come out whole.
TEST(XmlWriterTest, LongValuesAreWrittenWhole) {
  ExportFolder f;
  f.WriteWorkingCopy({RecordBuilder()
                          .Number(1)
                          .Text("description", std::string(81, '\''))
                          .Text("location", std::string(199, '"'))
                          .Text("website", std::string(907, '&'))
                          .Price("cost_price", 1e300)});
  f.ExcludeAll();
  for (int flag : {4, 19, 20}) f.settings.ExcludeFlags[flag] = kFieldExported;
  ASSERT_TRUE(ExportXml(f.settings, f.paths, f.log));
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  EXPECT_EQ(f.Output("inventor.xml"),
            CrLf({kDeclaration, "<document>", "<item>", "<number>1</number>",
                  "<description>" + repeat("&apos;", 81) + "</description>",
                  "<cost_price>10000000000000001" + std::string(284, '0') + ".00</cost_price>",
                  "<location>" + repeat("&quot;", 199) + "</location>",
                  "<website>" + repeat("&amp;", 907) + "</website>", "</item>", "</document>"}));
}

}  // namespace
}  // namespace ravelin::testing
