#pragma once
// The XML element names dialog.
#include <QDialog>
#include <array>

#include "core/settings/settings_block.h"

class QLineEdit;
class QWidget;

namespace ravelin {

// The ids of the dialog's edits, by the value they name, and of its
// "Defaults" button, which is also the result it closes the dialog with (OK
// and Cancel: kIdOk, kIdCancel).
namespace tag_name_ids {
inline constexpr int kItem = 1000;
inline constexpr int kNumber = 1001;
inline constexpr int kDescription = 1006;
inline constexpr int kSku1 = 1007;
inline constexpr int kSku2 = 1003;
inline constexpr int kSku3 = 1005;
inline constexpr int kSku4 = 1048;
inline constexpr int kCostPrice = 1030;
inline constexpr int kTradePrice = 1031;
inline constexpr int kRetailPrice = 1032;
inline constexpr int kQuantity = 1033;
inline constexpr int kReorderQuantity = 1034;
inline constexpr int kTax = 1035;
inline constexpr int kDisplayCategory = 1036;
inline constexpr int kCategory = 1037;
inline constexpr int kFormat = 1038;
inline constexpr int kDateAdded = 1039;
inline constexpr int kLastUsed = 1040;
inline constexpr int kOrderCode = 1041;
inline constexpr int kMinimumOrder = 1042;
inline constexpr int kTotalSold = 1043;
inline constexpr int kLocation = 1044;
inline constexpr int kWebSite = 1045;
inline constexpr int kNotes = 1046;
inline constexpr int kDefaults = 1028;
}  // namespace tag_name_ids

// Runs the dialog modally over `owner`; returns kIdOk, kIdCancel or
// tag_name_ids::kDefaults.
int RunTagNamesDialog(QWidget* owner, SettingsBlock& settings);

// Element names are stored cut to this many characters.
inline constexpr int kTagNameMaxUnits = 18;

// The dialog itself, usable without exec(). accept() stores the 24 names (each
// cut to 18 characters) and closes with kIdOk only when every one is a valid
// element name; otherwise it names the field in a message box, puts the focus
// on its edit, stores nothing and stays open. "Defaults" loads the default
// names into the block and closes with kDefaults; reject() closes with kIdCancel.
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
