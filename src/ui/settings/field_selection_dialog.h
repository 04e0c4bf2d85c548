#pragma once
// The field selection dialog: which values the export holds.
#include <QDialog>
#include <array>

#include "core/settings/settings_block.h"

class QCheckBox;
class QWidget;

namespace ravelin {

// Runs the dialog modally over `owner`; returns 1 for OK and 2 for Cancel.
int RunFieldSelectionDialog(QWidget* owner, SettingsBlock& settings);

// The dialog itself, usable without exec(): constructing it shows the flags
// (a box is checked exactly when its flag is 0); accept() writes all 21 flags
// as 0 or 2 and closes with 1, reject() closes with 2.
class FieldSelectionDialog : public QDialog {
  Q_OBJECT

 public:
  FieldSelectionDialog(QWidget* owner, SettingsBlock& settings);

  void accept() override;
  void reject() override;

 private:
  SettingsBlock& settings_;
  std::array<QCheckBox*, kExportFieldCount> boxes_{};  // in flag order
};

}  // namespace ravelin
