#pragma once
// Helpers for driving the dialogs in tests: a settings block on the heap and
// the tab chain of a dialog.
#include <QWidget>
#include <memory>
#include <vector>

#include "core/settings/settings_block.h"

namespace ravelin::testing {

// A zeroed settings block (40 KiB: kept off the stack).
inline std::unique_ptr<SettingsBlock> NewBlock() { return std::make_unique<SettingsBlock>(); }

// The control ids of the widgets Tab visits, in order, starting at the
// control with id `first_id` and ending before Tab comes back to it.
inline std::vector<int> TabChainIds(QWidget& dialog, int first_id) {
  QWidget* first = nullptr;
  for (QWidget* w : dialog.findChildren<QWidget*>())
    if (w->property("controlId").toInt() == first_id) first = w;
  std::vector<int> ids;
  if (!first) return ids;
  QWidget* w = first;
  do {
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
        w->property("controlId").isValid())
      ids.push_back(w->property("controlId").toInt());
    w = w->nextInFocusChain();
  } while (w != first && ids.size() < 200);
  return ids;
}

}  // namespace ravelin::testing
