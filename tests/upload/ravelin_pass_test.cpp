// ravelin-pass run as a program: exit status, its standard output, and the
// settings file it leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/app/data_folder_lock.h"
#include "core/app/paths.h"
#include "core/platform/file_lock.h"
#include "core/settings/settings_block.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/ftp_server.h"
#include "support/keeping_ftp_server.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"

#ifndef RAVELIN_PASS_PROGRAM
#error "RAVELIN_PASS_PROGRAM must name the ravelin-pass program"
#endif

namespace ravelin {
namespace {

using testing::FtpServer;
using testing::KeepingFtpServer;
using testing::ReadFile;
using testing::RecordBuilder;
using testing::WriteFile;

struct PassRun {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::vector<std::string> lines;
  bool Has(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// Runs ravelin-pass with `args` (after the words of `launcher`, which then
// starts it); `on_line` may answer true to have SIGTERM sent to the program
// once it printed that line. A run that does not end within a minute is
// killed.
PassRun RunPass(std::vector<std::string> args, const std::function<bool(const std::string&)>& on_line = {},
                std::vector<std::string> launcher = {}) {
  args.insert(args.begin(), RAVELIN_PASS_PROGRAM);
  args.insert(args.begin(), launcher.begin(), launcher.end());
  const testing::ChildProcess child = testing::StartWithOutputPipe(std::move(args), /*quiet=*/true);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) ::kill(child.pid, SIGKILL);
  });
  PassRun run;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(child.output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
      run.lines.push_back(pending.substr(0, nl));
      if (on_line && on_line(run.lines.back())) ::kill(child.pid, SIGTERM);
    }
  }
  ::close(child.output);
  run.status = testing::WaitForExit(child.pid);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  watchdog.join();
  return run;
}

// A data folder with an inventory and a settings file whose default tag names
// were never applied and whose reserved bytes carry a pattern: a pass that
// rewrote more than the upload file name would show.
struct DataFolder : testing::TempDataFolder {
  DataFolder() {
    std::memset(settings->TagNames, 0, sizeof settings->TagNames);
    std::memset(settings->reserved36, 0xA5, sizeof settings->reserved36);
    settings->OutputFormat = kOutputCsv;
    WriteInventory(RecordBuilder().Number(4).Text("description", "Lamp").bytes());
  }
  void UseServer(const FtpServer& server, std::u16string_view password = u"s3cret pass") {
    SetFtpAccount(server.address(), u"shop", password);
  }
  std::string Save() { return SaveSettings(); }
  std::vector<std::string> Args() const { return {"--data-folder", paths.DataFolder}; }
};

TEST(RavelinPass, UploadPassPrintsTheLogAndStoresOnlyTheDefaultFileName) {
  FtpServer server;
  DataFolder data;
  data.UseServer(server);
  data.Save();

  const PassRun run = RunPass(data.Args());
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 6u);
  EXPECT_EQ(run.lines[1], "Upload initiated.");
  EXPECT_EQ(run.lines[2], "    ");
  EXPECT_EQ(run.lines[4], "Transfer complete.");
  EXPECT_EQ(run.lines[5], "  ");

  EXPECT_EQ(ReadFile(server.home() + "/inventor.csv"), ReadFile(data.dir / "inventor.csv"));
  SetSlotText(data.settings->UploadFileName, u"inventor.csv");
  const std::string expected(reinterpret_cast<const char*>(data.settings.get()), SETTINGS_BLOCK_SIZE);
  EXPECT_TRUE(ReadFile(data.paths.SettingsPath) == expected);
}

TEST(RavelinPass, FailedPassesExitWithOneAndLeaveTheSettingsFileAlone) {
  FtpServer server;
  {
    DataFolder data;
    data.UseServer(server, u"wrong");
    SetSlotText(data.settings->UploadFileName, u"stock.csv");
    const std::string before = data.Save();
    const PassRun run = RunPass(data.Args());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.Has("Internet ftp connect error 67"));
    EXPECT_TRUE(ReadFile(data.paths.SettingsPath) == before);
  }
  {
    DataFolder data;
    data.UseServer(server);
    std::filesystem::remove(data.paths.InventoryPath);
    const std::string before = data.Save();
    const PassRun run = RunPass(data.Args());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines.size(), 3u);
    EXPECT_TRUE(run.Has("Unable to locate the Tillbook inventory file"));
    EXPECT_TRUE(ReadFile(data.paths.SettingsPath) == before);
  }
}

