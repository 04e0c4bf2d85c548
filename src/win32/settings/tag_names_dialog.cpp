// The tag names dialog: the 24 XML element names.
#include <string>

#include "core/settings/settings_block.h"
#include "core/settings/xml_element_name.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialog_text.h"
#include "win32/settings/dialogs.h"
#include "win32/wide_text.h"

namespace ravelin::win32 {
namespace {

// A name keeps at most 18 units: it is read into a buffer of 19.
constexpr int kTagNameBufferUnits = 19;

// The edit of each TagNames entry, with the label it stands beside.
struct TagField {
  int edit_id;
  const wchar_t* label;
};
constexpr TagField kFields[kTagNameCount] = {
    {1000, L"Item"},        {1001, L"Number"},
    {1006, L"Description"}, {1007, L"SKU 1"},
    {1003, L"SKU 2"},       {1005, L"SKU 3"},
    {1048, L"SKU 4"},       {1030, L"Cost price"},
    {1031, L"Trade price"}, {1032, L"Retail price"},
    {1033, L"Quantity"},    {1034, L"Reorder quantity"},
    {1035, L"Tax"},         {1036, L"Display category"},
    {1037, L"Category"},    {1038, L"Format"},
    {1039, L"Date added"},  {1040, L"Last used"},
    {1041, L"Order code"},  {1042, L"Minimum order"},
    {1043, L"Total sold"},  {1044, L"Location"},
    {1045, L"Web site"},    {1046, L"Notes"},
};

void OnInit(HWND dialog) {
  const SettingsBlock& s = *App().settings;
  for (int i = 0; i < kTagNameCount; ++i) SetControlText(dialog, kFields[i].edit_id, s.TagNames[i]);
}

// Stores all 24 names and closes the dialog, unless one of them is no valid
// element name: that one would make the whole export file unreadable, so the
// user is told and no name is changed.
void OnOk(HWND dialog) {
  std::u16string names[kTagNameCount];
  for (int i = 0; i < kTagNameCount; ++i) {
    names[i] = ControlText(dialog, kFields[i].edit_id, kTagNameBufferUnits);
    const XmlNameProblem problem = CheckXmlElementName(names[i]);
    if (problem == XmlNameProblem::kNone) continue;
    std::wstring text = L"The XML tag name for \"";
    text += kFields[i].label;
    text += L"\" is not valid. ";
    text += Wide(XmlNameProblemText(problem));
    text += L"\n\nPlease correct it; no name has been changed.";
    wchar_t caption[100];
    GetWindowTextW(dialog, caption, 100);
    MessageBoxW(dialog, text.c_str(), caption, MB_OK | MB_ICONWARNING);
    HWND edit = GetDlgItem(dialog, kFields[i].edit_id);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return;
  }
  SettingsBlock& s = *App().settings;
  for (int i = 0; i < kTagNameCount; ++i) SetSlotText(s.TagNames[i], names[i], kTagNameBufferUnits - 1);
  EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK TagNamesDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog);
      return TRUE;  // the dialog manager places the focus
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          OnOk(dialog);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_TAG_DEFAULTS:
          // The defaults take effect at once; what the edits hold is dropped.
          LoadDefaultTagNames(*App().settings);
          EndDialog(dialog, IDC_TAG_DEFAULTS);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR RunTagNamesDialog(HWND owner) {
  return DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_TAG_NAMES), owner, TagNamesDialogProc, 0);
}

}  // namespace ravelin::win32
