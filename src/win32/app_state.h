#pragma once
// The window program's process-wide state: what the entry routine loads and
// creates, and what the window procedures and dialogs work on. There is one
// main window and one log view per process.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "core/app/paths.h"
#include "core/log/log_view_geometry.h"
#include "core/upload/pass_state.h"
#include "core/upload/upload_status.h"

namespace ravelin {
class SessionLog;
class Uploader;
struct SettingsBlock;
}  // namespace ravelin

namespace ravelin::win32 {

struct AppState {
  HINSTANCE instance = nullptr;
  SettingsBlock* settings = nullptr;  // all bytes zero until loaded at start
  SessionLog* log = nullptr;
  Uploader* uploader = nullptr;
  std::wstring working_folder;  // where the specimen page is copied from
  Paths paths;

  // Bitmaps, loaded once at start and kept for the process.
  HBITMAP face_configuration = nullptr;    // 130, button 110
  HBITMAP face_manual_upload = nullptr;    // 132, button 111
  HBITMAP face_field_selection = nullptr;  // 135, button 113
  HBITMAP face_tag_names = nullptr;        // 138, button 32774
  HBITMAP face_pressed = nullptr;          // 139, whichever button is pressed
  HBITMAP logo = nullptr;                  // 134, drawn by the log view

  HWND main_window = nullptr;
  HWND log_view = nullptr;
  HWND buttons[4] = {};  // in creation order: 110, 111, 113, 32774
  LogViewGeometry log_geometry;

  // The start was refused (no inventory file): the settings were never
  // loaded, so they are not saved either.
  bool start_refused = false;

  // The uploads at a glance (the tray): the status, whether the pass that
  // runs now was started by the timer, when the timer was last started
  // (GetTickCount64), and the pass starts and ends the passes reported from
  // their threads, queued for the window thread.
  UploadStatus upload_status;
  bool pass_timed = false;
  std::uint64_t timer_started_ms = 0;
  bool tray_shown = false;
  std::mutex pass_events_mutex;
  std::deque<std::pair<PassEvent, PassState>> pass_events;
};

AppState& App();

}  // namespace ravelin::win32
