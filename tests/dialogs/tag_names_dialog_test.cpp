// The element names dialog: names stored cut to 18 characters, "Defaults",
// and the refusal of names that would make the XML export unreadable.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "dialog_test_support.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/dialog_units.h"
#include "ui/settings/tag_names_dialog.h"

using namespace ravelin;
using ravelin::testing::NewBlock;

namespace {

// Edit ids in TagNames order.
constexpr int kEditIds[kTagNameCount] = {1000, 1001, 1006, 1007, 1003, 1005, 1048, 1030,
                                         1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038,
                                         1039, 1040, 1041, 1042, 1043, 1044, 1045, 1046};

std::unique_ptr<SettingsBlock> BlockWithDefaults() {
  auto block = NewBlock();
  LoadDefaultTagNames(*block);
  return block;
}

QString Name(const SettingsBlock& block, int index) { return SlotQString(block.TagNames[index]); }

QString DefaultName(int index) {
  const std::u16string_view name = DefaultTagName(index);
  return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

class TagNamesDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void editsShowNamesAndOkStoresThemCut() {
    auto block = BlockWithDefaults();
    SetSlotText(block->TagNames[9], u"price");
    TagNamesDialog dialog(nullptr, *block);
    for (int i = 0; i < kTagNameCount; ++i)
      QCOMPARE(FindControl<QLineEdit>(dialog, kEditIds[i])->text(), Name(*block, i));

    FindControl<QLineEdit>(dialog, 1032)->setText(QStringLiteral("retail_price_in_pounds_x"));
    // Only the first 18 characters are checked: the blank behind them goes.
    FindControl<QLineEdit>(dialog, 1046)->setText(QStringLiteral("remarks_of_the_sho p"));
    FindControl<QLineEdit>(dialog, 1000)->setText(QStringLiteral("Artikel-\u00c4nderung"));
    dialog.accept();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(Name(*block, 9), QStringLiteral("retail_price_in_po"));
    QCOMPARE(Name(*block, 23), QStringLiteral("remarks_of_the_sho"));
    QCOMPARE(Name(*block, 0), QStringLiteral("Artikel-\u00c4nderung"));
    for (int i = 1; i < 9; ++i) QCOMPARE(Name(*block, i), DefaultName(i));
  }

  void defaultsDiscardsTypedNames() {
    auto block = NewBlock();
    for (int i = 0; i < kTagNameCount; ++i) SetSlotText(block->TagNames[i], u"custom");
    TagNamesDialog dialog(nullptr, *block);
    auto* defaults = FindControl<QPushButton>(dialog, kDefaultsButtonId);
    QVERIFY(!(defaults->focusPolicy() & Qt::TabFocus));
    FindControl<QLineEdit>(dialog, 1001)->setText(QStringLiteral("typed"));
    defaults->click();
    QCOMPARE(dialog.result(), 1028);
    for (int i = 0; i < kTagNameCount; ++i) QCOMPARE(Name(*block, i), DefaultName(i));
  }

  void cancelStoresNothing() {
    auto block = BlockWithDefaults();
    const auto before = *block;
    TagNamesDialog dialog(nullptr, *block);
    FindControl<QLineEdit>(dialog, 1001)->setText(QStringLiteral("typed"));
    dialog.reject();
    QCOMPARE(dialog.result(), 2);
    QVERIFY(std::memcmp(&before, block.get(), sizeof before) == 0);
  }

  void invalidNameRefusedAndNothingStored_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty") << 1032 << ""
                           << "Retail price";
    QTest::newRow("blank inside") << 1032 << "retail price"
                                  << "Retail price";
    QTest::newRow("digit first") << 1000 << "1st_item"
                                 << "Item";
    QTest::newRow("colon") << 1046 << "shop:notes"
                           << "Notes";
    QTest::newRow("markup") << 1035 << "tax<b>"
                            << "Tax";
    QTest::newRow("outside Windows-1252") << 1044 << "\u043c\u0435\u0441\u0442\u043e"
                                          << "Location";
    QTest::newRow("euro sign") << 1007 << "price\u20ac"
                               << "SKU 1";
    QTest::newRow("blank within the first 18") << 1045 << "web_site_address_ x"
                                               << "Web site";
  }
  void invalidNameRefusedAndNothingStored() {
    QFETCH(int, edit);
    QFETCH(QString, name);
    QFETCH(QString, label);
    auto block = BlockWithDefaults();
    const auto before = *block;
    TagNamesDialog dialog(nullptr, *block);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A valid change elsewhere must not be stored either.
    FindControl<QLineEdit>(dialog, 1001)->setText(QStringLiteral("number_changed"));
    FindControl<QLineEdit>(dialog, edit)->setText(name);

    QString message;
    ravelin::testing::AnswerNextMessageBox(&message);
    dialog.accept();
    QVERIFY2(message.contains(QLatin1Char('"') + label + QLatin1Char('"')), qPrintable(message));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.focusWidget(), FindControl<QWidget>(dialog, edit));
    QVERIFY(std::memcmp(&before, block.get(), sizeof before) == 0);

    FindControl<QLineEdit>(dialog, edit)->setText(QStringLiteral("fixed"));
    dialog.accept();
    QCOMPARE(dialog.result(), 1);
    QCOMPARE(Name(*block, 1), QStringLiteral("number_changed"));
  }

  void layoutAndTabOrder() {
    auto block = BlockWithDefaults();
    TagNamesDialog dialog(nullptr, *block);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("XML tag field output names"));
    const QFontMetrics fm = dialog.fontMetrics();
    QCOMPARE(dialog.size(), DialogUnitSize(fm, 391, 228));
    QCOMPARE(FindControl<QWidget>(dialog, 1)->geometry(), DialogUnitRect(fm, 227, 194, 50, 27));
    QCOMPARE(FindControl<QWidget>(dialog, 2)->geometry(), DialogUnitRect(fm, 333, 194, 50, 27));
    QCOMPARE(FindControl<QWidget>(dialog, 1028)->geometry(), DialogUnitRect(fm, 283, 173, 100, 12));
    QCOMPARE(FindControl<QWidget>(dialog, 1005)->geometry(), DialogUnitRect(fm, 80, 76, 100, 12));
    QCOMPARE(FindControl<QWidget>(dialog, 1037)->geometry(), DialogUnitRect(fm, 283, 35, 100, 12));

    std::vector<int> expected{1, 2};
    expected.insert(expected.end(), std::begin(kEditIds), std::end(kEditIds));
    QCOMPARE(ravelin::testing::TabChainIds(dialog, 1), expected);
  }
};

QTEST_MAIN(TagNamesDialogTest)
#include "tag_names_dialog_test.moc"
