#pragma once
// The command ids of the main window: the menu entries, the picture buttons
// and the accelerators all send these numbers to one router.

namespace ravelin {

inline constexpr int kCmdAbout = 105;
inline constexpr int kCmdExit = 106;
inline constexpr int kCmdConfigurationButton = 110;
inline constexpr int kCmdManualUpload = 111;
inline constexpr int kCmdFieldSelection = 113;
inline constexpr int kCmdConfiguration = 32771;
inline constexpr int kCmdTagNames = 32774;
inline constexpr int kCmdHelp = 32775;
// The last entry of the Configuration menu: the connection settings
// (ravelin.conf), which have no picture button.
inline constexpr int kCmdConnection = 32776;

}  // namespace ravelin
