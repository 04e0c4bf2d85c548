// The Windows side of the platform layer and what the core builds on it: the
// data folder, files that are replaced whole while others read them, the
// identity and stamps of files, the settings file.
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/app/paths.h"
#include "core/platform/file.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_replacement.h"
#include "core/platform/process.h"
#include "core/platform/temporary_names.h"
#include "core/platform/user_folders.h"
#include "core/settings/settings_block.h"
#include "core/upload/upload_run.h"
#include "core/upload/uploader.h"
#include "support/data_folder.h"
#include "support/log_lines.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"

namespace ravelin {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(WindowsPaths, DataFolderInTheRoamingApplicationDataFolder) {
  const Paths p = DerivePaths("C:\\Users\\Username\\AppData\\Roaming");
  EXPECT_EQ(p.DataFolder, "C:\\Users\\Username\\AppData\\Roaming\\Quillet\\Tillbook");
  EXPECT_EQ(p.SettingsPath, p.DataFolder + "\\rv.cfg");
  EXPECT_EQ(p.InventoryPath, p.DataFolder + "\\inventory.dat");
  EXPECT_EQ(p.WorkingCopyPath, p.DataFolder + "\\inventoryrv.dat");
  EXPECT_EQ(p.SpecimenPagePath, p.DataFolder + "\\inventor.htm");
  // A folder given with a trailing separator still gives one backslash.
  EXPECT_EQ(DerivePaths("C:\\Roaming\\").DataFolder, "C:\\Roaming\\Quillet\\Tillbook");
  EXPECT_EQ(DerivePaths("C:\\").DataFolder, "C:\\Quillet\\Tillbook");

  SettingsBlock s{};
  SetSlotText(s.UploadFileName, u"inventor.xml");
  EXPECT_EQ(ExportFilePath(p.DataFolder, s), p.DataFolder + "\\inventor.xml");
}

TEST(WindowsPaths, UserFolderIsTheShellsApplicationDataFolder) {
  wchar_t folder[MAX_PATH];
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, folder)));
  const std::string expected = std::filesystem::path(folder).string();
  EXPECT_EQ(platform::UserConfigFolder(), expected);
  EXPECT_EQ(DerivePaths().DataFolder, expected + "\\Quillet\\Tillbook");
}

