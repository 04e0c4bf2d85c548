// The platform layer: opening for reading, locks between holders, and what
// the start of the window program checks with them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <future>
#include <thread>

#include "core/app/data_folder_checks.h"
#include "core/platform/file.h"
#include "core/platform/file_lock.h"
#include "support/temp_dir.h"

namespace ravelin {
namespace {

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

}  // namespace
}  // namespace ravelin
