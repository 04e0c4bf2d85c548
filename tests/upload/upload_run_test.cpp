// The upload pass: its log records, the working copy, and the hand-over of
// transfers to the uploader, with a real FTP server where one is needed.
#include "core/upload/upload_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/upload/ftp_transfer.h"
#include "support/data_folder.h"
#include "support/file_size_limit.h"
#include "support/ftp_server.h"
#include "support/log_lines.h"
#include "support/record_builder.h"

namespace ravelin {
namespace {

using testing::Concat;
using testing::Entries;
using testing::FtpServer;
using testing::Lines;
using testing::LogLines;
using testing::ReadFile;
using testing::RecordBuilder;
using testing::Stamp;
using testing::WriteFile;
using namespace std::chrono_literals;

std::string Inventory(std::initializer_list<std::pair<std::int64_t, const char*>> items) {
  std::string bytes;
  for (const auto& [number, description] : items)
    bytes +=
        RecordBuilder().Number(number).Text("description", description).Price("retail_price", 2.5).bytes();
  return bytes;
}

// A data folder with its settings, log and uploader.
struct Shop : testing::TempDataFolder {
  SessionLog log;
  Uploader uploader{log, TransferTimeouts{5s, 5s, 5s}};

  Shop() { testing::UseFixedTime(log); }
  void UseServer(const FtpServer& server) { SetFtpAccount(server.address(), u"shop", u"s3cret pass"); }
  bool Run() { return UploadRun(*settings, paths, log, uploader); }
};

struct RunCase {
  const char* name;
  std::int32_t local_only;
  std::int32_t output_format;
  std::function<void(Shop&)> setup;
  bool result;
  Lines messages;  // each one LogEntry
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class UploadRunOutcome : public ::testing::TestWithParam<RunCase> {};

TEST_P(UploadRunOutcome, LogsItsEntriesInOrder) {
  const RunCase& c = GetParam();
  Shop shop;
  shop.settings->LocalOnly = c.local_only;
  shop.settings->OutputFormat = c.output_format;
  WriteFile(shop.paths.InventoryPath, Inventory({{1, "Kettle"}, {0, "gone"}, {2, "Toaster"}}));
  c.setup(shop);

  EXPECT_EQ(shop.Run(), c.result);
  EXPECT_EQ(LogLines(shop.log), Entries(c.messages));
  // These passes never hand a transfer over.
  EXPECT_TRUE(shop.uploader.WaitIdle(0ms));
  EXPECT_EQ(shop.uploader.FinishedTransfers(), 0u);
}

void NoSetup(Shop&) {}
void RemoveInventory(Shop& s) { std::filesystem::remove(s.paths.InventoryPath); }
// A folder where the working copy should go makes the copy fail.
void BlockWorkingCopy(Shop& s) { std::filesystem::create_directory(s.paths.WorkingCopyPath); }
void ExportIntoMissingFolder(Shop& s) { SetSlotText(s.settings->UploadFileName, u"no folder/stock.txt"); }

INSTANTIATE_TEST_SUITE_P(
    Outcomes, UploadRunOutcome,
    ::testing::Values(
        RunCase{"InventoryMissingUploadMode",
                0,
                kOutputXml,
                RemoveInventory,
                false,
                {"Unable to locate the Tillbook inventory file"}},
        RunCase{"CopyFailsUploadMode",
                0,
                kOutputXml,
                BlockWorkingCopy,
                false,
                {"Upload initiated.", "Unable to locate or copy the Tillbook inventory file"}},
        RunCase{"CopyFailsLocalOnly",
                kSwitchOn,
                kOutputXml,
                BlockWorkingCopy,
                false,
                {"Unable to locate or copy the Tillbook inventory file"}},
        RunCase{"ConversionFailsUploadMode",
                0,
                kOutputXml,
                ExportIntoMissingFolder,
                false,
                {"Upload initiated.", "Unable to produce upload file",
                 "Unable to convert inventory file for upload"}},
        RunCase{"CsvConversionFailsLocalOnly",
                kSwitchOn,
                kOutputCsv,
                ExportIntoMissingFolder,
                false,
                {"Unable to produce upload file", "Unable to convert inventory file for upload"}},
        RunCase{"SuccessLocalOnly", kSwitchOn, kOutputXml, NoSetup, true, {"Local file produced."}},
        RunCase{"UnknownFormatConvertsNothing", kSwitchOn, 1, NoSetup, true, {"Local file produced."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UploadRun, LocalOnlyPassWritesTheExportFromAFreshWorkingCopy) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.settings->OutputFormat = kOutputCsv;
  const std::string inventory = Inventory({{1, "Kettle"}, {0, "gone"}, {2, "Toaster"}});
  WriteFile(shop.paths.InventoryPath, inventory);
  WriteFile(shop.paths.WorkingCopyPath, Inventory({{9, "stale"}, {8, "stale"}, {7, "stale"}, {6, "stale"}}));

  ASSERT_TRUE(shop.Run());
  EXPECT_EQ(SlotText(shop.settings->UploadFileName), u"inventor.csv");
  EXPECT_TRUE(ReadFile(shop.paths.WorkingCopyPath) == inventory);
  const std::string csv = shop.ExportFile();
  EXPECT_NE(csv.find("Kettle"), std::string::npos);
  EXPECT_NE(csv.find("Toaster"), std::string::npos);
  EXPECT_EQ(csv.find("stale"), std::string::npos);
}

TEST(UploadRun, UnknownFormatLeavesNoExportFile) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.settings->OutputFormat = 1;
  WriteFile(shop.paths.InventoryPath, Inventory({{1, "Kettle"}}));
  ASSERT_TRUE(shop.Run());
  EXPECT_FALSE(std::filesystem::exists(shop.paths.DataFolder + "/inventor.xml"));
  EXPECT_FALSE(std::filesystem::exists(shop.paths.DataFolder + "/inventor.csv"));
}

TEST(UploadRun, CopyCutShortByAFullDiskFails) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  WriteFile(shop.paths.InventoryPath, Inventory({{1, "a"}, {2, "b"}, {3, "c"}}));
  {
    testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(shop.Run());
  }
  EXPECT_EQ(LogLines(shop.log), Entries({"Unable to locate or copy the Tillbook inventory file"}));
  EXPECT_FALSE(std::filesystem::exists(shop.paths.WorkingCopyPath));
}

TEST(UploadRun, UploadPassSendsTheExportFile) {
  FtpServer server;
  Shop shop;
  shop.UseServer(server);
  shop.settings->OutputFormat = kOutputXml;
  WriteFile(shop.paths.InventoryPath, Inventory({{1, "Kettle"}, {2, "Toaster"}}));

  ASSERT_TRUE(shop.Run());
  ASSERT_TRUE(shop.uploader.WaitIdle(60s));
  EXPECT_EQ(LogLines(shop.log),
            Concat(Entries({"Upload initiated."}), {Stamp(), "Transfer complete.", "  "}));
  EXPECT_TRUE(shop.uploader.LastTransferSucceeded());
  const std::string local = shop.ExportFile();
  EXPECT_NE(local.find("Kettle"), std::string::npos);
  EXPECT_EQ(ReadFile(server.home() + "/inventor.xml"), local);
}

TEST(UploadRun, UnknownFormatUploadsTheExportFileAlreadyThere) {
  FtpServer server;
  Shop shop;
  shop.UseServer(server);
  shop.settings->OutputFormat = 3;
  SetSlotText(shop.settings->UploadFileName, u"stock.txt");
  WriteFile(shop.paths.InventoryPath, Inventory({{1, "Kettle"}}));
  WriteFile(shop.paths.DataFolder + "/stock.txt", "as it was");

  ASSERT_TRUE(shop.Run());
  ASSERT_TRUE(shop.uploader.WaitIdle(60s));
  EXPECT_EQ(ReadFile(server.home() + "/stock.txt"), "as it was");
}

// Passes that come while a transfer runs never start a second connection:
// the newest one waits, replacing an older waiting one, and then sends the
// newest export file with the newest settings. The running transfer goes on
// sending the complete file it opened.
TEST(UploadRun, PassesDuringATransferQueueOnlyTheNewest) {
  FtpServer server({FtpServer::Mode::kGate});
  Shop shop;
  shop.UseServer(server);
  shop.settings->OutputFormat = kOutputCsv;

  WriteFile(shop.paths.InventoryPath, Inventory({{1, "first"}}));
  ASSERT_TRUE(shop.Run());
  const std::string first = shop.ExportFile();
  ASSERT_TRUE(server.WaitForStoreAtGate());

  WriteFile(shop.paths.InventoryPath, Inventory({{1, "second"}, {2, "second"}}));
  ASSERT_TRUE(shop.Run());
  WriteFile(shop.paths.InventoryPath, Inventory({{1, "third"}, {2, "third"}, {3, "third"}}));
  SetSlotText(shop.settings->RemoteDirectory, u"sub");
  ASSERT_TRUE(shop.Run());
  const std::string third = shop.ExportFile();
  SetSlotText(shop.settings->RemoteDirectory, u"edited after the pass");

  server.OpenGate();
  ASSERT_TRUE(shop.uploader.WaitIdle(60s));

  EXPECT_EQ(shop.uploader.FinishedTransfers(), 2u);
  ASSERT_EQ(server.received_count(), 2);
  EXPECT_EQ(ReadFile(server.received(1)), first);
  EXPECT_EQ(ReadFile(server.received(2)), third);
  EXPECT_EQ(ReadFile(server.home() + "/sub/inventor.csv"), third);
  const Lines follows =
      Entries({"Upload initiated.", "Previous transfer still running: this upload follows it."});
  const Lines done = {Stamp(), "Transfer complete.", "  "};
  EXPECT_EQ(LogLines(shop.log),
            Concat(Concat(Concat(Concat(Entries({"Upload initiated."}), follows), follows), done), done));
}

TEST(UploadRun, ShutdownEndsATransferThatDoesNotFinish) {
  FtpServer server({FtpServer::Mode::kGate});
  Shop shop;
  shop.UseServer(server);
  WriteFile(shop.paths.InventoryPath, Inventory({{1, "Kettle"}}));
  ASSERT_TRUE(shop.Run());
  ASSERT_TRUE(server.WaitForStoreAtGate());
  ASSERT_TRUE(shop.Run());  // waits behind the first; dropped at shutdown

  shop.uploader.Shutdown(50ms);
  EXPECT_TRUE(shop.uploader.WaitIdle(0ms));
  EXPECT_EQ(shop.uploader.FinishedTransfers(), 1u);
  EXPECT_FALSE(shop.uploader.LastTransferSucceeded());
  const Lines lines = LogLines(shop.log);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "Transfer failed.");

  // After shutdown a pass still runs, but hands nothing over.
  ASSERT_TRUE(shop.Run());
  shop.uploader.Shutdown(50ms);
  EXPECT_EQ(shop.uploader.FinishedTransfers(), 1u);
}

}  // namespace
}  // namespace ravelin
