#pragma once
// Moving texts between the settings block's slots and dialog controls.
#include <windows.h>

#include <string>

#include "core/settings/settings_block.h"

namespace ravelin::win32 {

// Shows the slot's text in control `id`.
inline void SetControlText(HWND dialog, int id, const TextSlot& slot) {
  const std::u16string text(SlotText(slot));
  SetDlgItemTextW(dialog, id, reinterpret_cast<const wchar_t*>(text.c_str()));
}

// The text of control `id` as read into a buffer of `buffer_units` units: at
// most buffer_units - 1 of them remain.
inline std::u16string ControlText(HWND dialog, int id, int buffer_units) {
  std::u16string text(static_cast<std::size_t>(buffer_units), u'\0');
  const UINT n = GetDlgItemTextW(dialog, id, reinterpret_cast<wchar_t*>(text.data()), buffer_units);
  text.resize(n);
  return text;
}

// Stores the text of control `id` into the slot, read into a buffer of
// `buffer_units` units.
inline void StoreControlText(HWND dialog, int id, TextSlot& slot, int buffer_units) {
  SetSlotText(slot, ControlText(dialog, id, buffer_units), static_cast<std::size_t>(buffer_units - 1));
}

}  // namespace ravelin::win32
