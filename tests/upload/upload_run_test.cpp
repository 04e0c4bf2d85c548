// The upload pass: its log records, the working copy, and the hand-over of
// transfers to the uploader, with a real FTP server where one is needed.
#include "core/upload/upload_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/app/data_folder_lock.h"
#include "core/common/utf.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_replacement.h"
#include "core/transfer/transfer.h"
#include "core/upload/pass_state.h"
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

// A Unix socket file at `path`, as a service leaves one behind.
void BindUnixSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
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
  shop.WriteInventory(Inventory({{1, "Kettle"}, {0, "gone"}, {2, "Toaster"}}));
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
// A folder under the upload file name: the export file cannot replace it.
void ExportOverAFolder(Shop& s) {
  SetSlotText(s.settings->UploadFileName, u"stock.txt");
  std::filesystem::create_directory(s.Path("stock.txt"));
}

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
                ExportOverAFolder,
                false,
                {"Upload initiated.", "Unable to produce upload file",
                 "Unable to convert inventory file for upload"}},
        RunCase{"CsvConversionFailsLocalOnly",
                kSwitchOn,
                kOutputCsv,
                ExportOverAFolder,
                false,
                {"Unable to produce upload file", "Unable to convert inventory file for upload"}},
        RunCase{"SuccessLocalOnly", kSwitchOn, kOutputXml, NoSetup, true, {"Local file produced."}},
        RunCase{"UnknownFormatConvertsNothing", kSwitchOn, 1, NoSetup, true, {"Local file produced."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Opens a FIFO for writing after `limit` unless stopped first: a reader that
// waits for a writer (as an open for reading does) is let go, so a test of a
// FIFO fails instead of hanging.
class FifoRelease {
 public:
  FifoRelease(std::string path, std::chrono::seconds limit)
      : thread_([this, path = std::move(path), limit] {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, limit, [&] { return done_; })) return;
          const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) ::close(fd);
        }) {}
  ~FifoRelease() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};

