#pragma once
// The main window's menu and its two accelerators. Every entry and both
// accelerators hand their command id to one router.
#include <functional>

class QMenuBar;
class QWidget;

namespace ravelin {

struct MenuEntry {
  const char* menu;  // the drop-down the entry sits in
  const char* text;  // the entry's text, "&" marking the mnemonic
  int command_id;
};

// The entries in menu order: four drop-downs, no separators.
inline constexpr MenuEntry kMenuEntries[] = {
    {"&File", "E&xit", 106},
    {"Upload", "Manual upload", 111},
    {"Configuration", "Configuration", 32771},
    {"Configuration", "XML field selection", 113},
    {"Configuration", "XML tag names", 32774},
    {"&Help", "Help", 32775},
    {"&Help", "&About ...", 105},
};

using CommandRouter = std::function<void(int command_id)>;

// Fills `bar` with the drop-downs and entries of kMenuEntries.
void BuildMainMenu(QMenuBar* bar, const CommandRouter& route);

// Alt with the character "?" and Alt with the character "/" give the About
// command while `window` is active, whichever keys produce those characters
// (with or without Shift).
void InstallAccelerators(QWidget* window, const CommandRouter& route);

}  // namespace ravelin
