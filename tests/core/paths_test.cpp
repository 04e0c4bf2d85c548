/*
 * Checks how the program's file paths are built from a user configuration folder: the data folder
 * is Quillet/Tillbook below that folder, each file path adds a fixed file name to the data folder,
 * and the configuration folder itself comes from XDG_CONFIG_HOME or HOME. The export file name is
 * taken from the settings and appended as it stands.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/app/paths.h"

namespace ravelin {
namespace {

TEST(Paths, DerivedFromTheConfigFolder) {
  const Paths p = DerivePaths("/home/user/.config");
  EXPECT_EQ(p.DataFolder, "/home/user/.config/Quillet/Tillbook");
  EXPECT_EQ(p.SettingsPath, "/home/user/.config/Quillet/Tillbook/rv.cfg");
  EXPECT_EQ(p.InventoryPath, "/home/user/.config/Quillet/Tillbook/inventory.dat");
  EXPECT_EQ(p.WorkingCopyPath, "/home/user/.config/Quillet/Tillbook/inventoryrv.dat");
  EXPECT_EQ(p.SpecimenPagePath, "/home/user/.config/Quillet/Tillbook/inventor.htm");
  EXPECT_EQ(p.LockPath, "/home/user/.config/Quillet/Tillbook/ravelin.lock");
  EXPECT_EQ(p.StatePath, "/home/user/.config/Quillet/Tillbook/ravelin.state");
}

// Trailing slashes on the base become one separator, so "/cfg///" and the root "/" each give a
// single slash before Quillet.
TEST(Paths, ExactlyOneSeparatorWhateverTheBaseEndsWith) {
  EXPECT_EQ(DerivePaths("/cfg/").DataFolder, "/cfg/Quillet/Tillbook");
  EXPECT_EQ(DerivePaths("/cfg///").DataFolder, "/cfg/Quillet/Tillbook");
  EXPECT_EQ(DerivePaths("/").DataFolder, "/Quillet/Tillbook");
}

// Sets process environment variables and restores them at the end, so other tests see the values
// they started with. An empty or relative XDG_CONFIG_HOME falls back to HOME plus ".config", and
// HOME's trailing slash is not doubled.
TEST(Paths, ConfigFolderFromEnvironment) {
  const char* saved_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* saved_home = std::getenv("HOME");
  const std::string xdg = saved_xdg ? saved_xdg : "";
  const std::string home = saved_home ? saved_home : "";

  ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
  EXPECT_EQ(platform::UserConfigFolder(), "/x/cfg");
  ::setenv("HOME", "/home/shop/", 1);
  ::setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(platform::UserConfigFolder(), "/home/shop/.config");
  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // not absolute: ignored
  EXPECT_EQ(platform::UserConfigFolder(), "/home/shop/.config");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::UserConfigFolder(), "/home/shop/.config");

  // A variable that was absent at the start is unset again rather than set to an empty string.
  saved_xdg ? ::setenv("XDG_CONFIG_HOME", xdg.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  saved_home ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

// The name gets one slash in front and no other change, so a name that starts with a slash gives
// "//". The UTF-16 text comes out as UTF-8, with é as the two bytes C3 A9.
TEST(Paths, ExportFilePathTakesTheNameAsItStands) {
  SettingsBlock s{};
  SetSlotText(s.UploadFileName, u"inventor.xml");
  EXPECT_EQ(ExportFilePath("/d/Quillet/Tillbook", s), "/d/Quillet/Tillbook/inventor.xml");
  SetSlotText(s.UploadFileName, u"/sub/stock \u00e9.csv");
  EXPECT_EQ(ExportFilePath("/d", s), "/d//sub/stock \xc3\xa9.csv");
}

// A 5000-character base still gives a whole path, with nothing cut off.
TEST(Paths, LongPathsAreNeverCut) {
  const std::string base = "/" + std::string(5000, 'a');
  const Paths p = DerivePaths(base);
  EXPECT_EQ(p.WorkingCopyPath, base + "/Quillet/Tillbook/inventoryrv.dat");
}

}  // namespace
}  // namespace ravelin
