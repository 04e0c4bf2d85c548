#include "ui/settings/dialog_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/settings/dialog_units.h"

namespace ravelin {
std::u16string_view Utf16View(const QString& text) {
  static_assert(sizeof(QChar) == sizeof(char16_t));
  return {reinterpret_cast<const char16_t*>(text.constData()), static_cast<std::size_t>(text.size())};
}

QString SlotQString(const TextSlot& slot) {
  const std::u16string_view text = SlotText(slot);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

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
  dialog.setFixedSize(DialogUnitSize(dialog.fontMetrics(), w, h));
}

void PlaceControl(QWidget& control, int x, int y, int w, int h) {
  const QWidget* parent = control.parentWidget();
  const QFontMetrics metrics = parent ? parent->fontMetrics() : control.fontMetrics();
  control.setGeometry(DialogUnitRect(metrics, x, y, w, h));
}

QLabel* AddLabel(QDialog& dialog, const QString& text, int x, int y, int w, int h, Qt::Alignment alignment,
                 bool wrap) {
  auto* label = new QLabel(&dialog);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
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
  QWidget* previous = nullptr;
  for (QWidget* control : controls) {
    if (previous) QWidget::setTabOrder(previous, control);
    previous = control;
  }
}

}  // namespace ravelin
