#pragma once
// Answers the modal dialog or message box that a call opens, for Qt tests.
#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace ravelin::testing {

// Watches the event loop for the next modal widget and hands it to `answer`,
// which should close it; a dialog left open is then rejected. Make it before
// the call that opens the modal widget. When none comes within `wait_ms` it
// stops watching, so a call that opens nothing does not hang the test.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget*)> answer, int wait_ms = 30000)
      : answer_(std::move(answer)), deadline_(wait_ms) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }

  bool answered() const { return answered_; }
  const QString& title() const { return title_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      if (deadline_.hasExpired()) timer_.stop();
      return;
    }
    timer_.stop();
    answered_ = true;
    title_ = modal->windowTitle();
    answer_(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog != nullptr && dialog->isVisible())
      dialog->reject();
  }

  std::function<void(QWidget*)> answer_;
  QDeadlineTimer deadline_;
  QTimer timer_;
  bool answered_ = false;
  QString title_;
};

// Clicks the button of `dialog` whose text, without its mnemonic mark, is
// `text`; false when there is none.
inline bool ClickButton(QWidget* dialog, const QString& text) {
  for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
    if (QString(button->text()).remove(QLatin1Char('&')) == text) {
      button->click();
      return true;
    }
  }
  return false;
}

}  // namespace ravelin::testing
