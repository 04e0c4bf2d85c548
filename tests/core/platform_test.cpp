// The platform layer: opening for reading, locks between holders, and what
// the start of the window program checks with them; replacing files whole,
// and the sweep of their temporary files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/app/data_folder_checks.h"
#include "core/common/atomic_file.h"
#include "core/platform/file.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_replacement.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace ravelin {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Lock = platform::FileLock;

// Only a regular file opens for reading, and opening never waits: a FIFO
// without a writer, a folder and a missing file all count as missing, both
// for a pass and for the inventory check at the window program's start.
TEST(Platform, OnlyRegularFilesOpenForReadingAndNothingWaits) {
  TempDir dir;
  WriteFile(dir / "file", "x");
  std::filesystem::create_symlink("file", dir / "link");
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  const struct {
    const char* name;
    bool opens;
  } cases[] = {{"file", true}, {"link", true}, {"folder", false}, {"fifo", false}, {"missing", false}};
  for (const auto& c : cases) {
    auto opened = std::async(std::launch::async, [&] {
      return std::pair(platform::OpenRegularFileForReading(dir / c.name).is_open(),
                       FileOpensForReading(dir / c.name));
    });
    if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Let a reader that waits for a writer go, so that the test fails
      // instead of hanging.
      const int fd = ::open((dir / c.name).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      ADD_FAILURE() << c.name << ": the open waited";
    }
    const auto [platform_open, start_check] = opened.get();
    EXPECT_EQ(platform_open, c.opens) << c.name;
    EXPECT_EQ(start_check, c.opens) << c.name;
  }
}

// Two holders of one byte keep each other out, in one thread, across threads
// and across processes; other bytes are independent locks; a lock ends with
// its holder.
TEST(Platform, FileLockKeepsOtherHoldersOut) {
  TempDir dir;
  const std::string path = dir / "ravelin.lock";
  Lock a, b, c;
  ASSERT_EQ(a.TryLock(path, 0), Lock::Result::kLocked);
  EXPECT_EQ(b.TryLock(path, 0), Lock::Result::kBusy);
  EXPECT_FALSE(b.locked());
  EXPECT_EQ(c.TryLock(path, 1), Lock::Result::kLocked);
  std::thread([&] {
    Lock d;
    EXPECT_EQ(d.TryLock(path, 0), Lock::Result::kBusy);
  }).join();

  const pid_t child = ::fork();
  if (child == 0) {
    Lock e;
    ::_exit(e.TryLock(path, 0) == Lock::Result::kBusy ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  a.Unlock();
  EXPECT_EQ(b.TryLock(path, 0), Lock::Result::kLocked);
  EXPECT_EQ(Lock().TryLock(dir / "no folder/ravelin.lock", 0), Lock::Result::kUnavailable);
}

using platform::FileAccess;
using platform::FileReplacement;
using platform::PreviousFile;

std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool Replace(const std::string& target, std::string_view bytes, PreviousFile previous) {
  FileReplacement r;
  return r.Begin(target, FileAccess::kReadableByAll) &&
         platform::WriteFully(r.file(), bytes.data(), bytes.size()) && r.Commit(false, previous);
}

// The new file takes the target's name in one step: a regular file there is
// swapped out, and removed or left under the temporary name for the sweep;
// a missing target is simply created; a folder of that name is never moved.
TEST(FileReplacement, NewFileTakesTheNameWhateverIsThere) {
  for (const PreviousFile previous : {PreviousFile::kRemove, PreviousFile::kLeaveForSweep}) {
    TempDir dir;
    WriteFile(dir / "stock.xml", "old");
    ASSERT_TRUE(Replace(dir / "stock.xml", "new", previous));
    EXPECT_EQ(ReadFile(dir / "stock.xml"), "new");
    const std::vector<std::string> names = Names(dir);
    if (previous == PreviousFile::kRemove) {
      EXPECT_EQ(names, std::vector<std::string>{"stock.xml"});
    } else {
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(ReadFile(dir / names[0]), "old") << names[0];
      platform::RemoveStaleTemporaryFiles(dir.str());
      EXPECT_EQ(Names(dir), std::vector<std::string>{"stock.xml"});
    }

    ASSERT_TRUE(Replace(dir / "new.xml", "first", previous));
    EXPECT_EQ(ReadFile(dir / "new.xml"), "first");

    std::filesystem::create_directory(dir / "folder.xml");
    WriteFile(dir / "folder.xml/keep", "kept");
    EXPECT_FALSE(Replace(dir / "folder.xml", "new", previous));
    EXPECT_EQ(ReadFile(dir / "folder.xml/keep"), "kept");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"folder.xml", "new.xml", "stock.xml"}));
  }
}

