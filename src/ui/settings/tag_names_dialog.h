#pragma once
// The XML element names dialog.
#include <QDialog>
#include <array>

#include "core/settings/settings_block.h"

class QLineEdit;
class QWidget;

namespace ravelin {

// Runs the dialog modally over `owner`; returns 1 for OK, 2 for Cancel and
// 1028 after "Defaults".
int RunTagNamesDialog(QWidget* owner, SettingsBlock& settings);

// Element names are stored cut to this many characters.
inline constexpr int kTagNameMaxUnits = 18;
inline constexpr int kDefaultsButtonId = 1028;

// The dialog itself, usable without exec(). accept() stores the 24 names (each
// cut to 18 characters) and closes with 1 only when every one is a valid
// element name; otherwise it names the field in a message box, puts the focus
// on its edit, stores nothing and stays open. "Defaults" loads the default
// names into the block and closes with 1028; reject() closes with 2.
class TagNamesDialog : public QDialog {
  Q_OBJECT

 public:
  TagNamesDialog(QWidget* owner, SettingsBlock& settings);

  void accept() override;
  void reject() override;

 private:
  void ApplyDefaults();

  SettingsBlock& settings_;
  std::array<QLineEdit*, kTagNameCount> edits_{};  // in TagNames order
};

}  // namespace ravelin
