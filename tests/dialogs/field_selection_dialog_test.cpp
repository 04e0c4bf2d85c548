// The field selection dialog: boxes shown from the exclusion flags and the
// flags written back.
#include <QCheckBox>
#include <QTest>

#include "dialog_test_support.h"
#include "ui/settings/dialog_controls.h"
#include "ui/settings/dialog_units.h"
#include "ui/settings/field_selection_dialog.h"

using namespace ravelin;
using ravelin::testing::NewBlock;

namespace {

// Box ids in flag order.
constexpr int kFlagBoxIds[kExportFieldCount] = {1010, 1049, 1050, 1011, 1012, 1013, 1014,
                                                1015, 1016, 1017, 1018, 1019, 1020, 1021,
                                                1022, 1023, 1024, 1025, 1026, 1027, 1029};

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
    for (int id : {1008, 1009}) {
      auto* box = FindControl<QCheckBox>(dialog, id);
      QVERIFY(box->isChecked());
      QVERIFY(!box->isEnabled());
    }

    // "Location" (flag 19) stands above "Notes" (flag 18) but is its own box.
    FindControl<QCheckBox>(dialog, 1027)->setChecked(true);
    FindControl<QCheckBox>(dialog, 1010)->setChecked(false);
    dialog.accept();
    QCOMPARE(dialog.result(), 1);
    for (int f = 0; f < kExportFieldCount; ++f) {
      const int expected = (f == 18 || f == 19) ? kFieldExported : kFieldLeftOut;
      QCOMPARE(block->ExcludeFlags[f], expected);
    }
  }

  void cancelStoresNothing() {
    auto block = NewBlock();
    block->ExcludeFlags[4] = 5;
    FieldSelectionDialog dialog(nullptr, *block);
    FindControl<QCheckBox>(dialog, 1012)->setChecked(true);
    FindControl<QCheckBox>(dialog, 1013)->setChecked(false);
    dialog.reject();
    QCOMPARE(dialog.result(), 2);
    QCOMPARE(block->ExcludeFlags[4], 5);
    QCOMPARE(block->ExcludeFlags[5], kFieldExported);
  }

  void layoutAndTabOrder() {
    auto block = NewBlock();
    FieldSelectionDialog dialog(nullptr, *block);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Selection"));
    const QFontMetrics fm = dialog.fontMetrics();
    QCOMPARE(dialog.size(), DialogUnitSize(fm, 226, 185));
    QCOMPARE(FindControl<QWidget>(dialog, 1)->geometry(), DialogUnitRect(fm, 170, 152, 50, 27));
    QCOMPARE(FindControl<QWidget>(dialog, 2)->geometry(), DialogUnitRect(fm, 169, 116, 50, 27));
    // The right column ends "Location", "Web site", "Notes" from top to bottom.
    QCOMPARE(FindControl<QWidget>(dialog, 1027)->geometry(), DialogUnitRect(fm, 92, 100, 43, 10));
    QCOMPARE(FindControl<QWidget>(dialog, 1029)->geometry(), DialogUnitRect(fm, 92, 110, 44, 10));
    QCOMPARE(FindControl<QWidget>(dialog, 1026)->geometry(), DialogUnitRect(fm, 92, 120, 35, 10));
    QCOMPARE(FindControl<QCheckBox>(dialog, 1026)->text(), QStringLiteral("Notes"));

    std::vector<int> expected{1, 2};
    expected.insert(expected.end(), std::begin(kFlagBoxIds), std::end(kFlagBoxIds));
    QCOMPARE(ravelin::testing::TabChainIds(dialog, 1), expected);
  }
};

QTEST_MAIN(FieldSelectionDialogTest)
#include "field_selection_dialog_test.moc"
