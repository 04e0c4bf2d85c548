#pragma once
// The About dialog: the program's picture, its version, a few words about
// it, the program icon and OK. It opens at the top-left corner of its owner's
// client area and changes nothing.
#include <QDialog>

namespace ravelin {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* owner = nullptr);

  // OK ends the dialog with 1; Escape and the close box with 2.
  void reject() override;
};

// Runs the dialog modally over `owner`; returns 1 (OK) or 2 (Cancel).
int RunAboutDialog(QWidget* owner);

// The screen position of the top-left corner of `owner`'s client area: the
// central widget of a main window, the widget itself otherwise.
QPoint OwnerClientOrigin(const QWidget* owner);

}  // namespace ravelin
