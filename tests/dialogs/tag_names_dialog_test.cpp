// The element names dialog: names stored cut to 18 characters, "Defaults",
// and the refusal of names that would make the XML export unreadable.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "dialog_test_support.h"
#include "support/modal_answerer.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/tag_names_dialog.h"

using namespace ravelin;
using namespace ravelin::tag_name_ids;
using ravelin::testing::ModalAnswerer;
using ravelin::testing::NewBlock;

namespace {

// Edit ids in TagNames order.
constexpr int kEditIds[kTagNameCount] = {
    kItem,      kNumber,          kDescription, kSku1,        kSku2,      kSku3,
    kSku4,      kCostPrice,       kTradePrice,  kRetailPrice, kQuantity,  kReorderQuantity,
    kTax,       kDisplayCategory, kCategory,    kFormat,      kDateAdded, kLastUsed,
    kOrderCode, kMinimumOrder,    kTotalSold,   kLocation,    kWebSite,   kNotes};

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

    FindControl<QLineEdit>(dialog, kRetailPrice)->setText(QStringLiteral("retail_price_in_pounds_x"));
    // Only the first 18 characters are checked: the blank behind them goes.
    FindControl<QLineEdit>(dialog, kNotes)->setText(QStringLiteral("remarks_of_the_sho p"));
    FindControl<QLineEdit>(dialog, kItem)->setText(QStringLiteral("Artikel-\u00c4nderung"));
    dialog.accept();
    QCOMPARE(dialog.result(), kIdOk);
    QCOMPARE(Name(*block, 9), QStringLiteral("retail_price_in_po"));
    QCOMPARE(Name(*block, 23), QStringLiteral("remarks_of_the_sho"));
    QCOMPARE(Name(*block, 0), QStringLiteral("Artikel-\u00c4nderung"));
    for (int i = 1; i < 9; ++i) QCOMPARE(Name(*block, i), DefaultName(i));
  }

  void defaultsDiscardsTypedNames() {
    auto block = NewBlock();
    for (int i = 0; i < kTagNameCount; ++i) SetSlotText(block->TagNames[i], u"custom");
    TagNamesDialog dialog(nullptr, *block);
    auto* defaults = FindControl<QPushButton>(dialog, kDefaults);
    QVERIFY(!(defaults->focusPolicy() & Qt::TabFocus));
    FindControl<QLineEdit>(dialog, kNumber)->setText(QStringLiteral("typed"));
    defaults->click();
    QCOMPARE(dialog.result(), kDefaults);
    for (int i = 0; i < kTagNameCount; ++i) QCOMPARE(Name(*block, i), DefaultName(i));
  }

  void cancelStoresNothing() {
    auto block = BlockWithDefaults();
    const auto before = *block;
    TagNamesDialog dialog(nullptr, *block);
    FindControl<QLineEdit>(dialog, kNumber)->setText(QStringLiteral("typed"));
    dialog.reject();
    QCOMPARE(dialog.result(), kIdCancel);
    QVERIFY(std::memcmp(&before, block.get(), sizeof before) == 0);
  }

  void invalidNameRefusedAndNothingStored_data() {
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty") << kRetailPrice << ""
                           << "Retail price";
    QTest::newRow("blank inside") << kRetailPrice << "retail price"
                                  << "Retail price";
    QTest::newRow("digit first") << kItem << "1st_item"
                                 << "Item";
    QTest::newRow("colon") << kNotes << "shop:notes"
                           << "Notes";
    QTest::newRow("markup") << kTax << "tax<b>"
                            << "Tax";
    QTest::newRow("outside Windows-1252") << kLocation << "\u043c\u0435\u0441\u0442\u043e"
                                          << "Location";
    QTest::newRow("euro sign") << kSku1 << "price\u20ac"
                               << "SKU 1";
    QTest::newRow("blank within the first 18") << kWebSite << "web_site_address_ x"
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
    FindControl<QLineEdit>(dialog, kNumber)->setText(QStringLiteral("number_changed"));
    FindControl<QLineEdit>(dialog, edit)->setText(name);

    QString message;
    ModalAnswerer answer([&](QWidget* box) {
      message = qobject_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Return);
    });
    dialog.accept();
    QVERIFY(answer.answered());
    QVERIFY2(message.contains(QLatin1Char('"') + label + QLatin1Char('"')), qPrintable(message));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(dialog.focusWidget(), FindControl<QWidget>(dialog, edit));
    QVERIFY(std::memcmp(&before, block.get(), sizeof before) == 0);

    FindControl<QLineEdit>(dialog, edit)->setText(QStringLiteral("fixed"));
    dialog.accept();
    QCOMPARE(dialog.result(), kIdOk);
    QCOMPARE(Name(*block, 1), QStringLiteral("number_changed"));
  }

  void tabOrderIsTemplateOrder() {
    auto block = BlockWithDefaults();
    TagNamesDialog dialog(nullptr, *block);
    // "Defaults" stands between the columns in the template but has no tab
    // stop.
    std::vector<int> expected{kIdOk, kIdCancel};
    expected.insert(expected.end(), std::begin(kEditIds), std::end(kEditIds));
    QCOMPARE(ravelin::testing::TabChainIds(dialog, kIdOk), expected);
  }
};

QTEST_MAIN(TagNamesDialogTest)
#include "tag_names_dialog_test.moc"
