// ravelin-pass run as a program: exit status, its standard output, and the
// settings file it leaves behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/app/paths.h"
#include "core/settings/settings_block.h"
#include "support/child_process.h"
#include "support/data_folder.h"
#include "support/ftp_server.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"

#ifndef RAVELIN_PASS_PROGRAM
#error "RAVELIN_PASS_PROGRAM must name the ravelin-pass program"
#endif

namespace ravelin {
namespace {

using testing::FtpServer;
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

// Runs ravelin-pass with `args`; `on_line` may answer true to have SIGTERM
// sent to the program once it printed that line.
PassRun RunPass(std::vector<std::string> args, const std::function<bool(const std::string&)>& on_line = {}) {
  args.insert(args.begin(), RAVELIN_PASS_PROGRAM);
  const testing::ChildProcess child = testing::StartWithOutputPipe(std::move(args), /*quiet=*/true);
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

}  // namespace
}  // namespace ravelin
