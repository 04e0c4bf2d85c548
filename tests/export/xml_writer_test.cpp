#include <gtest/gtest.h>

#include <string>

#include "export_test_support.h"

namespace ravelin::testing {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>";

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

}  // namespace
}  // namespace ravelin::testing
