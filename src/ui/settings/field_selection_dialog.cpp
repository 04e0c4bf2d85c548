/*
 * Shows one check box per export field and maps each optional field to one slot of
 * settings.ExcludeFlags. Number and Description are always exported, so their boxes are shown
 * checked and disabled. Every other box is stored in boxes_ at its flag index and starts checked
 * when that flag says the field is exported. accept() writes every flag back from its box in one
 * pass; reject() closes without touching the settings, which the dialog holds by reference and
 * which must therefore outlive it.
 */
#include "ui/settings/field_selection_dialog.h"

#include <QCheckBox>
#include <QPushButton>

#include "ui/settings/dialog_controls.h"

namespace ravelin {
namespace {

using namespace field_selection_ids;

struct FieldBox {
  int id;
  const char* text;
  int x, y, w;
  int flag;  // index into ExcludeFlags; -1 for the values always exported
};

// The check boxes in template order. The right column shows "Location",
// "Web site", "Notes" from top to bottom, while ids and flags run "Notes",
// "Location", "Web site".
constexpr FieldBox kBoxes[] = {
    {kNumber, "Number", 7, 11, 41, -1},
    {kDescription, "Description", 7, 22, 51, -1},
    {kSku1, "SKU 1", 7, 33, 35, 0},
    {kSku2, "SKU 2", 7, 44, 35, 1},
    {kSku3, "SKU 3", 7, 55, 35, 2},
    {kSku4, "SKU 4", 7, 66, 35, 3},
    {kCostPrice, "Cost price", 7, 77, 48, 4},
    {kTradePrice, "Trade price", 7, 88, 52, 5},
    {kRetailPrice, "Retail price", 7, 98, 51, 6},
    {kQuantity, "Quantity", 7, 109, 44, 7},
    {kReorderQuantity, "Reorder quantity", 7, 120, 71, 8},
    {kTax, "Tax", 92, 11, 28, 9},
    {kDisplayCategory, "Display category", 92, 21, 69, 10},
    {kCategory, "Category", 92, 31, 46, 11},
    {kFormat, "Format", 92, 41, 39, 12},
    {kDateAdded, "Date added", 92, 51, 53, 13},
    {kLastUsed, "Last used", 92, 61, 47, 14},
    {kOrderCode, "Order code", 92, 71, 52, 15},
    {kMinimumOrder, "Minimum order", 92, 81, 62, 16},
    {kTotalSold, "Total sold", 92, 91, 47, 17},
    {kNotes, "Notes", 92, 120, 35, 18},
    {kLocation, "Location", 92, 100, 43, 19},
    {kWebSite, "Web site", 92, 110, 44, 20},
};
constexpr int kBoxHeight = 10;
// Used only to check the table's length below.
constexpr int kFirstFlaggedBox = 2;  // after "Number" and "Description"
constexpr int kLabelBeforeBox = 6;   // the label stands before "Cost price"

}  // namespace

FieldSelectionDialog::FieldSelectionDialog(QWidget* owner, SettingsBlock& settings)
    : QDialog(owner), settings_(settings) {
  SetUpDialogFrame(*this, QStringLiteral("Selection"), 226, 185);
  CentreOnScreen(*this);

  // OK and Cancel are created first, and the tab chain runs OK, Cancel, then the boxes in table
  // order, so Notes is reached before Location and Web site although it stands below them.
  QPushButton* ok = AddPushButton(*this, kIdOk, QStringLiteral("OK"), 170, 152, 50, 27, true);
  QPushButton* cancel = AddPushButton(*this, kIdCancel, QStringLiteral("Cancel"), 169, 116, 50, 27);
  QWidget* previous = cancel;
  QWidget::setTabOrder(ok, cancel);
  int index = 0;
  for (const FieldBox& field : kBoxes) {
    // The label is created inside the loop but is never linked into the tab chain, which covers
    // only the boxes.
    if (index == kLabelBeforeBox) {
      AddLabel(*this,
               QStringLiteral("Please select the fields in the upload. The file size may be "
                              "considerably reduced by limiting the fields required."),
               7, 154, 149, 27, Qt::AlignLeft, true);
    }
    QCheckBox* box =
        AddCheckBox(*this, field.id, QString::fromLatin1(field.text), field.x, field.y, field.w, kBoxHeight);
    QWidget::setTabOrder(previous, box);
    previous = box;
    if (field.flag < 0) {
      box->setChecked(true);
      box->setEnabled(false);
    } else {
      boxes_[static_cast<std::size_t>(field.flag)] = box;
      // Any value other than kFieldExported shows the box unchecked.
      box->setChecked(settings_.ExcludeFlags[field.flag] == kFieldExported);
    }
    ++index;
  }
  // There are 23 table entries: 2 fixed boxes plus one for each flag from 0 to 20, each flag used
  // once, so every slot of boxes_ is set before accept() reads it.
  static_assert(std::size(kBoxes) == kFirstFlaggedBox + kExportFieldCount);

  connect(ok, &QPushButton::clicked, this, &FieldSelectionDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &FieldSelectionDialog::reject);
}

void FieldSelectionDialog::accept() {
  for (int flag = 0; flag < kExportFieldCount; ++flag) {
    // An unchecked box writes kFieldLeftOut whatever the flag held before.
    settings_.ExcludeFlags[flag] =
        boxes_[static_cast<std::size_t>(flag)]->isChecked() ? kFieldExported : kFieldLeftOut;
  }
  done(kIdOk);
}

void FieldSelectionDialog::reject() { done(kIdCancel); }

// Returns kIdOk when OK stored the flags, kIdCancel otherwise.
int RunFieldSelectionDialog(QWidget* owner, SettingsBlock& settings) {
  FieldSelectionDialog dialog(owner, settings);
  return dialog.exec();
}

}  // namespace ravelin
