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

  // OK ends the dialog with kIdOk; Escape and the close box with kIdCancel.
  void reject() override;
};

// Runs the dialog modally over `owner`; returns kIdOk or kIdCancel.
int RunAboutDialog(QWidget* owner);

}  // namespace ravelin
