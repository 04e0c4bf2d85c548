// The field selection dialog: boxes shown from the exclusion flags and the
// flags written back.
#include <QCheckBox>
#include <QTest>

#include "dialog_test_support.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/field_selection_dialog.h"

using namespace ravelin;
using namespace ravelin::field_selection_ids;
using ravelin::testing::NewBlock;

namespace {

// Box ids in flag order.
constexpr int kFlagBoxIds[kExportFieldCount] = {kSku1,
                                                kSku2,
                                                kSku3,
                                                kSku4,
                                                kCostPrice,
                                                kTradePrice,
                                                kRetailPrice,
                                                kQuantity,
                                                kReorderQuantity,
                                                kTax,
                                                kDisplayCategory,
                                                kCategory,
                                                kFormat,
                                                kDateAdded,
                                                kLastUsed,
                                                kOrderCode,
                                                kMinimumOrder,
                                                kTotalSold,
                                                kNotes,
                                                kLocation,
                                                kWebSite};

}  // namespace

class FieldSelectionDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void boxesShowFlagsAndOkRewritesEveryFlag() {
    auto block = NewBlock();
    for (int f = 0; f < kExportFieldCount; ++f) block->ExcludeFlags[f] = kFieldLeftOut;
    block->ExcludeFlags[0] = kFieldExported;
    block->ExcludeFlags[6] = 1;  // any other non-zero value: left out
    block->ExcludeFlags[9] = -7;
    block->ExcludeFlags[18] = kFieldExported;  // "Notes"
    FieldSelectionDialog dialog(nullptr, *block);

    for (int f = 0; f < kExportFieldCount; ++f) {
      QCOMPARE(FindControl<QCheckBox>(dialog, kFlagBoxIds[f])->isChecked(), f == 0 || f == 18);
    }
    for (int id : {kNumber, kDescription}) {
      auto* box = FindControl<QCheckBox>(dialog, id);
      QVERIFY(box->isChecked());
      QVERIFY(!box->isEnabled());
    }

    // "Location" (flag 19) stands above "Notes" (flag 18) but is its own box.
    FindControl<QCheckBox>(dialog, kLocation)->setChecked(true);
    FindControl<QCheckBox>(dialog, kSku1)->setChecked(false);
    dialog.accept();
    QCOMPARE(dialog.result(), kIdOk);
    for (int f = 0; f < kExportFieldCount; ++f) {
      const int expected = (f == 18 || f == 19) ? kFieldExported : kFieldLeftOut;
      QCOMPARE(block->ExcludeFlags[f], expected);
    }
  }

  void cancelStoresNothing() {
    auto block = NewBlock();
    block->ExcludeFlags[4] = 5;
    FieldSelectionDialog dialog(nullptr, *block);
    FindControl<QCheckBox>(dialog, kCostPrice)->setChecked(true);
    FindControl<QCheckBox>(dialog, kTradePrice)->setChecked(false);
    dialog.reject();
    QCOMPARE(dialog.result(), kIdCancel);
    QCOMPARE(block->ExcludeFlags[4], 5);
    QCOMPARE(block->ExcludeFlags[5], kFieldExported);
  }

  void tabOrderIsTemplateOrder() {
    auto block = NewBlock();
    FieldSelectionDialog dialog(nullptr, *block);
    // The boxes follow their flags, "Notes" before "Location" and "Web site",
    // although on screen the right-hand column ends with "Notes".
    std::vector<int> expected{kIdOk, kIdCancel};
    expected.insert(expected.end(), std::begin(kFlagBoxIds), std::end(kFlagBoxIds));
    QCOMPARE(ravelin::testing::TabChainIds(dialog, kIdOk), expected);
    QVERIFY(FindControl<QWidget>(dialog, kWebSite)->y() < FindControl<QWidget>(dialog, kNotes)->y());
  }
};

QTEST_MAIN(FieldSelectionDialogTest)
#include "field_selection_dialog_test.moc"
