/*
 * Creates the Qt controls of the settings dialogs and places each one at a rectangle given in
 * dialog units, converted to pixels with the parent's font metrics. Each control given an id gets
 * the object name ControlName(id) and the property controlId, which is how FindControl finds it
 * later. SetUpDialogFrame sets the dialog font and fixed size and must run before controls are
 * placed, since PlaceControl measures with the parent's font. Tab order is linked explicitly,
 * either from a list or, in AddControls, from the template order of the controls that take tab
 * focus.
 */
#include "ui/settings/dialog_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "ui/settings/dialog_units.h"

namespace ravelin {
std::u16string_view Utf16View(const QString& text) {
  // The cast relies on QChar being one UTF-16 unit, which this assertion checks at compile time.
  static_assert(sizeof(QChar) == sizeof(char16_t));
  return {reinterpret_cast<const char16_t*>(text.constData()), static_cast<std::size_t>(text.size())};
}

QString SlotQString(const TextSlot& slot) {
  const std::u16string_view text = SlotText(slot);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Example: id 1100 gives the name id1100.
QString ControlName(int id) { return QStringLiteral("id%1").arg(id); }

void SetControlId(QWidget& control, int id) {
  control.setObjectName(ControlName(id));
  control.setProperty("controlId", id);
}

void SetUpDialogFrame(QDialog& dialog, const QString& caption, int w, int h) {
  dialog.setWindowTitle(caption);
  QFont font = QApplication::font();
  font.setPointSizeF(kDialogFontPointSize);
  font.setLetterSpacing(QFont::AbsoluteSpacing, kDialogLetterSpacingPx);
  dialog.setFont(font);
  dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Measured after setFont, so the size scales with the dialog font rather than the application
  // font.
  dialog.setFixedSize(DialogUnitSize(dialog.fontMetrics(), w, h));
}

void CentreOnScreen(QDialog& dialog) {
  const QWidget* owner = dialog.parentWidget();
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Before the dialog is shown its frame is not known: the owner's window
  // frame, drawn by the same window manager, stands in for it.
  QMargins margins;
  // Without a visible owner window the margins stay zero and only the client size is centred.
  if (owner != nullptr && owner->window()->isVisible()) {
    const QWidget* top = owner->window();
    const QRect outer = top->frameGeometry();
    const QRect inner = top->geometry();
    margins = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  }
  // Example: outer left 100 and inner left 108 give a left margin of 8 pixels. With margins (8,
  // 31, 8, 8), a 400 x 300 dialog counts as 416 x 339. On a 1920 x 1040 working area at the origin
  // it lands at ((1920 - 416) / 2, (1040 - 339) / 2) = (752, 350), with integer division rounding
  // down.
  const QSize frame = dialog.size().grownBy(margins);
  const QRect area = screen->availableGeometry();
  // move() places a window's frame.
  dialog.move(area.left() + (area.width() - frame.width()) / 2,
              area.top() + (area.height() - frame.height()) / 2);
}

void PlaceControl(QWidget& control, int x, int y, int w, int h) {
  const QWidget* parent = control.parentWidget();
  // Without a parent the control's own font stands in.
  const QFontMetrics metrics = parent ? parent->fontMetrics() : control.fontMetrics();
  control.setGeometry(DialogUnitRect(metrics, x, y, w, h));
}

QLabel* AddLabel(QDialog& dialog, const QString& text, int x, int y, int w, int h, Qt::Alignment alignment,
                 bool wrap) {
  auto* label = new QLabel(&dialog);
  // Plain text, so a label's text is never read as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  // Top alignment is always added, so the text starts at the top of the rectangle whatever its
  // height.
  label->setAlignment(alignment | Qt::AlignTop);
  label->setWordWrap(wrap);
  label->setFocusPolicy(Qt::NoFocus);
  PlaceControl(*label, x, y, w, h);
  return label;
}

QLineEdit* AddEdit(QDialog& dialog, int id, int x, int y, int w, int h) {
  auto* edit = new QLineEdit(&dialog);
  SetControlId(*edit, id);
  PlaceControl(*edit, x, y, w, h);
  return edit;
}

QCheckBox* AddCheckBox(QDialog& dialog, int id, const QString& text, int x, int y, int w, int h) {
  auto* box = new QCheckBox(text, &dialog);
  SetControlId(*box, id);
  PlaceControl(*box, x, y, w, h);
  return box;
}

QPushButton* AddPushButton(QDialog& dialog, int id, const QString& text, int x, int y, int w, int h,
                           bool is_default, bool tab_stop) {
  auto* button = new QPushButton(text, &dialog);
  SetControlId(*button, id);
  button->setDefault(is_default);
  if (!tab_stop) button->setFocusPolicy(Qt::ClickFocus);
  PlaceControl(*button, x, y, w, h);
  return button;
}

void ChainTabOrder(std::initializer_list<QWidget*> controls) {
  // Each control is linked after the one before it; an empty or one-element list links nothing.
  QWidget* previous = nullptr;
  for (QWidget* control : controls) {
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

std::vector<QWidget*> AddControls(QDialog& dialog, std::span<const ControlTemplate> table) {
  // A closed drop-down list is as high as an edit; the template's height is
  // that of the list when it is dropped down.
  constexpr int kClosedComboBoxHeight = 14;
  std::vector<QWidget*> controls;
  controls.reserve(table.size());
  QWidget* previous_stop = nullptr;
  for (const ControlTemplate& t : table) {
    // A null text gives an empty string.
    const QString text = t.text ? QString::fromLatin1(t.text) : QString();
    QWidget* control = nullptr;
    switch (t.kind) {
      case ControlKind::kLabel:
      case ControlKind::kCentredLabel:
        control = AddLabel(dialog, text, t.x, t.y, t.w, t.h,
                           t.kind == ControlKind::kCentredLabel ? Qt::AlignHCenter : Qt::AlignLeft, true);
        // Labels keep no id unless the template names one, since AddLabel sets none.
        if (t.id != kNoId) SetControlId(*control, t.id);
        break;
      case ControlKind::kEdit:
      case ControlKind::kPasswordEdit: {
        QLineEdit* edit = AddEdit(dialog, t.id, t.x, t.y, t.w, t.h);
        if (t.kind == ControlKind::kPasswordEdit) edit->setEchoMode(QLineEdit::Password);
        control = edit;
        break;
      }
      case ControlKind::kComboBox: {
        auto* box = new QComboBox(&dialog);
        SetControlId(*box, t.id);
        // Editable with NoInsert: any text may be typed, and Enter does not add it to the list.
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        // Typed text stays as typed: completion would turn "1" into
        // "10 minutes" and take the Enter meant for the default button.
        box->setCompleter(nullptr);
        // The template's height is not used here; the closed height is.
        PlaceControl(*box, t.x, t.y, t.w, kClosedComboBoxHeight);
        control = box;
        break;
      }
      case ControlKind::kCheckBox:
        control = AddCheckBox(dialog, t.id, text, t.x, t.y, t.w, t.h);
        break;
      case ControlKind::kRadioButton: {
        auto* radio = new QRadioButton(text, &dialog);
        SetControlId(*radio, t.id);
        radio->setFocusPolicy(Qt::ClickFocus);  // no tab stop
        PlaceControl(*radio, t.x, t.y, t.w, t.h);
        control = radio;
        break;
      }
      case ControlKind::kDefaultButton:
      case ControlKind::kButton:
        control =
            AddPushButton(dialog, t.id, text, t.x, t.y, t.w, t.h, t.kind == ControlKind::kDefaultButton);
        break;
    }
    // Only controls that take tab focus join the chain. Labels (no focus) and radio buttons (click
    // focus only) are skipped, so the chain runs through edits, boxes and buttons in template
    // order.
    if ((control->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
      if (previous_stop) QWidget::setTabOrder(previous_stop, control);
      previous_stop = control;
    }
    controls.push_back(control);
  }
  return controls;
}

}  // namespace ravelin