TEST(RavelinPass, LocalOnlyPassSucceedsWithoutServer) {
  DataFolder data;
  data.settings->LocalOnly = kSwitchOn;
  SetSlotText(data.settings->UploadFileName, u"stock.csv");
  const std::string before = data.Save();
  const PassRun run = RunPass(data.Args());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.Has("Local file produced."));
  EXPECT_NE(ReadFile(data.dir / "stock.csv").find("Lamp"), std::string::npos);
  EXPECT_TRUE(ReadFile(data.paths.SettingsPath) == before);
}

TEST(RavelinPass, Arguments) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--data-folder"}, {"--data-folder="}, {"stray"}, {"--repeat=yes"}})
    EXPECT_EQ(RunPass(args).status, 2) << args[0];
  const PassRun help = RunPass({"--help"});
  EXPECT_EQ(help.status, 0);
  ASSERT_FALSE(help.lines.empty());
  EXPECT_EQ(help.lines[0].rfind("Usage: ravelin-pass", 0), 0u);
}

TEST(RavelinPass, RepeatNeedsATimedInterval) {
  DataFolder data;
  data.settings->LocalOnly = kSwitchOn;
  data.Save();
  std::vector<std::string> args = data.Args();
  args.push_back("--repeat");
  const PassRun run = RunPass(args);
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.lines.empty()) << "no pass ran";
}

TEST(RavelinPass, RepeatRunsUntilTerminated) {
  DataFolder data;
  data.settings->LocalOnly = kSwitchOn;
  data.settings->UploadInterval = 4;
  data.Save();
  std::vector<std::string> args = data.Args();
  args.push_back("--repeat");
  const PassRun run = RunPass(args, [](const std::string& line) { return line == "Local file produced."; });
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.Has("Local file produced."));
}

// An inventory of `count` live items numbered from 1.
std::string ManyItems(int count) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * kRecordSize);
  for (int i = 1; i <= count; ++i)
    bytes += RecordBuilder().Number(i).Text("description", "Item " + std::to_string(i)).bytes();
  return bytes;
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Pairs of ravelin-pass runs started together on one data folder, against a
// server that keeps every upload apart: no pass ever reads the other's half
// made files, so every upload holds the whole list.
TEST(RavelinPass, PassesStartedTogetherEachUploadTheWholeList) {
  constexpr int kItems = 20000;
  constexpr int kPairs = 12;
  KeepingFtpServer server;
  DataFolder data;
  data.settings->OutputFormat = kOutputXml;
  for (auto& flag : data.settings->ExcludeFlags) flag = kFieldLeftOut;
  SetSlotText(data.settings->UploadFileName, u"inventor.xml");
  data.SetFtpAccount(server.address(), u"shop", u"s3cret pass");
  data.Save();
  data.WriteInventory(ManyItems(kItems));

  std::vector<std::string> args = data.Args();
  args.insert(args.begin(), RAVELIN_PASS_PROGRAM);
  for (int pair = 0; pair < kPairs; ++pair) {
    const testing::ChildProcess a = testing::StartWithOutputPipe(args, /*quiet=*/true);
    const testing::ChildProcess b = testing::StartWithOutputPipe(args, /*quiet=*/true);
    for (const testing::ChildProcess& run : {a, b}) {
      const int status = testing::WaitForExit(run.pid);
      std::string output;
      char buffer[4096];
      for (ssize_t n; (n = ::read(run.output, buffer, sizeof buffer)) > 0;) output.append(buffer, n);
      ::close(run.output);
      EXPECT_EQ(status, 0) << output;
    }
  }
  const std::vector<std::string> uploads = server.Uploads("inventor.xml");
  ASSERT_EQ(uploads.size(), 2u * kPairs);
  for (const std::string& upload : uploads) {
    const std::string xml = ReadFile(upload);
    EXPECT_EQ(CountOf(xml, "<item>"), std::size_t{kItems}) << upload;
    EXPECT_TRUE(
        xml.ends_with("<number>20000</number>\r\n<description>Item 20000</description>\r\n</item>\r\n"
                      "</document>"))
        << upload;
  }
}

