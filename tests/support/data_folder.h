#pragma once
// A temporary data folder with its paths and a settings block, removed with
// its content when the test ends. The block starts all zero with the default
// element names, as after a first start without a settings file.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/settings/settings_block.h"
#include "support/temp_dir.h"

namespace ravelin::testing {

struct TempDataFolder {
  TempDir dir;
  Paths paths = PathsInDataFolder(dir.str());
  std::unique_ptr<SettingsBlock> settings = std::make_unique<SettingsBlock>();

  TempDataFolder() { LoadDefaultTagNames(*settings); }

  std::string Path(std::string_view name) const { return dir / name; }
  std::string Read(std::string_view name) const { return ReadFile(dir / name); }
  // Writes inventory.dat as the shop program left it an hour ago: a pass
  // reads a file written just now only once it has been left alone for a
  // moment.
  void WriteInventory(std::string_view bytes) const {
    WriteFile(paths.InventoryPath, bytes);
    std::filesystem::last_write_time(paths.InventoryPath,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // The export file the settings name, as it is now.
  std::string ExportFile() const { return ReadFile(ExportFilePath(paths.DataFolder, *settings)); }

  void SetFtpAccount(std::u16string_view server, std::u16string_view user, std::u16string_view password) {
    SetSlotText(settings->FtpServer, server);
    SetSlotText(settings->FtpUserName, user);
    SetSlotText(settings->FtpPassword, password);
  }

  // Writes the block as rv.cfg and returns the file's bytes.
  std::string SaveSettings() const {
    ravelin::SaveSettings(*settings, paths.SettingsPath);
    return ReadFile(paths.SettingsPath);
  }
};

}  // namespace ravelin::testing
