#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/settings/settings_block.h"
#if !defined(_WIN32)
#include "support/file_size_limit.h"
#endif
#include "support/temp_dir.h"

namespace ravelin {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::unique_ptr<SettingsBlock> ZeroBlock() {
  auto b = std::make_unique<SettingsBlock>();
  std::memset(b.get(), 0, sizeof *b);
  return b;
}

std::string Bytes(const SettingsBlock& b) { return std::string(reinterpret_cast<const char*>(&b), sizeof b); }

TEST(SettingsFile, MissingFileGivesZeroBlockWithDefaultTagNames) {
  TempDir dir;
  auto block = ZeroBlock();
  LoadSettings(*block, dir / "rv.cfg");
  EXPECT_EQ(SlotText(block->TagNames[0]), u"item");
  EXPECT_EQ(SlotText(block->TagNames[23]), u"notes");
  EXPECT_EQ(SlotText(block->TagNames[11]), u"reorder_quantity");

  ASSERT_TRUE(SaveSettings(*block, dir / "rv.cfg"));
  const std::string saved = ReadFile(dir / "rv.cfg");
  ASSERT_EQ(saved.size(), SETTINGS_BLOCK_SIZE);
  // The only non-zero bytes are the characters of the 24 default names.
  std::string expected(SETTINGS_BLOCK_SIZE, '\0');
  for (int i = 0; i < kTagNameCount; ++i) {
    const auto name = DefaultTagName(i);
    for (std::size_t k = 0; k < name.size(); ++k)
      expected[13280 + static_cast<std::size_t>(i) * 520 + k * 2] = static_cast<char>(name[k]);
  }
  EXPECT_EQ(saved, expected);
}

TEST(SettingsFile, RoundTripKeepsReservedBytesAndStaleUnits) {
  TempDir dir;
  std::string image(SETTINGS_BLOCK_SIZE, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  // A first tag name that is set, so the defaults do not apply.
  image[13280] = 'x';
  image[13281] = 0;
  // "ab" then a terminator, then the stale units of a longer name.
  const char server[] = {'a', 0, 'b', 0, 0, 0, 'c', 0, 'd', 0};
  std::memcpy(image.data() + 4960, server, sizeof server);
  WriteFile(dir / "rv.cfg", image);

  auto block = ZeroBlock();
  LoadSettings(*block, dir / "rv.cfg");
  EXPECT_EQ(SlotText(block->FtpServer), u"ab");
  EXPECT_EQ(Bytes(*block), image);
  ASSERT_TRUE(SaveSettings(*block, dir / "rv2.cfg"));
  EXPECT_EQ(ReadFile(dir / "rv2.cfg"), image);
}

TEST(SettingsFile, ShortFileFillsLeadingFieldsAndGetsDefaults) {
  TempDir dir;
  std::string image(100, '\0');
  const std::int32_t values[] = {3, 0, 2, 0, 2, 0, 0, 0, 2};  // offsets 0..32
  std::memcpy(image.data(), values, sizeof values);
  WriteFile(dir / "rv.cfg", image);
  auto block = ZeroBlock();
  LoadSettings(*block, dir / "rv.cfg");
  EXPECT_EQ(block->UploadInterval, 3);
  EXPECT_EQ(block->LocalOnly, 2);
  EXPECT_EQ(block->HelpShown, 2);
  EXPECT_EQ(block->OutputFormat, 2);
  for (int flag : block->ExcludeFlags) EXPECT_EQ(flag, 0);
  EXPECT_EQ(SlotText(block->TagNames[0]), u"item");
  EXPECT_TRUE(SlotEmpty(block->FtpServer));
  EXPECT_TRUE(SlotEmpty(block->UploadFileName));
}

TEST(SettingsFile, LongFileUsesFirstBlockAndNextSaveShrinksIt) {
  TempDir dir;
  std::string image(SETTINGS_BLOCK_SIZE + 500, '\x01');
  image[13280] = 'i';
  image[13281] = 0;
  WriteFile(dir / "rv.cfg", image);
  auto block = ZeroBlock();
  LoadSettings(*block, dir / "rv.cfg");
  EXPECT_EQ(Bytes(*block), image.substr(0, SETTINGS_BLOCK_SIZE));
  ASSERT_TRUE(SaveSettings(*block, dir / "rv.cfg"));
  EXPECT_EQ(ReadFile(dir / "rv.cfg").size(), SETTINGS_BLOCK_SIZE);
}

TEST(SettingsFile, DefaultTagNamesRuleLooksAtFirstNameOnly) {
  TempDir dir;
  // First name empty, the others customised: all 24 are reset, nothing else.
  auto custom = ZeroBlock();
  for (int i = 1; i < kTagNameCount; ++i) SetSlotText(custom->TagNames[i], u"custom");
  custom->UploadInterval = 4;
  SetSlotText(custom->FtpServer, u"ftp.example.net");
  ASSERT_TRUE(SaveSettings(*custom, dir / "a.cfg"));
  auto a = ZeroBlock();
  LoadSettings(*a, dir / "a.cfg");
  for (int i = 0; i < kTagNameCount; ++i) EXPECT_EQ(SlotText(a->TagNames[i]), DefaultTagName(i));
  EXPECT_EQ(a->UploadInterval, 4);
  EXPECT_EQ(SlotText(a->FtpServer), u"ftp.example.net");

  // First name set, the others empty: they stay empty.
  auto sparse = ZeroBlock();
  SetSlotText(sparse->TagNames[0], u"product");
  ASSERT_TRUE(SaveSettings(*sparse, dir / "b.cfg"));
  auto b = ZeroBlock();
  LoadSettings(*b, dir / "b.cfg");
  EXPECT_EQ(SlotText(b->TagNames[0]), u"product");
  for (int i = 1; i < kTagNameCount; ++i) EXPECT_TRUE(SlotEmpty(b->TagNames[i]));
}

// POSIX file modes, file size limits and symbolic links; the Windows tests
// (tests/windows) have their own.
#if !defined(_WIN32)
TEST(SettingsFile, SaveIsOwnerOnlyAndAtomic) {
  TempDir dir;
  auto block = ZeroBlock();
  LoadDefaultTagNames(*block);
  SetSlotText(block->FtpPassword, u"secret");
  const std::string path = dir / "rv.cfg";
  ASSERT_TRUE(SaveSettings(*block, path));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The password as plain UTF-16LE at its offset.
  EXPECT_EQ(ReadFile(path).substr(35640, 12), std::string("s\0e\0c\0r\0e\0t\0", 12));

  const std::string before = ReadFile(path);
  if (::geteuid() != 0) {
    // A folder that refuses new files: the save fails and the old file stays.
    ::chmod(dir.str().c_str(), 0500);
    SetSlotText(block->FtpPassword, u"changed");
    EXPECT_FALSE(SaveSettings(*block, path));
    ::chmod(dir.str().c_str(), 0700);
    EXPECT_EQ(ReadFile(path), before);
  }
  {
    // A disk that fills up in the middle of the write: the save fails and
    // the old file stays whole.
    testing::FileSizeLimit full(1000);
    SetSlotText(block->FtpPassword, u"changed again");
    EXPECT_FALSE(SaveSettings(*block, path));
  }
  EXPECT_EQ(ReadFile(path), before);
  // A folder that is gone: nothing written, no failure beyond the result.
  EXPECT_FALSE(SaveSettings(*block, dir / "gone/rv.cfg"));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u);
}

// A settings file that is a symbolic link (to a file kept elsewhere) stays
// one: the file it points to gets the settings and keeps its permissions.
TEST(SettingsFile, SaveThroughASymbolicLinkReplacesTheFileItPointsTo) {
  TempDir dir;
  std::filesystem::create_directory(dir / "kept");
  WriteFile(dir / "kept/settings.bin", "old");
  ::chmod((dir / "kept/settings.bin").c_str(), 0640);
  std::filesystem::create_symlink(dir / "kept/settings.bin", dir / "rv.cfg");
  auto block = ZeroBlock();
  SetSlotText(block->FtpServer, u"ftp.example.com");

  ASSERT_TRUE(SaveSettings(*block, dir / "rv.cfg"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "rv.cfg"));
  EXPECT_EQ(ReadFile(dir / "kept/settings.bin"), Bytes(*block));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "kept/settings.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "kept"), {}), 1)
      << "no temporary file left";
}
#endif

TEST(SettingsBlockText, SlotWithoutTerminatorEndsAtSlotEnd) {
  auto block = ZeroBlock();
  for (auto& unit : block->FtpServer) unit = u'w';
  EXPECT_EQ(SlotText(block->FtpServer).size(), kTextSlotUnits);
  // Replacing a text keeps the units behind the new terminator.
  SetSlotText(block->UploadFileName, u"sixsix");
  SetSlotText(block->UploadFileName, u"ab");
  EXPECT_EQ(SlotText(block->UploadFileName), u"ab");
  EXPECT_EQ(block->UploadFileName[3], u's');
  // A text longer than 259 units is cut, and the terminator stays inside.
  SetSlotText(block->RemoteDirectory, std::u16string(300, u'd'));
  EXPECT_EQ(SlotText(block->RemoteDirectory).size(), 259u);
}

TEST(SettingsBlockText, IntervalNames) {
  EXPECT_EQ(IntervalName(0), u"Manual");
  EXPECT_EQ(IntervalName(1), u"5 minutes");
  EXPECT_EQ(IntervalName(4), u"20 minutes");
  EXPECT_EQ(IntervalName(5), u"Manual");
  EXPECT_EQ(IntervalName(-1), u"Manual");
}

TEST(SettingsBlockText, UploadPeriods) {
  using std::chrono::milliseconds;
  const struct {
    std::int32_t interval;
    milliseconds period;
  } cases[] = {
      {0, milliseconds(0)},
      {-3, milliseconds(0)},
      {1, milliseconds(300000)},
      {4, milliseconds(1200000)},
      {7, milliseconds(2100000)},        // beyond the dialog's list, still a timer
      {7158, milliseconds(2147400000)},  // the last one that fits
      {7159, milliseconds(2147483647)},  // longer ones stop at the longest
      {2147483647, milliseconds(2147483647)},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadPeriod(c.interval), c.period) << c.interval;
}

}  // namespace
}  // namespace ravelin