HANDLE OpenShared(const std::string& path, DWORD share) {
  return CreateFileW(std::filesystem::path(path).wstring().c_str(), GENERIC_READ, share, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

std::size_t FileCount(const TempDir& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
  return n;
}

bool Replace(const std::string& target, std::string_view content) {
  platform::FileReplacement r;
  return r.Begin(target, platform::FileAccess::kReadableByAll) &&
         platform::WriteFully(r.file(), content.data(), content.size()) && r.Commit(true);
}

// Readers of the target: one that lets others delete the file (an upload, a
// browser) keeps reading the file it opened; the replacement succeeds under
// it where the system renames with POSIX semantics (Windows 10 and later on
// NTFS), and elsewhere (older systems, Wine) fails cleanly after its retries.
// A reader that does not share deletion always makes it fail. A failed
// replacement leaves the target as it was and no temporary file behind.
TEST(WindowsFileReplacement, ReplacesWholeOrNotAtAll) {
  TempDir dir;
  const std::string target = dir / "inventor.xml";
  WriteFile(target, "old");

  const HANDLE sharing = OpenShared(target, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(sharing, INVALID_HANDLE_VALUE);
  const bool replaced = Replace(target, "new");
  char buffer[8] = {};
  DWORD n = 0;
  EXPECT_TRUE(::ReadFile(sharing, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "old");
  CloseHandle(sharing);
  EXPECT_EQ(ReadFile(target), replaced ? "new" : "old");
  EXPECT_EQ(FileCount(dir), 1u);

  EXPECT_TRUE(Replace(target, "newer"));
  EXPECT_EQ(ReadFile(target), "newer");

  const HANDLE holding = OpenShared(target, FILE_SHARE_READ);
  ASSERT_NE(holding, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Replace(target, "newest"));
  CloseHandle(holding);
  EXPECT_EQ(ReadFile(target), "newer");
  EXPECT_EQ(FileCount(dir), 1u);

  EXPECT_FALSE(Replace(dir / "gone\\inventor.xml", "x"));
  EXPECT_EQ(FileCount(dir), 1u);
}

TEST(WindowsFiles, OpenForReadingTakesRegularFilesOnlyAndSharesWithAWriter) {
  TempDir dir;
  EXPECT_FALSE(platform::OpenRegularFileForReading(dir.str()).is_open());
  EXPECT_FALSE(platform::OpenRegularFileForReading(dir / "missing.dat").is_open());
  EXPECT_FALSE(platform::OpenRegularFileForReading("NUL").is_open());

  // The shop program keeps its inventory open for writing, others reading.
  const std::string inventory = dir / "inventory.dat";
  WriteFile(inventory, "records");
  const HANDLE writer = CreateFileW(std::filesystem::path(inventory).wstring().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const platform::File file = platform::OpenRegularFileForReading(inventory);
  ASSERT_TRUE(file.is_open());
  char buffer[16];
  EXPECT_EQ(platform::ReadFully(file, buffer, sizeof buffer), 7u);

  // A write in place changes the stamp.
  platform::FileStamp before, after;
  ASSERT_TRUE(platform::GetFileStamp(file, before));
  EXPECT_EQ(before.size, 7u);
  Sleep(20);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writer, "RECORDS!", 8, &written, nullptr));
  FlushFileBuffers(writer);
  CloseHandle(writer);
  ASSERT_TRUE(platform::GetFileStamp(file, after));
  EXPECT_NE(before, after);
  EXPECT_EQ(after.size, 8u);
}

TEST(WindowsFiles, SameFileThroughAnotherSpelling) {
  TempDir dir;
  WriteFile(dir / "rv.cfg", "x");
  WriteFile(dir / "other", "x");
  EXPECT_TRUE(platform::SameExistingFile(dir / "rv.cfg", dir.str() + "\\.\\RV.CFG"));
  EXPECT_TRUE(platform::SameExistingFile(dir / "rv.cfg", dir.str() + "/rv.cfg"));
  EXPECT_FALSE(platform::SameExistingFile(dir / "rv.cfg", dir / "other"));
  EXPECT_FALSE(platform::SameExistingFile(dir / "rv.cfg", dir / "missing"));
  EXPECT_TRUE(platform::RemoveFile(dir / "other"));
  EXPECT_TRUE(platform::RemoveFile(dir / "other"));  // nothing there is no failure
}

// Two holders of one byte keep each other out, across threads and across
// processes (a second program started here takes the lock itself); other
// bytes are independent; a lock ends with its holder.
TEST(WindowsFileLock, KeepsOtherHoldersOut) {
  TempDir dir;
  const std::string path = dir / "ravelin.lock";
  using Lock = platform::FileLock;
  Lock a, b, c;
  ASSERT_EQ(a.TryLock(path, 0), Lock::Result::kLocked);
  EXPECT_EQ(b.TryLock(path, 0), Lock::Result::kBusy);
  EXPECT_FALSE(b.locked());
  EXPECT_EQ(c.TryLock(path, 1), Lock::Result::kLocked);
  std::thread([&] {
    Lock d;
    EXPECT_EQ(d.TryLock(path, 0), Lock::Result::kBusy);
  }).join();

  // This test program, started again with the lock file, exits 3 when it
  // finds the lock busy.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command =
      L"\"" + std::wstring(self) + L"\" --lock-probe \"" + std::filesystem::path(path).wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  EXPECT_EQ(code, 3u);

  a.Unlock();
  EXPECT_EQ(b.TryLock(path, 0), Lock::Result::kLocked);
  EXPECT_EQ(Lock().TryLock(dir / "no folder\\ravelin.lock", 0), Lock::Result::kUnavailable);
}

// Temporary files of processes that have ended go; those of running ones
// (this one) and every other file stay.
TEST(WindowsFileReplacement, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  TempDir dir;
  const long self = platform::CurrentProcessId();
  const std::string mine = platform::TemporaryName("rv.cfg", self, 1);
  const std::string stale = platform::TemporaryName("inventor.xml", 999999, 2);
  for (const std::string& name : {mine, stale, std::string(".notes.txt"), std::string("inventor.xml")})
    WriteFile(dir / name, "x");
  EXPECT_TRUE(platform::ProcessRuns(self));
  EXPECT_FALSE(platform::ProcessRuns(999999));
  platform::RemoveStaleTemporaryFiles(dir.str());
  EXPECT_TRUE(std::filesystem::exists(dir / mine));
  EXPECT_FALSE(std::filesystem::exists(dir / stale));
  EXPECT_TRUE(std::filesystem::exists(dir / ".notes.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir / "inventor.xml"));
}

TEST(WindowsSettingsFile, SavedWholeAndLoadedByteForByte) {
  TempDir dir;
  auto block = std::make_unique<SettingsBlock>();
  LoadDefaultTagNames(*block);
  SetSlotText(block->FtpPassword, u"s\u00e9cret");
  block->reserved36680[7] = 0x5A;
  const std::string path = dir / "rv.cfg";
  ASSERT_TRUE(SaveSettings(*block, path));
  const std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), SETTINGS_BLOCK_SIZE);
  EXPECT_EQ(bytes.substr(35640, 12), std::string("s\0\xe9\0c\0r\0e\0t\0", 12));
  auto loaded = std::make_unique<SettingsBlock>();
  LoadSettings(*loaded, path);
  EXPECT_EQ(std::memcmp(loaded.get(), block.get(), SETTINGS_BLOCK_SIZE), 0);
  EXPECT_EQ(FileCount(dir), 1u);
}

// A local pass on an inventory the shop program wrote a moment ago waits until
// the file has been left alone for a second, then publishes it. The write
// time is set to a few milliseconds short of a second ago, in steps that put
// the end of the wait at every fraction of a millisecond: a wait rounded down
// to whole milliseconds ends a little early, the next read finds the file
// still "just written", and the pass gave up on a file that nobody writes.
TEST(WindowsPass, InventoryWrittenJustNowIsPublishedOnceSettled) {
  for (std::int64_t left_us = 1000; left_us < 12000; left_us += 370) {
    testing::TempDataFolder shop;
    SessionLog log;
    testing::UseFixedTime(log);
    Uploader uploader{log};
    shop.settings->LocalOnly = kSwitchOn;
    testing::WriteFile(shop.paths.InventoryPath,
                       testing::RecordBuilder().Number(1).Text("description", "Mug").bytes());
    const HANDLE file =
        CreateFileW(std::filesystem::path(shop.paths.InventoryPath).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    ULARGE_INTEGER when{{now.dwLowDateTime, now.dwHighDateTime}};
    when.QuadPart -= 10'000'000 - left_us * 10;  // in 100 ns steps
    const FILETIME written{when.LowPart, when.HighPart};
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);

    EXPECT_TRUE(UploadRun(*shop.settings, shop.paths, log, uploader)) << left_us << " us left";
    EXPECT_EQ(testing::LogLines(log), testing::Entries({"Local file produced."})) << left_us << " us left";
    EXPECT_NE(shop.ExportFile().find("<description>Mug</description>"), std::string::npos);
  }
}

}  // namespace
}  // namespace ravelin

// The lock probe of WindowsFileLock: "--lock-probe <path>" exits 3 when byte 0
// of the file is locked by another holder.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--lock-probe") {
    ravelin::platform::FileLock lock;
    return lock.TryLock(argv[2], 0) == ravelin::platform::FileLock::Result::kBusy ? 3 : 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
