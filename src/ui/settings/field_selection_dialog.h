#pragma once
// The field selection dialog: which values the export holds.
#include <QDialog>
#include <array>

#include "core/settings/settings_block.h"

class QCheckBox;
class QWidget;

namespace ravelin {

// The ids of the dialog's check boxes (OK and Cancel: kIdOk, kIdCancel).
namespace field_selection_ids {
inline constexpr int kNumber = 1008;
inline constexpr int kDescription = 1009;
inline constexpr int kSku1 = 1010;
inline constexpr int kSku2 = 1049;
inline constexpr int kSku3 = 1050;
inline constexpr int kSku4 = 1011;
inline constexpr int kCostPrice = 1012;
inline constexpr int kTradePrice = 1013;
inline constexpr int kRetailPrice = 1014;
inline constexpr int kQuantity = 1015;
inline constexpr int kReorderQuantity = 1016;
inline constexpr int kTax = 1017;
inline constexpr int kDisplayCategory = 1018;
inline constexpr int kCategory = 1019;
inline constexpr int kFormat = 1020;
inline constexpr int kDateAdded = 1021;
inline constexpr int kLastUsed = 1022;
inline constexpr int kOrderCode = 1023;
inline constexpr int kMinimumOrder = 1024;
inline constexpr int kTotalSold = 1025;
inline constexpr int kNotes = 1026;
inline constexpr int kLocation = 1027;
inline constexpr int kWebSite = 1029;
}  // namespace field_selection_ids

// Runs the dialog modally over `owner`; returns kIdOk or kIdCancel.
int RunFieldSelectionDialog(QWidget* owner, SettingsBlock& settings);

// The dialog itself, usable without exec(): constructing it shows the flags
// (a box is checked exactly when its flag is 0); accept() writes all 21 flags
// as 0 or 2 and closes with kIdOk, reject() closes with kIdCancel.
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
