#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/export/inventory_record.h"
#include "core/export/record_reader.h"
#include "core/platform/file.h"
#if !defined(_WIN32)
#include "support/file_size_limit.h"
#endif
#include "support/record_builder.h"
#include "support/temp_dir.h"

namespace ravelin {
namespace {

using testing::ReadFile;
using testing::RecordBuilder;
using testing::TempDir;
using testing::WriteFile;

std::string Price(double v) {
  char buf[kMaxPriceText];
  return std::string(buf, FormatPrice(buf, v));
}

TEST(PriceText, TwoStepRounding) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {2.5, "2.50"},
      {-3, "-3.00"},
      {0.125, "0.13"},  // exact half: up
      {1.115, "1.12"},  // stored just below; 17 digits give 1.1150000000000000
      {2.675, "2.67"},  // stored 2.67499999999999982: stays below half
      {0.0, "0.00"},
      {-0.125, "-0.13"},  // away from zero
      {0.005, "0.01"},
      {0.004999, "0.00"},
      {9.995, "9.99"},     // stored 9.9949999999999992: below half
      {99.999, "100.00"},  // carry into a new digit
      {1234567.891, "1234567.89"},
      {12345678901234567890.0, "12345678901234567000.00"},  // digits past the 17th are zeros
      {0.015, "0.01"},  // stored 0.0149999999999999994: 17 digits keep it below half
      {1e-300, "0.00"},
      // An exact tie at the 18th digit: 100 + 2^-15 = 100.000030517578125 has
      // 18 significant digits; half up gives ...813, half to even ...812.
      {100.000030517578125, "100.00"},
      {10.0000152587890625, "10.00"},
      {0.125 + 0x1p-40, "0.13"},  // just above half
  };
  for (const auto& c : cases) EXPECT_EQ(Price(c.value), c.text) << c.value;
}