// A pass that finds another pass at work waits for it (60 seconds unless
// --wait says otherwise), then runs; when the wait ends first it is skipped
// with one line and exit status 1.
TEST(RavelinPass, WaitsForAnotherPassOrIsSkipped) {
  DataFolder data;
  data.settings->LocalOnly = kSwitchOn;
  data.Save();
  platform::FileLock other;
  ASSERT_EQ(other.TryLock(data.paths.LockPath, kPassLockByte), platform::FileLock::Result::kLocked);

  std::vector<std::string> args = data.Args();
  args.insert(args.end(), {"--wait", "0"});
  const PassRun skipped = RunPass(args);
  EXPECT_EQ(skipped.status, 1);
  ASSERT_EQ(skipped.lines.size(), 3u);
  EXPECT_EQ(skipped.lines[1], "Another upload pass is using this data folder: this pass is skipped.");
  EXPECT_FALSE(std::filesystem::exists(data.Path("inventor.csv")));

  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.Unlock();
  });
  const PassRun waited = RunPass(data.Args());
  release.join();
  EXPECT_EQ(waited.status, 0);
  EXPECT_TRUE(waited.Has("Local file produced."));
}

// --status prints how the last passes ended, runs none, and answers by its
// exit status whether the last one succeeded.
TEST(RavelinPass, StatusTellsHowTheLastPassesEnded) {
  DataFolder data;
  data.settings->LocalOnly = kSwitchOn;
  SetSlotText(data.settings->UploadFileName, u"stock.csv");
  data.Save();
  std::vector<std::string> status_args = data.Args();
  status_args.push_back("--status");

  const PassRun none = RunPass(status_args);
  EXPECT_EQ(none.status, 3);
  ASSERT_EQ(none.lines.size(), 1u);
  EXPECT_EQ(none.lines[0].rfind("No pass has been recorded", 0), 0u);

  ASSERT_EQ(RunPass(data.Args()).status, 0);
  const PassRun produced = RunPass(status_args);
  EXPECT_EQ(produced.status, 0);
  ASSERT_EQ(produced.lines.size(), 2u);
  EXPECT_EQ(produced.lines[0], "Last pass: succeeded");
  EXPECT_TRUE(produced.lines[1].starts_with("Last success: ")) << produced.lines[1];
  EXPECT_TRUE(produced.lines[1].ends_with(", 1 items, " + std::to_string(data.Read("stock.csv").size()) +
                                          " bytes, local file stock.csv"))
      << produced.lines[1];
  EXPECT_FALSE(std::filesystem::exists(data.Path("stock.csv.1"))) << "no pass ran";

  std::filesystem::remove(data.paths.InventoryPath);
  ASSERT_EQ(RunPass(data.Args()).status, 1);
  const PassRun failed = RunPass(status_args);
  EXPECT_EQ(failed.status, 1);
  ASSERT_EQ(failed.lines.size(), 6u);
  EXPECT_EQ(failed.lines[0], "Last pass: failed");
  EXPECT_TRUE(failed.lines[2].starts_with("Last failure: "));
  EXPECT_EQ(failed.lines[4], "  Unable to locate the Tillbook inventory file");  // words already: no reason

  // A failed upload: the reason in plain words beside the record, before the
  // lines as logged.
  data.WriteInventory(RecordBuilder().Number(4).Text("description", "Lamp").bytes());
  data.settings->LocalOnly = kSwitchOff;
  SetSlotText(data.settings->FtpServer, u"127.0.0.1:1");  // nothing listens there
  data.Save();
  ASSERT_EQ(RunPass(data.Args()).status, 1);
  const PassRun refused = RunPass(status_args);
  EXPECT_EQ(refused.status, 1);
  ASSERT_GE(refused.lines.size(), 4u);
  EXPECT_TRUE(refused.lines[2].starts_with("Last failure: "));
  EXPECT_EQ(refused.lines[3], "Reason: The server refused the connection (Internet ftp connect error 7).");
  EXPECT_TRUE(refused.Has("  Internet ftp connect error 7"));
}

