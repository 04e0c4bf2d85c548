// Dialog units scale with the dialog font and convert edges, not sizes, so
// that controls which meet in dialog units meet in pixels.
#include <QFont>
#include <QFontMetrics>
#include <QTest>

#include "ui/settings/dialog_units.h"

using namespace ravelin;

class DialogUnitsTest : public QObject {
  Q_OBJECT

 private slots:
  void scalesWithTheFont_data() {
    QTest::addColumn<int>("pixel_size");
    for (int size : {9, 11, 13, 16, 23}) QTest::addRow("%d px", size) << size;
  }
  void scalesWithTheFont() {
    QFETCH(int, pixel_size);
    QFont font;
    font.setPixelSize(pixel_size);
    const QFontMetrics fm(font);
    const QSize base = DialogBaseUnits(fm);
    QCOMPARE(base.height(), fm.height());
    const int alphabet =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    QVERIFY(std::abs(base.width() * 52 - alphabet) <= 26);

    // Four horizontal and eight vertical units are one character cell.
    QCOMPARE(DialogUnitRect(fm, 4, 8, 4, 8), QRect(base.width(), base.height(), base.width(), base.height()));
    QCOMPARE(DialogUnitSize(fm, 400, 800), QSize(100 * base.width(), 100 * base.height()));

    // Neighbours sharing an edge in units share it in pixels, whatever the
    // rounding of each.
    for (int x = 0; x < 40; ++x) {
      const QRect left = DialogUnitRect(fm, x, x, 7, 5);
      const QRect right = DialogUnitRect(fm, x + 7, x + 5, 3, 3);
      QCOMPARE(left.right() + 1, right.left());
      QCOMPARE(left.bottom() + 1, right.top());
      QCOMPARE(left.left(), (x * base.width() + 2) / 4);  // nearest pixel
    }
  }
};

QTEST_MAIN(DialogUnitsTest)
#include "dialog_units_test.moc"
