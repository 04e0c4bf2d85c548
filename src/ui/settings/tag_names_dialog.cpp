/*
 * Builds the XML tag names dialog from the kFields table, one label and one edit per TagNames
 * slot, each edit filled from the settings block. The constructor lays out the left column,
 * inserts the Defaults button into the tab chain where the right column begins, then chains the
 * right column's edits after it. accept checks every name with CheckXmlElementName before storing
 * any, so one bad name leaves the whole block untouched. ApplyDefaults instead rewrites the block
 * itself and ends the dialog with kDefaults.
 */
#include "ui/settings/tag_names_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <string_view>

#include "core/settings/xml_element_name.h"
#include "ui/settings/dialog_controls.h"

namespace ravelin {
namespace {

using namespace tag_name_ids;

// One layout row: the label text with its left, top and width (height kLabelHeight), and the
// edit's id with its top-left corner (size kEditWidth by kEditHeight).
struct TagField {
  const char* label;
  int label_x, label_y, label_w;
  int edit_id;
  int edit_x, edit_y;
};

// The label and edit pairs in TagNames order; the left column ends with
// "Reorder quantity" (index 11), the right column starts with "Tax".
constexpr TagField kFields[kTagNameCount] = {
    {"Item", 10, 9, 16, kItem, 80, 7},
    {"Number", 10, 22, 26, kNumber, 80, 20},
    {"Description", 10, 36, 36, kDescription, 80, 34},
    {"SKU 1", 10, 50, 20, kSku1, 80, 48},
    {"SKU 2", 10, 64, 20, kSku2, 80, 62},
    {"SKU 3", 10, 78, 20, kSku3, 80, 76},
    {"SKU 4", 10, 92, 20, kSku4, 80, 90},
    {"Cost price", 10, 106, 33, kCostPrice, 80, 104},
    {"Trade price", 10, 120, 37, kTradePrice, 80, 118},
    {"Retail price", 10, 134, 36, kRetailPrice, 80, 132},
    {"Quantity", 10, 148, 29, kQuantity, 80, 146},
    {"Reorder quantity", 10, 162, 56, kReorderQuantity, 80, 160},
    {"Tax", 213, 9, 13, kTax, 283, 7},
    {"Display category", 213, 23, 54, kDisplayCategory, 283, 20},
    {"Category", 213, 36, 31, kCategory, 283, 35},
    {"Format", 213, 51, 24, kFormat, 283, 49},
    {"Date added", 213, 65, 38, kDateAdded, 283, 63},
    {"Last used", 213, 79, 32, kLastUsed, 283, 76},
    {"Order code", 213, 92, 37, kOrderCode, 283, 91},
    {"Minimum order", 213, 107, 47, kMinimumOrder, 283, 105},
    {"Total sold", 213, 121, 32, kTotalSold, 283, 119},
    {"Location", 213, 135, 28, kLocation, 283, 132},
    {"Web site", 213, 148, 29, kWebSite, 283, 147},
    {"Notes", 213, 161, 20, kNotes, 283, 160},
};
// Index where the constructor's loop adds the Defaults button; it must equal the position of
// "Tax", the first right-column row in kFields.
constexpr int kLeftColumnCount = 12;
constexpr int kLabelHeight = 8;
constexpr int kEditWidth = 100;
constexpr int kEditHeight = 12;

// Converts the checker's UTF-16 text to a QString, passing the length so the view need not end in
// a null.
QString ProblemText(XmlNameProblem problem) {
  const std::u16string_view text = XmlNameProblemText(problem);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TagNamesDialog::TagNamesDialog(QWidget* owner, SettingsBlock& settings)
    : QDialog(owner), settings_(settings) {
  SetUpDialogFrame(*this, QStringLiteral("XML tag field output names"), 391, 228);
  CentreOnScreen(*this);

  // The tab chain starts OK then Cancel; every later control is linked after the previous one,
  // giving OK, Cancel, edits 0 to 11, Defaults, edits 12 onward.
  QPushButton* ok = AddPushButton(*this, kIdOk, QStringLiteral("OK"), 227, 194, 50, 27, true);
  QPushButton* cancel = AddPushButton(*this, kIdCancel, QStringLiteral("Cancel"), 333, 194, 50, 27);
  QWidget::setTabOrder(ok, cancel);
  QWidget* previous = cancel;
  QPushButton* defaults = nullptr;
  for (int i = 0; i < kTagNameCount; ++i) {
    // Adding Defaults at the column switch puts it in the tab order between the two columns rather
    // than at the end.
    if (i == kLeftColumnCount) {
      defaults = AddPushButton(*this, kDefaults, QStringLiteral("Defaults"), 283, 173, 100, 12, false, false);
      QWidget::setTabOrder(previous, defaults);
      previous = defaults;
    }
    const TagField& field = kFields[i];
    AddLabel(*this, QString::fromLatin1(field.label), field.label_x, field.label_y, field.label_w,
             kLabelHeight);
    QLineEdit* edit = AddEdit(*this, field.edit_id, field.edit_x, field.edit_y, kEditWidth, kEditHeight);
    // Edit i shows TagNames[i] and is kept in edits_[i], so accept can write each edit back to the
    // same slot.
    edit->setText(SlotQString(settings_.TagNames[i]));
    QWidget::setTabOrder(previous, edit);
    previous = edit;
    edits_[static_cast<std::size_t>(i)] = edit;
  }
  AddLabel(*this,
           QStringLiteral("The XML tag names may be changed for the upload file to be used with "
                          "other applications, say to work with a free shopping cart ecommerce "
                          "solution."),
           9, 187, 196, 32, Qt::AlignLeft, true);

  connect(ok, &QPushButton::clicked, this, &TagNamesDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &TagNamesDialog::reject);
  connect(defaults, &QPushButton::clicked, this, &TagNamesDialog::ApplyDefaults);
}

void TagNamesDialog::accept() {
  // Check every name first, as it would be stored: a name that is not a valid
  // element name would make the whole export unreadable.
  std::array<QString, kTagNameCount> names;
  for (int i = 0; i < kTagNameCount; ++i) {
    QLineEdit* edit = edits_[static_cast<std::size_t>(i)];
    // The text is cut to kTagNameMaxUnits before checking, so the checked name is exactly what
    // gets stored; a 20-character entry is checked and stored as its first 18.
    QString name = edit->text().left(kTagNameMaxUnits);
    const XmlNameProblem problem = CheckXmlElementName(Utf16View(name));
    if (problem != XmlNameProblem::kNone) {
      QMessageBox::warning(
          this, windowTitle(),
          QStringLiteral("The XML tag name for \"%1\" is not valid. %2\n\nPlease correct it; "
                         "no name has been changed.")
              .arg(QString::fromLatin1(kFields[i].label), ProblemText(problem)));
      edit->setFocus();
      edit->selectAll();
      // Returning before the second loop keeps the dialog open and stores nothing, not even the
      // names already checked.
      return;
    }
    names[static_cast<std::size_t>(i)] = std::move(name);
  }
  // Only reached when all names passed, so the block is changed all at once or not at all.
  for (int i = 0; i < kTagNameCount; ++i) {
    SetSlotText(settings_.TagNames[i], Utf16View(names[static_cast<std::size_t>(i)]), kTagNameMaxUnits);
  }
  done(kIdOk);
}

void TagNamesDialog::reject() { done(kIdCancel); }

// Writes the defaults straight into the block rather than into the edits, then closes; exec()
// returns kDefaults.
void TagNamesDialog::ApplyDefaults() {
  LoadDefaultTagNames(settings_);
  done(kDefaults);
}

int RunTagNamesDialog(QWidget* owner, SettingsBlock& settings) {
  TagNamesDialog dialog(owner, settings);
  // exec() returns the code passed to done(): kIdOk, kIdCancel or kDefaults.
  return dialog.exec();
}

}  // namespace ravelin
