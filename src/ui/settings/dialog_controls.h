#pragma once
// Building blocks shared by the dialogs: the dialog frame, controls placed at
// their template rectangles (in dialog units), control ids and tab order.
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "core/settings/settings_block.h"

class QDialog;
class QLabel;
class QLineEdit;
class QCheckBox;
class QPushButton;

namespace ravelin {

// The ids of the OK and Cancel buttons of every dialog. A dialog ends with the
// id of the button that closed it as its result; Escape and the close box
// count as Cancel.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
// The id of a control that is never looked up (labels).
inline constexpr int kNoId = -1;

// A QString's UTF-16 units as a view, valid while `text` is unchanged.
std::u16string_view Utf16View(const QString& text);

// The text of a settings slot.
QString SlotQString(const TextSlot& slot);

// The name under which a control with template id `id` can be found
// ("id1000"); the id is also kept in the property "controlId".
QString ControlName(int id);

// Gives `control` the template id `id` (its name and "controlId" property).
void SetControlId(QWidget& control, int id);

// The control with template id `id` among the children of `dialog`.
template <typename T>
T* FindControl(const QWidget& dialog, int id) {
  return dialog.findChild<T*>(ControlName(id));
}

// The dialogs' font: the application font at 8 points, the size the control
// rectangles were laid out for, with its letters drawn 0.2 pixels closer. The
// usual Linux sans-serif face (DejaVu Sans) runs wider than the face the
// rectangles were made for; so tightened, every label and box text fits its
// rectangle, while the dialog units (measured with the same font) keep their
// size.
inline constexpr qreal kDialogFontPointSize = 8;
inline constexpr qreal kDialogLetterSpacingPx = -0.2;

// Sets caption, dialog font (see above) and the fixed client size of w x h dialog units; no context-help
// button.
void SetUpDialogFrame(QDialog& dialog, const QString& caption, int w, int h);

// Moves `dialog` to the centre of the working area of its owner's screen (the
// primary screen when it has no owner), as the settings dialogs open.
void CentreOnScreen(QDialog& dialog);

// Places `control` at (x, y, w, h) dialog units of its parent, measured with
// the parent's font.
void PlaceControl(QWidget& control, int x, int y, int w, int h);

// Labels take no focus. `wrap` lets the text run over several lines.
QLabel* AddLabel(QDialog& dialog, const QString& text, int x, int y, int w, int h,
                 Qt::Alignment alignment = Qt::AlignLeft, bool wrap = false);

// A single-line edit with id `id`; no length limit (limits apply on reading).
QLineEdit* AddEdit(QDialog& dialog, int id, int x, int y, int w, int h);

QCheckBox* AddCheckBox(QDialog& dialog, int id, const QString& text, int x, int y, int w, int h);

// A push button. `is_default` makes it the button Enter presses;
// `tab_stop` false leaves it out of the tab order (it still takes a click).
QPushButton* AddPushButton(QDialog& dialog, int id, const QString& text, int x, int y, int w, int h,
                           bool is_default = false, bool tab_stop = true);

// Links the controls into one tab chain in the given order (template order).
void ChainTabOrder(std::initializer_list<QWidget*> controls);

// One control of a dialog template: its kind, id, text and rectangle in
// dialog units.
enum class ControlKind {
  kLabel,          // static text, left-aligned, wrapped at its width
  kCentredLabel,   // static text, centred, wrapped at its width
  kEdit,           // single-line edit
  kPasswordEdit,   // single-line edit showing its characters masked
  kComboBox,       // drop-down list with an edit field that completes nothing; h is the
                   // dropped-down list's height
  kCheckBox,       //
  kRadioButton,    // no tab stop; the radio buttons of a dialog form one group
  kDefaultButton,  // the push button Enter presses
  kButton,         // push button
};
struct ControlTemplate {
  ControlKind kind;
  int id;
  const char* text;  // Latin-1; nullptr for none
  int x, y, w, h;
};

// Creates the controls of `table` in its order, which is also the order of
// the tab chain, and returns them in that order.
std::vector<QWidget*> AddControls(QDialog& dialog, std::span<const ControlTemplate> table);

}  // namespace ravelin
