#pragma once
// The field selection dialog: which values the export holds.
class QWidget;

namespace ravelin {
struct SettingsBlock;

// Runs the dialog modally over `owner`; returns 1 for OK and 2 for Cancel.
int RunFieldSelectionDialog(QWidget* owner, SettingsBlock& settings);

}  // namespace ravelin
