#pragma once
// Helpers of the window tests: a data folder under a temporary per-user
// folder (the window derives its data folder from that one, so the bare data
// folder of data_folder.h does not serve here), the lines of a session log,
// and (modal_answerer.h) a way to answer the modal dialog a command opens.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/app/paths.h"
#include "core/log/session_log.h"
#include "core/settings/settings_block.h"
#include "core/upload/uploader.h"
#include "support/log_lines.h"
#include "support/modal_answerer.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"
#include "ui/app/main_window.h"

namespace ravelin::testing {

// A per-user folder with the data folder in it, and a working folder to start
// from. Nothing is in the data folder until a test puts it there.
class DataFolderFixture {
 public:
  DataFolderFixture() : app_data_(root_ / "config"), working_(root_ / "cwd") {
    paths_ = DerivePaths(app_data_);
    std::filesystem::create_directories(paths_.DataFolder);
    std::filesystem::create_directories(working_);
  }

  const std::string& app_data() const { return app_data_; }
  const std::string& working() const { return working_; }
  const Paths& paths() const { return paths_; }
  std::string root() const { return root_.str(); }

  // An inventory of `items` live records numbered 1..items.
  void WriteInventory(int items = 3) {
    std::string bytes;
    for (int i = 1; i <= items; ++i)
      bytes += RecordBuilder().Number(i).Text("description", "Item " + std::to_string(i)).bytes();
    WriteFile(paths_.InventoryPath, bytes);
  }

  // A settings file: the defaults of a first start, changed by `edit`.
  void WriteSettings(const std::function<void(SettingsBlock&)>& edit) {
    auto block = std::make_unique<SettingsBlock>();
    LoadDefaultTagNames(*block);
    edit(*block);
    WriteFile(paths_.SettingsPath,
              std::string_view(reinterpret_cast<const char*>(block.get()), sizeof(SettingsBlock)));
  }

  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

 private:
  TempDir root_;
  std::string app_data_;
  std::string working_;
  Paths paths_;
};

// The lines of a session log (LogLines) as Qt texts, which Qt Test prints
// when a comparison fails.
inline QStringList LogQLines(const SessionLog& log) {
  QStringList lines;
  for (const std::string& line : LogLines(log)) lines << QString::fromStdString(line);
  return lines;
}

// A window over its own data folder, settings, log and uploader, destroyed in
// the program's order (window first).
struct WindowHarness {
  DataFolderFixture data;
  SessionLog log;
  std::unique_ptr<SettingsBlock> settings = std::make_unique<SettingsBlock>();
  Uploader uploader{log};
  std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(*settings, log, uploader);

  ~WindowHarness() {
    window.reset();
    uploader.Shutdown(std::chrono::seconds(1));
  }
  MainWindow::StartResult Start() { return window->Start(data.app_data(), data.working()); }
};

// A harness started over an inventory and a settings file: local-only,
// help already shown, then changed by `edit`.
inline std::unique_ptr<WindowHarness> StartedWindow(const std::function<void(SettingsBlock&)>& edit = {}) {
  auto h = std::make_unique<WindowHarness>();
  h->data.WriteInventory();
  h->data.WriteSettings([&](SettingsBlock& b) {
    b.LocalOnly = kSwitchOn;
    b.HelpShown = kSwitchOn;
    if (edit) edit(b);
  });
  if (h->Start() != MainWindow::StartResult::kStarted) return nullptr;
  return h;
}

}  // namespace ravelin::testing