TEST(PriceText, HugeAndNonFiniteValuesComeOutWhole) {
  const std::string big = Price(1e300);
  EXPECT_EQ(big.size(), 301u + 3u);
  // 1e300 is stored as 1.0000000000000000525e300: 17 digits, then zeros.
  EXPECT_EQ(big.substr(0, 19), "1000000000000000100");
  EXPECT_EQ(big.substr(big.size() - 3), ".00");
  EXPECT_EQ(Price(-std::numeric_limits<double>::max()).size(), 1u + 309u + 3u);
  EXPECT_EQ(Price(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(Price(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(Price(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(RecordValues, DecodesEveryKindAtItsOffset) {
  RecordBuilder b;
  b.Number((std::int64_t{1} << 32)).Text("description", "Widget").Text("website", std::string(907, 'w'));
  b.Int("quantity", -42).Int("display_category", 7).Price("retail_price", 19.99);
  const auto* rec = reinterpret_cast<const unsigned char*>(b.bytes().data());
  char buf[kMaxPriceText];
  EXPECT_EQ(std::string(buf, FormatNumberValue(buf, rec, kExportValues[0])), "4294967296");
  EXPECT_EQ(std::string(buf, FormatNumberValue(buf, rec, RecordBuilder::Find("quantity"))), "-42");
  EXPECT_EQ(std::string(buf, FormatNumberValue(buf, rec, RecordBuilder::Find("display_category"))), "7");
  EXPECT_EQ(std::string(buf, FormatNumberValue(buf, rec, RecordBuilder::Find("retail_price"))), "19.99");
  EXPECT_EQ(RecordText(rec, kExportValues[1]), "Widget");
  EXPECT_EQ(RecordText(rec, RecordBuilder::Find("website")).size(), 907u);
  EXPECT_EQ(RecordText(rec, RecordBuilder::Find("notes")), "");
}

TEST(RecordValues, TextWithoutZeroByteEndsAtItsRoom) {
  RecordBuilder b;
  b.Number(1).Text("sku1", std::string(40, 'k')).Text("sku2", "next");
  const auto* rec = reinterpret_cast<const unsigned char*>(b.bytes().data());
  EXPECT_EQ(RecordText(rec, RecordBuilder::Find("sku1")), std::string(40, 'k'));
}

TEST(RecordValues, LiveRuleOnSigned64BitNumber) {
  const struct {
    std::int64_t number;
    bool live;
  } cases[] = {{0, false},
               {-1, false},
               {1, true},
               {std::int64_t{1} << 32, true},
               {std::numeric_limits<std::int64_t>::min(), false}};
  for (const auto& c : cases) {
    RecordBuilder b;
    b.Number(c.number);
    EXPECT_EQ(IsLiveRecord(reinterpret_cast<const unsigned char*>(b.bytes().data())), c.live) << c.number;
  }
}

TEST(RecordValues, SelectionFollowsEachValuesOwnFlag) {
  SettingsBlock s{};
  s.ExcludeFlags[18] = 2;  // notes
  s.ExcludeFlags[6] = 1;   // retail_price: any non-zero value leaves it out
  EXPECT_TRUE(IsSelected(RecordBuilder::Find("number"), s));
  EXPECT_TRUE(IsSelected(RecordBuilder::Find("description"), s));
  EXPECT_FALSE(IsSelected(RecordBuilder::Find("notes"), s));
  EXPECT_TRUE(IsSelected(RecordBuilder::Find("location"), s));
  EXPECT_FALSE(IsSelected(RecordBuilder::Find("retail_price"), s));
  // Export order follows TagNames 1..23.
  for (int i = 0; i < kExportValueCount; ++i)
    EXPECT_EQ(kExportValues[static_cast<std::size_t>(i)].tag_index, i + 1);
}

// The records of one read, and the same bytes, the partial tail included,
// in the copy beside it.
TEST(RecordReaderTest, StreamsWholeRecordsAndCopiesEveryByte) {
  TempDir dir;
  std::string file;
  const int n = 1200;  // more than two buffers' worth
  for (int i = 0; i < n; ++i) file += RecordBuilder().Number(i + 1).bytes();
  file += std::string(100, 'x');  // a trailing partial record
  WriteFile(dir / "inv.dat", file);

  for (const bool with_copy : {false, true}) {
    const platform::File input = platform::OpenRegularFileForReading(dir / "inv.dat");
    ASSERT_TRUE(input.is_open());
    std::filesystem::remove(dir / "copy.dat");
    platform::File copy = platform::CreateNewFile(dir / "copy.dat", platform::FileAccess::kOwnerOnly);
    RecordReader reader(input, with_copy ? &copy : nullptr);
    int count = 0;
    while (const unsigned char* rec = reader.Next()) {
      ++count;
      EXPECT_EQ(RecordInt64(rec, 0), count);
    }
    EXPECT_EQ(count, n);
    EXPECT_TRUE(reader.Finish());
    EXPECT_EQ(reader.bytes_read(), file.size());
    copy.Close();
    EXPECT_TRUE(ReadFile(dir / "copy.dat") == (with_copy ? file : std::string())) << with_copy;
  }

  WriteFile(dir / "empty.dat", "");
  const platform::File empty = platform::OpenRegularFileForReading(dir / "empty.dat");
  RecordReader reader(empty);
  EXPECT_EQ(reader.Next(), nullptr);
  EXPECT_TRUE(reader.Finish());
}

// Finish() reads the rest into the copy when the records were not all taken,
// and reports a copy that could not be written whole.
TEST(RecordReaderTest, FinishCompletesTheCopyAndReportsItsFailure) {
  TempDir dir;
  const std::string file(3 * RecordReader::kBlockBytes + 17, 'r');
  WriteFile(dir / "inv.dat", file);
  const platform::File input = platform::OpenRegularFileForReading(dir / "inv.dat");
  platform::File copy = platform::CreateNewFile(dir / "copy.dat", platform::FileAccess::kOwnerOnly);
  {
    RecordReader reader(input, &copy);
    ASSERT_NE(reader.Next(), nullptr);
    EXPECT_TRUE(reader.Finish());
  }
  copy.Close();
  EXPECT_TRUE(ReadFile(dir / "copy.dat") == file);

#if !defined(_WIN32)  // a file size limit stands in for a full disk on POSIX only
  const platform::File again = platform::OpenRegularFileForReading(dir / "inv.dat");
  platform::File cut = platform::CreateNewFile(dir / "cut.dat", platform::FileAccess::kOwnerOnly);
  testing::FileSizeLimit limit(RecordReader::kBlockBytes + 5);
  RecordReader reader(again, &cut);
  EXPECT_FALSE(reader.Finish());
#endif
}

}  // namespace
}  // namespace ravelin
