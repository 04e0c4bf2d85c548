#pragma once
// The XML element names dialog.
class QWidget;

namespace ravelin {
struct SettingsBlock;

// Runs the dialog modally over `owner`; returns 1 for OK, 2 for Cancel and
// 1028 after "Defaults".
int RunTagNamesDialog(QWidget* owner, SettingsBlock& settings);

}  // namespace ravelin
