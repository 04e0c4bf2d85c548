#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export_test_support.h"

namespace ravelin::testing {
namespace {

TEST(CsvWriterTest, AllValuesMatchTheGoldenFile) {
  ExportFolder f;
  WriteSampleInventory(f);
  ASSERT_TRUE(ExportCsv(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.csv"), ReadFile(RAVELIN_EXPORT_GOLDEN_DIR "/all_fields.csv"));
  EXPECT_EQ(f.log.LineCount(), 0);
}

TEST(CsvWriterTest, NoLiveRecordGivesAnEmptyFile) {
  ExportFolder f;
  f.WriteWorkingCopy({RecordBuilder().Number(0), RecordBuilder().Number(-1).Text("description", "gone")});
  ASSERT_TRUE(ExportCsv(f.settings, f.paths, f.log));
  EXPECT_TRUE(std::filesystem::exists(f.dir / "inventor.csv"));
  EXPECT_EQ(f.Output("inventor.csv"), "");
}

TEST(CsvWriterTest, EveryOptionalValueOffLeavesNumberAndDescription) {
  ExportFolder f;
  WriteSampleInventory(f);
  f.ExcludeAll();
  ASSERT_TRUE(ExportCsv(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.csv"), "1042,Tea & \"Biscuits\" <Caf\xE9's>\r\n4294967296,\r\n");
}

TEST(CsvWriterTest, DeselectedSku2ShiftsTheLaterColumnsLeft) {
  ExportFolder f;
  f.WriteWorkingCopy({RecordBuilder()
                          .Number(1)
                          .Text("description", "d")
                          .Text("sku1", "A")
                          .Text("sku2", "B")
                          .Text("sku3", "C")});
  f.settings.ExcludeFlags[1] = kFieldLeftOut;
  ASSERT_TRUE(ExportCsv(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.csv"), "1,d,A,C,,0.00,0.00,0.00,0,0,0,0,,,,,,0,0,,,\r\n");
}

// No quoting: separators and line breaks inside texts go out as they are.
TEST(CsvWriterTest, TextsGoOutByteForByte) {
  ExportFolder f;
  f.WriteWorkingCopy(
      {RecordBuilder().Number(3).Text("description", "a,\"b\"\r\nc\x01\xFF").Text("notes", "end,")});
  f.ExcludeAll();
  f.settings.ExcludeFlags[18] = kFieldExported;  // notes
  ASSERT_TRUE(ExportCsv(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.csv"), "3,a,\"b\"\r\nc\x01\xFF,end,\r\n");
}

TEST(CsvWriterTest, LongValuesAreWrittenWhole) {
  ExportFolder f;
  const std::string website(907, 'w');
  const std::string location(199, 'l');
  f.WriteWorkingCopy({RecordBuilder()
                          .Number(1)
                          .Text("website", website)
                          .Text("location", location)
                          .Price("retail_price", -1e300)});
  f.ExcludeAll();
  for (int flag : {6, 19, 20}) f.settings.ExcludeFlags[flag] = kFieldExported;
  ASSERT_TRUE(ExportCsv(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output("inventor.csv"),
            "1,,-10000000000000001" + std::string(284, '0') + ".00," + location + "," + website + "\r\n");
}

}  // namespace
}  // namespace ravelin::testing
