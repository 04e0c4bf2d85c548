// What the four dialogs share: one 8-point font, and their place on the
// screen when they open over the main window.
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialog_test_support.h"
#include "support/modal_answerer.h"
#include "ui/settings/about_dialog.h"
#include "ui/settings/configuration_dialog.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/field_selection_dialog.h"
#include "ui/settings/tag_names_dialog.h"

using namespace ravelin;
using ravelin::testing::ModalAnswerer;
using ravelin::testing::NewBlock;

class DialogFramesTest : public QObject {
  Q_OBJECT

 private slots:
  void everyDialogHasTheDialogFont() {
    auto block = NewBlock();
    QTimer timer;
    ConfigurationDialog configuration(nullptr, *block, timer, "/srv/shop");
    QCOMPARE(configuration.font().pointSizeF(), kDialogFontPointSize);
    FieldSelectionDialog selection(nullptr, *block);
    TagNamesDialog tag_names(nullptr, *block);
    AboutDialog about;
    for (QDialog* dialog : std::initializer_list<QDialog*>{&selection, &tag_names, &about}) {
      QCOMPARE(dialog->font(), configuration.font());
      for (QWidget* child : dialog->findChildren<QWidget*>()) QCOMPARE(child->font(), configuration.font());
    }
  }

  // The main window stands in the top-left corner of the screen; each dialog
  // is opened over it and its place noted.
  void placesOnTheScreen_data() {
    QTest::addColumn<QString>("dialog");
    QTest::newRow("configuration") << "configuration";
    QTest::newRow("selection") << "selection";
    QTest::newRow("tag names") << "tag names";
    QTest::newRow("about") << "about";
  }
  void placesOnTheScreen() {
    QFETCH(QString, dialog);
    QMainWindow owner;
    owner.setCentralWidget(new QWidget);
    owner.setGeometry(20, 30, 320, 240);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    auto block = NewBlock();
    QTimer timer;
    QRect placed;
    ModalAnswerer answer([&](QWidget* modal) {
      placed = modal->frameGeometry();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    if (dialog == "configuration") RunConfigurationDialog(&owner, *block, timer, "/srv/shop");
    if (dialog == "selection") RunFieldSelectionDialog(&owner, *block);
    if (dialog == "tag names") RunTagNamesDialog(&owner, *block);
    if (dialog == "about") RunAboutDialog(&owner);
    QVERIFY(answer.answered());

    if (dialog == "about") {
      // At the top-left corner of the owner's client area.
      QCOMPARE(placed.topLeft(), owner.centralWidget()->mapToGlobal(QPoint(0, 0)));
    } else {
      // Centred on the screen, whatever the owner's place.
      const QPoint centre = owner.screen()->availableGeometry().center();
      QVERIFY2((placed.center() - centre).manhattanLength() <= 2,
               qPrintable(QStringLiteral("centre at %1,%2, screen centre %3,%4")
                              .arg(placed.center().x())
                              .arg(placed.center().y())
                              .arg(centre.x())
                              .arg(centre.y())));
    }
  }
};

QTEST_MAIN(DialogFramesTest)
#include "dialog_frames_test.moc"