// A process killed between the swap and the removal of the previous file
// leaves the new file in place and the previous one under a temporary name
// of an ended process, which the next sweep removes.
TEST(FileReplacement, KillAfterTheSwapLeavesTheNewFileAndASweepableOldOne) {
  TempDir dir;
  WriteFile(dir / "ravelin.state", "old");
  const pid_t child = ::fork();
  if (child == 0) {
    Replace(dir / "ravelin.state", "new", PreviousFile::kLeaveForSweep);
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ReadFile(dir / "ravelin.state"), "new");
  const std::string left = ".ravelin.state." + std::to_string(child) + ".";
  const std::vector<std::string> names = Names(dir);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with(left)) << names[0];
  EXPECT_EQ(ReadFile(dir / names[0]), "old");

  platform::RemoveStaleTemporaryFiles(dir.str());
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ravelin.state"});
  EXPECT_EQ(ReadFile(dir / "ravelin.state"), "new");
}

// The sweep runs beside the files other threads of the process are writing
// (a pass's sweep beside the uploader recording its end): it removes their
// swapped-out previous files but never a file still being written, whose
// commit would then fail.
TEST(FileReplacement, SweepNeverRemovesAFileBeingWritten) {
  TempDir dir;
  WriteFile(dir / "ravelin.state", "0");
  std::atomic<bool> writing{true};
  std::thread sweeper([&] {
    while (writing) platform::RemoveStaleTemporaryFiles(dir.str());
  });
  int failed = 0;
  for (int i = 1; i <= 300; ++i) {
    FileReplacement r;
    const std::string text = std::to_string(i);
    const bool ok = r.Begin(dir / "ravelin.state", FileAccess::kReadableByAll) &&
                    platform::WriteFully(r.file(), text.data(), text.size());
    std::this_thread::yield();  // give the sweep a look at the file
    if (!ok || !r.Commit(false, PreviousFile::kLeaveForSweep)) ++failed;
  }
  writing = false;
  sweeper.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(ReadFile(dir / "ravelin.state"), "300");
  platform::RemoveStaleTemporaryFiles(dir.str());
  EXPECT_EQ(Names(dir), std::vector<std::string>{"ravelin.state"});
}

// Whatever the sizes of the pieces and reservations, and whether the blocks
// are written inline or by a thread of their own, the file holds exactly the
// bytes appended, across many block ends; a write that fails part-way (a full
// disk) fails the commit and leaves the target as it was.
TEST(AtomicFile, WritesExactlyWhatWasAppendedAcrossBlocks) {
  for (const AtomicFile::Writing writing : {AtomicFile::Writing::kInline, AtomicFile::Writing::kBeside}) {
    TempDir dir;
    std::string expected;
    AtomicFile file;
    ASSERT_TRUE(file.Open(dir / "out", FileAccess::kReadableByAll, TargetLinks::kFollow, writing));
    for (std::size_t i = 0; expected.size() < 3 * AtomicFile::kBufferSize + 12345; ++i) {
      const std::string piece(i % 7 == 0 ? 5000 : i % 13 + 1, static_cast<char>('a' + i % 26));
      if (i % 3 == 0) {
        file.Append(piece.data(), piece.size());
      } else if (i % 3 == 1) {
        char* at = file.Reserve(piece.size() + 100);
        std::copy(piece.begin(), piece.end(), at);
        file.Advance(piece.size());
      } else {
        for (const char c : piece) file.Append(c);
      }
      expected += piece;
      if (i == 500) {  // one reservation of a whole block, as a plain copy makes
        char* at = file.Reserve(AtomicFile::kBufferSize);
        std::fill(at, at + AtomicFile::kBufferSize, '#');
        file.Advance(AtomicFile::kBufferSize);
        expected.append(AtomicFile::kBufferSize, '#');
      }
    }
    EXPECT_EQ(file.size(), expected.size());
    ASSERT_TRUE(file.Commit(false));
    EXPECT_TRUE(ReadFile(dir / "out") == expected);

    WriteFile(dir / "kept", "previous");
    AtomicFile cut;
    ASSERT_TRUE(cut.Open(dir / "kept", FileAccess::kReadableByAll, TargetLinks::kFollow, writing));
    {
      testing::FileSizeLimit limit(AtomicFile::kBufferSize + 10);
      cut.Append(expected.data(), expected.size());
      EXPECT_FALSE(cut.Commit(false));
    }
    EXPECT_EQ(ReadFile(dir / "kept"), "previous");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"kept", "out"}));
  }
}

}  // namespace
}  // namespace ravelin
