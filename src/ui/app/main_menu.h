#pragma once
// The main window's menu and its two accelerators. Every entry and both
// accelerators hand their command id (command_ids.h) to one router.
#include <functional>

class QMenuBar;
class QWidget;

namespace ravelin {

using CommandRouter = std::function<void(int command_id)>;

// Fills `bar` with the four drop-downs and their entries, no separators. Each
// entry carries its command id as its data.
void BuildMainMenu(QMenuBar* bar, const CommandRouter& route);

// Alt with the character "?" and Alt with the character "/" give the About
// command while `window` is active, whichever keys produce those characters
// (with or without Shift).
void InstallAccelerators(QWidget* window, const CommandRouter& route);

}  // namespace ravelin
