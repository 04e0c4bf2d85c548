// What both writers do with the export file, the upload file name and the
// selection flags.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/utf.h"
#include "core/platform/file_replacement.h"
#include "export_test_support.h"
#if !defined(_WIN32)
#include "support/file_size_limit.h"
#endif

namespace ravelin::testing {
namespace {

struct Writer {
  const char* label;
  ExportFunction run;
  const char16_t* default_name;
  const char* default_file;
  const char* head;  // how its output starts
};

const Writer kWriters[] = {
    {"xml", ExportXml, u"inventor.xml", "inventor.xml", "<?xml version=\"1.0\""},
    {"csv", ExportCsv, u"inventor.csv", "inventor.csv", "1,"},
};

class ExportFileTest : public ::testing::TestWithParam<Writer> {};

[[maybe_unused]] std::vector<std::string> FolderContent(const ExportFolder& f) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void WriteOneItem(ExportFolder& f) {
  f.WriteWorkingCopy({RecordBuilder().Number(1).Text("description", "Mug")});
}

TEST_P(ExportFileTest, EmptyFileNameGetsTheDefaultStoredInTheSettings) {
  ExportFolder f;
  WriteOneItem(f);
  ASSERT_TRUE(GetParam().run(f.settings, f.paths, f.log));
  EXPECT_EQ(SlotText(f.settings.UploadFileName), GetParam().default_name);
  EXPECT_TRUE(f.Output(GetParam().default_file).starts_with(GetParam().head));
}

// The name decides only the file's name, never the format.
TEST_P(ExportFileTest, FileNameDoesNotChooseTheFormat) {
  ExportFolder f;
  WriteOneItem(f);
  for (const char16_t* name : {u"stock.xml", u"stock.csv"}) {
    f.SetFileName(name);
    ASSERT_TRUE(GetParam().run(f.settings, f.paths, f.log));
  }
  EXPECT_TRUE(f.Output("stock.xml").starts_with(GetParam().head));
  EXPECT_TRUE(f.Output("stock.csv").starts_with(GetParam().head));
}

// POSIX file modes and file size limits.
#if !defined(_WIN32)
TEST_P(ExportFileTest, ReplacesThePreviousFileWithOneReadableByAll) {
  ExportFolder f;
  WriteOneItem(f);
  WriteFile(f.dir / GetParam().default_file, std::string(100000, 'o'));
  const mode_t saved_umask = ::umask(022);
  ASSERT_TRUE(GetParam().run(f.settings, f.paths, f.log));
  ::umask(saved_umask);
  const std::string out = f.Output(GetParam().default_file);
  EXPECT_TRUE(out.starts_with(GetParam().head));
  EXPECT_LT(out.size(), 1000u);
  struct stat st {};
  ASSERT_EQ(::stat((f.dir / GetParam().default_file).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // The previous file was swapped out under the hidden temporary name and
  // waits there for the next pass's sweep, which leaves only the export.
  const std::vector<std::string> names = FolderContent(f);
  ASSERT_EQ(names.size(), 3u);
  EXPECT_TRUE(names[0].starts_with("." + std::string(GetParam().default_file) + ".")) << names[0];
  EXPECT_EQ(f.Output(names[0]), std::string(100000, 'o'));
  platform::RemoveStaleTemporaryFiles(f.dir.str());
  EXPECT_EQ(FolderContent(f), (std::vector<std::string>{GetParam().default_file, "inventoryrv.dat"}));
}
#endif

TEST_P(ExportFileTest, ExportFileThatCannotBeCreatedIsReported) {
  ExportFolder f;
  WriteOneItem(f);
  f.paths.DataFolder = f.dir / "gone";  // the data folder vanished
  EXPECT_FALSE(GetParam().run(f.settings, f.paths, f.log));
  EXPECT_TRUE(f.LoggedOnly(u"Unable to produce upload file"));
  // The default name was stored before the file was tried and stays stored.
  EXPECT_EQ(SlotText(f.settings.UploadFileName), GetParam().default_name);
}

// An upload file name that names the shop's inventory file, the working copy
// or the settings file never replaces it.
TEST_P(ExportFileTest, NeverWritesOverTheProgramsOwnFiles) {
  for (const char16_t* name : {u"inventory.dat", u"./inventoryrv.dat",
                               u"../"
                               u"%s/rv.cfg"}) {
    ExportFolder f;
    WriteOneItem(f);
    WriteFile(f.paths.InventoryPath, "shop data");
    WriteFile(f.paths.SettingsPath, "settings");
    std::u16string file_name = name;
    if (const auto at = file_name.find(u"%s"); at != std::u16string::npos)
      file_name.replace(at, 2, Utf8ToUtf16(f.dir.path().filename().string()));
    f.SetFileName(file_name);
    const std::string working_copy = f.Output("inventoryrv.dat");
    EXPECT_FALSE(GetParam().run(f.settings, f.paths, f.log)) << Utf16ToUtf8(file_name);
    EXPECT_TRUE(f.LoggedOnly(u"Unable to produce upload file"));
    EXPECT_EQ(f.Output("inventory.dat"), "shop data");
    EXPECT_EQ(f.Output("rv.cfg"), "settings");
    EXPECT_EQ(f.Output("inventoryrv.dat"), working_copy);
  }
}

// POSIX file modes and file size limits.
#if !defined(_WIN32)
// A write that fails half-way (a full disk) is reported, and the previous
// export file stays as it was: no half-written file is ever left for the
// upload or the web server.
TEST_P(ExportFileTest, FailedWriteKeepsThePreviousFile) {
  ExportFolder f;
  std::string bytes;
  for (int i = 1; i <= 200; ++i)
    bytes += RecordBuilder().Number(i).Text("website", std::string(900, 'w')).bytes();
  WriteFile(f.paths.WorkingCopyPath, bytes);
  const std::string previous = "previous export";
  WriteFile(f.dir / GetParam().default_file, previous);
  bool ok;
  {
    FileSizeLimit limit(64 * 1024);
    ok = GetParam().run(f.settings, f.paths, f.log);
  }
  EXPECT_FALSE(ok);
  EXPECT_TRUE(f.LoggedOnly(u"Unable to produce upload file"));
  EXPECT_EQ(f.Output(GetParam().default_file), previous);
  EXPECT_EQ(FolderContent(f), (std::vector<std::string>{GetParam().default_file, "inventoryrv.dat"}));
}
#endif

// Each exclusion flag selects its own value: the flag order differs from the
// export order (notes is flag 18 but the last value).
TEST_P(ExportFileTest, EachFlagSelectsItsOwnValue) {
  const struct {
    const char* name;
    const char* text;
  } by_flag[kExportFieldCount] = {
      {"sku1", "s1"},
      {"sku2", "s2"},
      {"sku3", "s3"},
      {"sku4", "s4"},
      {"cost_price", "1.00"},
      {"trade_price", "2.00"},
      {"retail_price", "3.00"},
      {"quantity", "4"},
      {"reorder_quantity", "5"},
      {"tax", "6"},
      {"display_category", "7"},
      {"category", "cat"},
      {"format", "fmt"},
      {"date_added", "da"},
      {"last_used", "lu"},
      {"order_code", "oc"},
      {"minimum_order", "8"},
      {"total_sold", "9"},
      {"notes", "no"},
      {"location", "lo"},
      {"website", "we"},
  };
  RecordBuilder rec;
  rec.Number(77).Text("description", "d");
  for (const char* field : {"sku1", "sku2", "sku3", "sku4", "category", "format", "date_added", "last_used",
                            "order_code", "notes", "location", "website"}) {
    for (const auto& c : by_flag)
      if (std::string_view(c.name) == field) rec.Text(field, c.text);
  }
  rec.Price("cost_price", 1).Price("trade_price", 2).Price("retail_price", 3);
  rec.Int("quantity", 4).Int("reorder_quantity", 5).Int("tax", 6).Int("display_category", 7);
  rec.Int("minimum_order", 8).Int("total_sold", 9);

  for (int flag = 0; flag < kExportFieldCount; ++flag) {
    ExportFolder f;
    f.WriteWorkingCopy({rec});
    f.ExcludeAll();
    f.settings.ExcludeFlags[flag] = kFieldExported;
    ASSERT_TRUE(GetParam().run(f.settings, f.paths, f.log));
    const std::string name = by_flag[flag].name;
    const std::string text = by_flag[flag].text;
    const std::string expected =
        std::string(GetParam().label) == "csv"
            ? "77,d," + text + "\r\n"
            : CrLf({"<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>", "<document>", "<item>",
                    "<number>77</number>", "<description>d</description>",
                    "<" + name + ">" + text + "</" + name + ">", "</item>", "</document>"});
    EXPECT_EQ(f.Output(GetParam().default_file), expected) << "flag " << flag;
  }
}

INSTANTIATE_TEST_SUITE_P(BothWriters, ExportFileTest, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace ravelin::testing
