#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export_test_support.h"

namespace ravelin::testing {
namespace {

TEST(CsvWriterTest, NoLiveRecordGivesAnEmptyFile) {
  ExportFolder f;
  f.WriteWorkingCopy({RecordBuilder().Number(0), RecordBuilder().Number(-1).Text("description", "gone")});
  ASSERT_TRUE(ExportCsv(f.settings, f.paths, f.log));
  EXPECT_TRUE(std::filesystem::exists(f.dir / "inventor.csv"));
  EXPECT_EQ(f.Output("inventor.csv"), "");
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

}  // namespace
}  // namespace ravelin::testing