// Only a regular file counts as the inventory: a folder or a FIFO of that
// name is reported as missing, before "Upload initiated.", and the pass never
// waits on a FIFO.
TEST(UploadRun, FolderOrFifoAsInventoryCountsAsMissing) {
  for (const bool fifo : {false, true}) {
    Shop shop;
    if (fifo) {
      ASSERT_EQ(::mkfifo(shop.paths.InventoryPath.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(shop.paths.InventoryPath);
    }
    const FifoRelease release(shop.paths.InventoryPath, 20s);
    EXPECT_FALSE(shop.Run());
    EXPECT_EQ(LogLines(shop.log), Entries({"Unable to locate the Tillbook inventory file"})) << fifo;
  }
}

// The working copy holds the shop's cost prices: it is readable by its owner
// only, whatever the inventory's permissions, the umask and the permissions
// of an earlier working copy; it holds the inventory's bytes and no more.
TEST(UploadRun, WorkingCopyIsReadableByTheOwnerOnly) {
  for (const bool earlier_copy : {false, true}) {
    Shop shop;
    shop.settings->LocalOnly = kSwitchOn;
    const std::string inventory = Inventory({{1, "Kettle"}});
    shop.WriteInventory(inventory);
    ::chmod(shop.paths.InventoryPath.c_str(), 0644);
    if (earlier_copy) {
      WriteFile(shop.paths.WorkingCopyPath, std::string(3 * kRecordSize, 'w'));
      ::chmod(shop.paths.WorkingCopyPath.c_str(), 0644);
    }
    const mode_t saved_umask = ::umask(0);
    const bool ok = shop.Run();
    ::umask(saved_umask);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat(shop.paths.WorkingCopyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << earlier_copy;
    EXPECT_TRUE(shop.Read("inventoryrv.dat") == inventory) << earlier_copy;
  }
}

// A working copy that is a link, hard or symbolic, is replaced by a file of
// its own: the file the link leads to is never written.
TEST(UploadRun, WorkingCopyLinksAreReplacedNotWritten) {
  for (const bool hard : {true, false}) {
    Shop shop;
    shop.settings->LocalOnly = kSwitchOn;
    const std::string inventory = Inventory({{1, "Kettle"}});
    shop.WriteInventory(inventory);
    WriteFile(shop.Path("other.dat"), "someone else's file");
    if (hard)
      std::filesystem::create_hard_link(shop.Path("other.dat"), shop.paths.WorkingCopyPath);
    else
      std::filesystem::create_symlink("other.dat", shop.paths.WorkingCopyPath);
    ASSERT_TRUE(shop.Run());
    EXPECT_EQ(shop.Read("other.dat"), "someone else's file") << hard;
    EXPECT_TRUE(
        std::filesystem::is_regular_file(std::filesystem::symlink_status(shop.paths.WorkingCopyPath)));
    EXPECT_TRUE(shop.Read("inventoryrv.dat") == inventory) << hard;
  }
}

// Temporary files of our naming left by processes that were killed (an
// export, the settings with the password) and this process's own leftovers
// (the files earlier passes replaced) are removed by a pass; those of other
// running processes, the one this process is writing, and every other file
// stay.
TEST(UploadRun, PassRemovesTemporaryFilesNoOneIsWriting) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
  long gone = 4000000;
  while (::kill(static_cast<pid_t>(gone), 0) == 0 || errno == EPERM) ++gone;
  const std::string mine = std::to_string(::getpid());
  const std::string running = std::to_string(::getppid());
  const std::vector<std::string> stale = {".inventor.xml." + std::to_string(gone) + ".0.tmp",
                                          ".rv.cfg." + std::to_string(gone) + ".17.tmp",
                                          ".inventor.xml." + mine + ".4000000.tmp"};
  const std::vector<std::string> kept = {".rv.cfg." + running + ".3.tmp", ".notes.tmp",
                                         "x." + mine + ".1.tmp", ".inventor.xml.12a.1.tmp"};
  for (const auto& name : stale) WriteFile(shop.Path(name), "left over");
  for (const auto& name : kept) WriteFile(shop.Path(name), "kept");
  platform::FileReplacement being_written;
  ASSERT_TRUE(being_written.Begin(shop.Path("notes.txt"), platform::FileAccess::kOwnerOnly));

  ASSERT_TRUE(shop.Run());
  for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(shop.Path(name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(shop.Path(name))) << name;
  EXPECT_TRUE(being_written.Commit(false));
  EXPECT_TRUE(std::filesystem::exists(shop.Path("notes.txt")));
}

// Upload file names up to the 255-byte limit of a file name work: the
// temporary name is shortened to fit, and no temporary file stays.
TEST(UploadRun, UploadFileNamesUpToTheNameLimitWork) {
  for (const std::size_t length : {240, 250, 255}) {
    Shop shop;
    shop.settings->LocalOnly = kSwitchOn;
    shop.WriteInventory(Inventory({{1, "Kettle"}}));
    // A name of multi-byte characters checks that the cut never splits one.
    const std::u16string name =
        std::u16string((length - 4) / 2, u'\u00e9') + (length % 2 ? u"x" : u"") + u".xml";
    SetSlotText(shop.settings->UploadFileName, name);
    ASSERT_EQ(Utf16ToUtf8(name).size(), length);
    EXPECT_TRUE(shop.Run()) << length;
    EXPECT_NE(shop.ExportFile().find("Kettle"), std::string::npos) << length;
    for (const auto& e : std::filesystem::directory_iterator(shop.dir.path()))
      EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
  }
}

// An export file that is a symbolic link (into a web server's folder, say)
// stays one: the file it points to gets the new export and keeps its
// permissions.
TEST(UploadRun, ExportThroughASymbolicLinkReplacesTheFileItPointsTo) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
  const std::string www = shop.Path("www");
  std::filesystem::create_directory(www);
  WriteFile(www + "/stock.xml", "old list");
  ::chmod((www + "/stock.xml").c_str(), 0640);
  std::filesystem::create_symlink("www/stock.xml", shop.Path("inventor.xml"));

  ASSERT_TRUE(shop.Run());
  EXPECT_TRUE(std::filesystem::is_symlink(shop.Path("inventor.xml")));
  EXPECT_NE(ReadFile(www + "/stock.xml").find("Kettle"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((www + "/stock.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(www), {}), 1) << "no temporary file left";
}

TEST(UploadRun, LocalOnlyPassWritesTheExportFromAFreshWorkingCopy) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.settings->OutputFormat = kOutputCsv;
  const std::string inventory = Inventory({{1, "Kettle"}, {0, "gone"}, {2, "Toaster"}});
  shop.WriteInventory(inventory);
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
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
  ASSERT_TRUE(shop.Run());
  EXPECT_FALSE(std::filesystem::exists(shop.paths.DataFolder + "/inventor.xml"));
  EXPECT_FALSE(std::filesystem::exists(shop.paths.DataFolder + "/inventor.csv"));
}

TEST(UploadRun, CopyCutShortByAFullDiskFails) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.WriteInventory(Inventory({{1, "a"}, {2, "b"}, {3, "c"}}));
  {
    testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(shop.Run());
  }
  EXPECT_EQ(LogLines(shop.log), Entries({"Unable to locate or copy the Tillbook inventory file"}));
  EXPECT_FALSE(std::filesystem::exists(shop.paths.WorkingCopyPath));
}

// The window program's passes run on its window thread and never wait: a
// pass that finds another at work on the data folder (a ravelin-pass run) is
// skipped with one entry and touches nothing.
TEST(UploadRun, PassFindingAnotherAtWorkIsSkippedAtOnce) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
  platform::FileLock other;
  ASSERT_EQ(other.TryLock(shop.paths.LockPath, kPassLockByte), platform::FileLock::Result::kLocked);

  EXPECT_FALSE(shop.Run());
  EXPECT_EQ(LogLines(shop.log),
            Entries({"Another upload pass is using this data folder: this pass is skipped."}));
  EXPECT_FALSE(std::filesystem::exists(shop.paths.WorkingCopyPath));
  EXPECT_TRUE(SlotEmpty(shop.settings->UploadFileName));

  other.Unlock();
  EXPECT_TRUE(shop.Run());
}

// An upload file name is the local file and the remote file alike: a name
// that reaches out of the data folder or the remote folder, or that names a
// file of the program's own, ends the pass with its own line before anything
// is written or sent.
TEST(UploadRun, HostileUploadFileNamesEndThePassBeforeAnythingIsWrittenOrSent) {
  FtpServer server;
  struct Case {
    std::u16string name;
    const char* line;
  } cases[] = {
      {u"../../../escape.xml", "\"../../../escape.xml\": a file name cannot hold /, \\ or :"},
      {u"..\\escape.xml", "\"..\\escape.xml\": a file name cannot hold /, \\ or :"},
      {u"/etc/escape.xml", "\"/etc/escape.xml\": a file name cannot hold /, \\ or :"},
      {u"C:escape.xml", "\"C:escape.xml\": a file name cannot hold /, \\ or :"},
      {u"..", "\"..\": it names a folder"},
      {u"stock\r\nDELE index.html", "\"stock??DELE index.html\": it holds a control character"},
      {u"ravelin.conf", "\"ravelin.conf\": it is the name of one of Ravelin's own files"},
      {u"RV.CFG", "\"RV.CFG\": it is the name of one of Ravelin's own files"},
      {u"inventory.dat", "\"inventory.dat\": it is the name of one of Ravelin's own files"},
      {u"inventoryrv.dat", "\"inventoryrv.dat\": it is the name of one of Ravelin's own files"},
      {u"ravelin.state", "\"ravelin.state\": it is the name of one of Ravelin's own files"},
      {u"ravelin.lock", "\"ravelin.lock\": it is the name of one of Ravelin's own files"},
      {u"ravelin-last-upload", "\"ravelin-last-upload\": it is the name of one of Ravelin's own files"},
      {u"inventor.htm", "\"inventor.htm\": it is the name of one of Ravelin's own files"},
      {u".inventor.xml.4242.7.tmp",
       "\".inventor.xml.4242.7.tmp\": it is the name of one of Ravelin's own files"},
      {u"nul.xml", "\"nul.xml\": it is the name of a device on Windows"},
      {u"stock.xml.", "\"stock.xml.\": it ends in a dot or a blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.name));
    Shop shop;
    shop.UseServer(server);
    shop.WriteInventory(Inventory({{1, "Kettle"}}));
    WriteFile(shop.Path("ravelin.conf"), "publish = direct\n");
    SetSlotText(shop.settings->UploadFileName, c.name);
    EXPECT_FALSE(shop.Run());
    EXPECT_EQ(LogLines(shop.log),
              Entries({"Upload initiated.", std::string("Unable to use the upload file name ") + c.line}));
    EXPECT_FALSE(std::filesystem::exists(shop.paths.WorkingCopyPath));
    EXPECT_EQ(shop.Read("ravelin.conf"), "publish = direct\n");
    EXPECT_TRUE(shop.uploader.WaitIdle(0ms));
    EXPECT_EQ(shop.uploader.FinishedTransfers(), 0u);
  }
  EXPECT_EQ(server.received_count(), 0);  // nothing reached the server

  // A local file is checked as well.
  Shop local;
  local.settings->LocalOnly = kSwitchOn;
  local.WriteInventory(Inventory({{1, "Kettle"}}));
  SetSlotText(local.settings->UploadFileName, u"../escape.xml");
  EXPECT_FALSE(local.Run());
  EXPECT_EQ(
      LogLines(local.log),
      Entries({"Unable to use the upload file name \"../escape.xml\": a file name cannot hold /, \\ or :"}));
  EXPECT_FALSE(std::filesystem::exists(local.dir.path().parent_path() / "escape.xml"));
}

// The export file may be a link (into a web server's folder), but only to a
// regular file: a FIFO, a socket or a folder behind it is never replaced,
// and the pass fails as an export that cannot be written does. So does a
// lock file that is not a regular file: no pass runs without its lock.
TEST(UploadRun, LinksToAnythingButARegularFileAreRefused) {
  for (const char* kind : {"fifo", "socket", "folder"}) {
    SCOPED_TRACE(kind);
    Shop shop;
    shop.settings->LocalOnly = kSwitchOn;
    shop.WriteInventory(Inventory({{1, "Kettle"}}));
    const std::string target = shop.Path(std::string("the-") + kind);
    if (kind == std::string("fifo")) {
      ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else if (kind == std::string("socket")) {
      BindUnixSocket(target);
    } else {
      std::filesystem::create_directory(target);
    }
    const auto type = std::filesystem::status(target).type();
    std::filesystem::create_symlink(target, shop.Path("inventor.xml"));
    EXPECT_FALSE(shop.Run());
    EXPECT_EQ(LogLines(shop.log),
              Entries({"Unable to produce upload file", "Unable to convert inventory file for upload"}));
    EXPECT_EQ(std::filesystem::status(target).type(), type);
    EXPECT_TRUE(std::filesystem::is_symlink(shop.Path("inventor.xml")));
  }

  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
  const std::string fifo = shop.Path("a-fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(fifo, shop.paths.LockPath);
  EXPECT_FALSE(shop.Run());
  EXPECT_EQ(testing::Messages(shop.log),
            (Lines{"Unable to use ravelin.lock in the data folder: it is a link or not a regular file"}));
  EXPECT_FALSE(std::filesystem::exists(shop.paths.WorkingCopyPath));
  EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(LoadPassState(shop.paths.StatePath).last_failed);
}

// A list that shrank a lot since the last upload to the same place (the
// shop program saved half a file) is held back by a pass nobody watches: the
// server keeps its list and the pass fails, so the owner is told. The owner's
// Manual upload publishes it.
TEST(UploadRun, TimedPassHoldsBackAListThatShrankManualUploadPublishesIt) {
  FtpServer server;
  Shop shop;
  shop.UseServer(server);
  const std::string remote = server.home() + "/inventor.xml";
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += RecordBuilder().Number(i).Text("description", "Item").bytes();
  const auto run = [&](bool timed) {
    PassOptions options;
    options.shrink_guard = timed;
    const bool ok = UploadRun(*shop.settings, shop.paths, shop.log, shop.uploader, options);
    EXPECT_TRUE(shop.uploader.WaitIdle(60s));
    return ok;
  };
  shop.WriteInventory(ten);
  ASSERT_TRUE(run(true));  // nothing uploaded before: nothing to compare with
  const std::string full = ReadFile(remote);

  shop.WriteInventory(Inventory({{1, "Kettle"}}));
  const std::size_t before = LogLines(shop.log).size();
  EXPECT_FALSE(run(true));
  const Lines all = LogLines(shop.log);
  const Lines held =
      Entries({"Upload initiated.",
               "The new stock list has 1 item, 90% fewer than the last upload (10): not uploaded. "
               "Press Manual upload to publish it."});
  EXPECT_EQ(Lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), held);
  EXPECT_TRUE(ReadFile(remote) == full);
  const PassState state = LoadPassState(shop.paths.StatePath);
  EXPECT_TRUE(state.last_failed);
  ASSERT_TRUE(state.failure);
  EXPECT_EQ(state.failure->lines, held);
  ASSERT_TRUE(state.upload);
  EXPECT_EQ(state.upload->items, 10u);

  // max_drop decides: a drop below it goes, 0 switches the guard off.
  for (const char* conf : {"max_drop = 95\n", "max_drop = 0\n"}) {
    SCOPED_TRACE(conf);
    WriteFile(shop.Path("ravelin.conf"), conf);
    ASSERT_TRUE(run(true));
    EXPECT_NE(ReadFile(remote).find("Kettle"), std::string::npos);
    shop.WriteInventory(ten);
    ASSERT_TRUE(run(false));
    shop.WriteInventory(Inventory({{1, "Kettle"}}));
  }

  // Manual upload publishes whatever it holds.
  std::filesystem::remove(shop.Path("ravelin.conf"));
  ASSERT_TRUE(run(false));
  EXPECT_TRUE(shop.uploader.LastTransferSucceeded());
  EXPECT_NE(ReadFile(remote).find("Kettle"), std::string::npos);
  EXPECT_EQ(LoadPassState(shop.paths.StatePath).upload->items, 1u);
}

TEST(UploadRun, ShrinkArithmetic) {
  struct Case {
    std::uint64_t items, last;
    int max_drop;
    bool held;
  } cases[] = {
      {5, 10, 50, true},  {6, 10, 50, false},  {0, 1, 100, true},    {1, 1, 100, false},
      {0, 310, 0, false}, {12, 310, 96, true}, {12, 310, 97, false}, {20, 10, 1, false},
      {0, 0, 50, false},  {1, 3, 66, true},    {1, 3, 67, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ListShrankTooMuch(c.items, c.last, c.max_drop), c.held)
        << c.items << " of " << c.last << " at " << c.max_drop;
  EXPECT_EQ(Utf16ToUtf8(ShrunkListMessage(12, 310)),
            "The new stock list has 12 items, 96% fewer than the last upload (310): not uploaded. "
            "Press Manual upload to publish it.");
}

// Plays the shop program that rewrites its inventory in place (truncate, then
// write) whenever someone opens or reads it: every open and read of the file
// by the pass sets off a rewrite, alternating between the versions given.
class RewritingShop {
 public:
  RewritingShop(std::string path, std::vector<std::string> versions)
      : path_(std::move(path)), versions_(std::move(versions)) {
    watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch_ < 0 || ::inotify_add_watch(watch_, path_.c_str(), IN_OPEN | IN_ACCESS) < 0)
      throw std::runtime_error("inotify");
    thread_ = std::thread([this] { Run(); });
  }
  ~RewritingShop() {
    stop_ = true;
    thread_.join();
    ::close(watch_);
  }
  int rewrites() const { return rewrites_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{watch_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char events[4096];
      while (::read(watch_, events, sizeof events) > 0) {
      }
      const std::string& bytes = versions_[static_cast<std::size_t>(rewrites_++) % versions_.size()];
      const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd < 0) continue;
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
  }

  std::string path_;
  std::vector<std::string> versions_;
  int watch_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> rewrites_{0};
  std::thread thread_;
};

std::string NumberedItems(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += RecordBuilder().Number(i).Text("description", "Mug").bytes();
  return bytes;
}

// A list read while the shop program rewrites it is never published: the pass
// reads the file again a few times, and when it keeps changing the pass says
// so, keeps the previous export file and leaves no working copy. Whatever the
// timing, no export ever holds part of a list.
TEST(UploadRun, InventoryRewrittenWhileReadKeepsThePreviousExport) {
  Shop shop;
  shop.settings->LocalOnly = kSwitchOn;
  shop.settings->OutputFormat = kOutputCsv;
  for (auto& flag : shop.settings->ExcludeFlags) flag = kFieldLeftOut;
  SetSlotText(shop.settings->UploadFileName, u"stock.csv");
  const std::string big = NumberedItems(12000), small = NumberedItems(6000);
  shop.WriteInventory(big);
  WriteFile(shop.Path("stock.csv"), "previous export");

  bool ok;
  {
    RewritingShop tillbook(shop.paths.InventoryPath, {small, big});
    ok = shop.Run();
    EXPECT_GT(tillbook.rewrites(), 0);
  }
  const std::string csv = shop.Read("stock.csv");
  if (!ok) {
    EXPECT_EQ(LogLines(shop.log),
              Entries({"The Tillbook inventory file changed while it was read: the previous "
                       "upload file is kept."}));
    EXPECT_EQ(csv, "previous export");
    EXPECT_FALSE(std::filesystem::exists(shop.paths.WorkingCopyPath));
  } else {
    // The shop program was too slow to start a rewrite during one of the
    // reads: that read saw one whole version.
    const std::size_t lines = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n'));
    EXPECT_TRUE(lines == 12000 || lines == 6000) << lines;
    EXPECT_TRUE(csv.ends_with(lines == 12000 ? "12000,Mug\r\n" : "6000,Mug\r\n"));
  }
}

// What a pass listener hears, from whichever thread it is told.
class Heard {
 public:
  explicit Heard(Uploader& uploader) {
    uploader.SetPassListener([this](PassEvent event, const PassState& state) {
      std::lock_guard lock(mutex_);
      events_.emplace_back(event, state);
    });
  }
  std::vector<std::pair<PassEvent, PassState>> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<PassEvent, PassState>> events_;
};

// Every pass that runs records its end in the data folder's state file and
// tells the listener of its start and its end; a skipped pass does neither.
TEST(UploadRun, LocalPassesRecordHowTheyEnded) {
  Shop shop;
  const Heard heard(shop.uploader);
  shop.settings->LocalOnly = kSwitchOn;
  shop.WriteInventory(Inventory({{1, "Kettle"}, {0, "gone"}, {2, "Toaster"}}));
  const std::int64_t start = std::time(nullptr);
  ASSERT_TRUE(shop.Run());
  const PassState produced = LoadPassState(shop.paths.StatePath);
  EXPECT_FALSE(produced.last_failed);
  ASSERT_TRUE(produced.success);
  EXPECT_GE(produced.success->time, start);
  EXPECT_LE(produced.success->time, std::time(nullptr));
  EXPECT_EQ(produced.success->items, 2u);
  EXPECT_EQ(produced.success->bytes, std::filesystem::file_size(shop.Path("inventor.xml")));
  EXPECT_EQ(produced.success->server, "");
  EXPECT_EQ(produced.success->name, "inventor.xml");
  EXPECT_FALSE(produced.failure);

  std::filesystem::remove(shop.paths.InventoryPath);
  EXPECT_FALSE(shop.Run());
  const PassState failed = LoadPassState(shop.paths.StatePath);
  EXPECT_TRUE(failed.last_failed);
  EXPECT_EQ(failed.success, produced.success);
  ASSERT_TRUE(failed.failure);
  EXPECT_EQ(failed.failure->lines, Entries({"Unable to locate the Tillbook inventory file"}));

  platform::FileLock other;
  ASSERT_EQ(other.TryLock(shop.paths.LockPath, kPassLockByte), platform::FileLock::Result::kLocked);
  EXPECT_FALSE(shop.Run());
  EXPECT_EQ(LoadPassState(shop.paths.StatePath), failed);

  const auto events = heard.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], std::pair(PassEvent::kStarted, PassState{}));
  EXPECT_EQ(events[1], std::pair(PassEvent::kEnded, produced));
  EXPECT_EQ(events[2], std::pair(PassEvent::kStarted, produced));
  EXPECT_EQ(events[3], std::pair(PassEvent::kEnded, failed));
}

// A pass that uploads records its end when its transfer ends: the server
// and the name on success; on failure its own lines and the transfer's.
TEST(UploadRun, UploadsRecordTheirEndWhenTheTransferEnds) {
  FtpServer server;
  Shop shop;
  const Heard heard(shop.uploader);
  shop.UseServer(server);
  for (auto& flag : shop.settings->ExcludeFlags) flag = kFieldLeftOut;
  shop.WriteInventory(Inventory({{1, "Kettle"}, {2, "Toaster"}, {3, "Jug"}}));
  ASSERT_TRUE(shop.Run());
  ASSERT_TRUE(shop.uploader.WaitIdle(60s));
  const PassState sent = LoadPassState(shop.paths.StatePath);
  EXPECT_FALSE(sent.last_failed);
  ASSERT_TRUE(sent.success);
  EXPECT_EQ(sent.success->items, 3u);
  EXPECT_EQ(sent.success->bytes, std::filesystem::file_size(server.home() + "/inventor.xml"));
  EXPECT_EQ(Utf8ToUtf16(sent.success->server), server.address());
  EXPECT_EQ(sent.success->name, "inventor.xml");

  SetSlotText(shop.settings->FtpPassword, u"wrong");
  ASSERT_TRUE(shop.Run());
  ASSERT_TRUE(shop.uploader.WaitIdle(60s));
  const PassState refused = LoadPassState(shop.paths.StatePath);
  EXPECT_TRUE(refused.last_failed);
  EXPECT_EQ(refused.success, sent.success);
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(refused.failure->lines,
            Concat(Entries({"Upload initiated."}), testing::TransferRecord("Internet ftp connect error 67")));

  const auto events = heard.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1], std::pair(PassEvent::kEnded, sent));
  EXPECT_EQ(events[3], std::pair(PassEvent::kEnded, refused));
}

TEST(UploadRun, UploadPassSendsTheExportFile) {
  FtpServer server;
  Shop shop;
  shop.UseServer(server);
  shop.settings->OutputFormat = kOutputXml;
  shop.WriteInventory(Inventory({{1, "Kettle"}, {2, "Toaster"}}));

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
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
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

  shop.WriteInventory(Inventory({{1, "first"}}));
  ASSERT_TRUE(shop.Run());
  const std::string first = shop.ExportFile();
  ASSERT_TRUE(server.WaitForStoreAtGate());

  shop.WriteInventory(Inventory({{1, "second"}, {2, "second"}}));
  ASSERT_TRUE(shop.Run());
  shop.WriteInventory(Inventory({{1, "third"}, {2, "third"}, {3, "third"}}));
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

// A pass whose upload a newer one replaced while it waited is told as ended:
// every start has its end.
TEST(UploadRun, EveryPassStartHasItsEnd) {
  FtpServer server({FtpServer::Mode::kGate});
  Shop shop;
  const Heard heard(shop.uploader);
  shop.UseServer(server);
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
  ASSERT_TRUE(shop.Run());
  ASSERT_TRUE(server.WaitForStoreAtGate());
  ASSERT_TRUE(shop.Run());
  ASSERT_TRUE(shop.Run());  // replaces the second one's waiting upload
  server.OpenGate();
  ASSERT_TRUE(shop.uploader.WaitIdle(60s));
  const auto events = heard.events();
  const auto count = [&](PassEvent e) {
    return std::count_if(events.begin(), events.end(), [&](const auto& x) { return x.first == e; });
  };
  EXPECT_EQ(count(PassEvent::kStarted), 3);
  EXPECT_EQ(count(PassEvent::kEnded), 3);
  EXPECT_FALSE(LoadPassState(shop.paths.StatePath).last_failed);
}

TEST(UploadRun, ShutdownEndsATransferThatDoesNotFinish) {
  FtpServer server({FtpServer::Mode::kGate});
  Shop shop;
  shop.UseServer(server);
  shop.WriteInventory(Inventory({{1, "Kettle"}}));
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