// A damaged state file is no record, and --status says so rather than
// printing numbers that mean nothing.
TEST(RavelinPass, StatusOfADamagedStateFileSaysSo) {
  DataFolder data;
  WriteFile(data.paths.StatePath, "last_pass=succeeded\nsuccess_time=-86400\nsuccess_items=-5\n");
  std::vector<std::string> args = data.Args();
  args.push_back("--status");
  const PassRun run = RunPass(args);
  EXPECT_EQ(run.status, 3);
  ASSERT_EQ(run.lines.size(), 2u);
  EXPECT_EQ(run.lines[0], "ravelin.state in the data folder was damaged: it was read as no pass recorded");
  EXPECT_EQ(run.lines[1].rfind("No pass has been recorded", 0), 0u);
}

// Nobody watches ravelin-pass as it runs: like a timed pass it holds back a
// list that shrank by max_drop per cent or more since the last upload, and
// fails; --force publishes it.
TEST(RavelinPass, HoldsBackAShrunkListUnlessForced) {
  FtpServer server;
  DataFolder data;
  data.UseServer(server);
  data.Save();
  std::string four;
  for (int i = 1; i <= 4; ++i) four += RecordBuilder().Number(i).Text("description", "Lamp").bytes();
  data.WriteInventory(four);
  ASSERT_EQ(RunPass(data.Args()).status, 0);
  const std::string remote = server.home() + "/inventor.csv";
  const std::string full = ReadFile(remote);

  data.WriteInventory(RecordBuilder().Number(4).Text("description", "Lamp").bytes());
  const PassRun held = RunPass(data.Args());
  EXPECT_EQ(held.status, 1);
  EXPECT_TRUE(
      held.Has("The new stock list has 1 item, 75% fewer than the last upload (4): not uploaded. "
               "Press Manual upload to publish it."));
  EXPECT_EQ(ReadFile(remote), full);

  std::vector<std::string> forced = data.Args();
  forced.push_back("--force");
  const PassRun run = RunPass(forced);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.Has("Transfer complete."));
  EXPECT_EQ(ReadFile(remote), data.Read("inventor.csv"));
  EXPECT_EQ(RunPass({"--status", "--force"}).status, 2);
}

// A write past the file size limit is reported like a full disk, not fatal:
// the pass says it could not produce the upload file, keeps the previous one
// and leaves no temporary file behind.
TEST(RavelinPass, FileSizeLimitIsReportedLikeAFullDisk) {
  DataFolder data;
  data.settings->LocalOnly = kSwitchOn;
  data.settings->OutputFormat = kOutputXml;
  for (auto& flag : data.settings->ExcludeFlags) flag = kFieldLeftOut;
  data.settings->ExcludeFlags[20] = kFieldExported;  // the web address, full of ampersands
  SetSlotText(data.settings->UploadFileName, u"inventor.xml");
  data.Save();
  // 60 records (127 kB) whose export, five bytes per ampersand, is 270 kB.
  std::string inventory;
  for (int i = 1; i <= 60; ++i)
    inventory += RecordBuilder().Number(i).Text("website", std::string(900, '&')).bytes();
  data.WriteInventory(inventory);
  WriteFile(data.Path("inventor.xml"), "previous export");

  // The limit (400 blocks of 512 bytes) lets the working copy through.
  const PassRun run = RunPass(data.Args(), {}, {"/bin/sh", "-c", "ulimit -f 400 && exec \"$0\" \"$@\""});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.Has("Unable to produce upload file"));
  EXPECT_TRUE(run.Has("Unable to convert inventory file for upload"));
  EXPECT_EQ(data.Read("inventor.xml"), "previous export");
  for (const auto& e : std::filesystem::directory_iterator(data.dir.path()))
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
}

}  // namespace
}  // namespace ravelin
