// The Connection dialog: edits ravelin.conf (protocol, data connection,
// publish mode, skip-unchanged, the shrink guard, the TLS, SSH and S3
// settings), keeping the file's other lines, and tests a login with the
// values shown.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/app/paths.h"
#include "core/common/utf.h"
#include "core/settings/connection_settings.h"
#include "core/transfer/connection_test.h"
#include "core/transfer/transfer.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialog_text.h"
#include "win32/settings/dialogs.h"
#include "win32/wide_text.h"

namespace ravelin::win32 {
namespace {

// Sent by the test's worker thread when its result is there.
constexpr UINT kTestDone = WM_APP + 1;
// Room for a list of several pins; the longest text an edit here takes.
constexpr int kKeyBufferUnits = 2048;

struct Entry {
  int value;  // the enum's value
  const wchar_t* text;
};
constexpr Entry kProtocols[] = {
    {static_cast<int>(Protocol::kFtp), L"ftp (plain FTP)"},
    {static_cast<int>(Protocol::kFtps), L"ftps (FTP over TLS, explicit)"},
    {static_cast<int>(Protocol::kFtpsImplicit), L"ftps-implicit (TLS from the start, port 990)"},
    {static_cast<int>(Protocol::kSftp), L"sftp (SSH, port 22)"},
    {static_cast<int>(Protocol::kHttps), L"https (HTTP PUT / WebDAV over TLS)"},
    {static_cast<int>(Protocol::kS3), L"s3 (Amazon S3 or a compatible bucket)"},
};
constexpr Entry kDataConnections[] = {
    {static_cast<int>(DataConnection::kPassive), L"passive (PASV)"},
    {static_cast<int>(DataConnection::kActive), L"active (PORT)"},
};
constexpr Entry kPublishModes[] = {
    {static_cast<int>(PublishMode::kDirect), L"direct (store under the file name)"},
    {static_cast<int>(PublishMode::kRename), L"rename (store under a temporary name, then rename)"},
};
constexpr Entry kS3Addressings[] = {
    {static_cast<int>(S3Addressing::kPath), L"path (endpoint/bucket/file)"},
    {static_cast<int>(S3Addressing::kVirtual), L"virtual (bucket.endpoint/file)"},
};

// The dialog's own state, from its initialisation to its end.
struct DialogState {
  std::string conf_path;
  std::string loaded_host_key;  // as the file held it when the dialog opened
  TransferJob job;              // the configuration's server, account and folder
  std::thread worker;           // the test under way
  std::unique_ptr<TransferAbort> abort;
  std::mutex mutex;
  std::optional<ConnectionCheck> result;  // the test's result, until shown
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

template <std::size_t N>
void Fill(HWND dialog, int id, const Entry (&entries)[N]) {
  HWND list = GetDlgItem(dialog, id);
  for (const Entry& e : entries) {
    const LRESULT at = SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text));
    SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), e.value);
  }
}

void Select(HWND dialog, int id, int value) {
  HWND list = GetDlgItem(dialog, id);
  const LRESULT count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == value)
      SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

int Selected(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
  return at < 0 ? 0 : static_cast<int>(SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

void SetText(HWND dialog, int id, std::u16string_view text) {
  SetDlgItemTextW(dialog, id, Wide(text).c_str());
}

std::string TrimmedText(HWND dialog, int id) {
  std::string text = Utf16ToUtf8(ControlText(dialog, id, kKeyBufferUnits));
  const auto first = text.find_first_not_of(" \t");
  const auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The controls' values as ravelin.conf lines, as typed: every value goes
// through the file's own parser, so the dialog and a pass agree on every
// value and refuse the same ones.
ConnectionFile Typed(HWND dialog) {
  const auto selected = [dialog](int id) { return Selected(dialog, id); };
  const auto checked = [dialog](int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED ? "yes" : "no";
  };
  ConnectionFile file;
  file.Set("protocol", ProtocolValue(static_cast<Protocol>(selected(IDC_CONNECTION_PROTOCOL))));
  file.Set("data_connection",
           DataConnectionValue(static_cast<DataConnection>(selected(IDC_CONNECTION_DATA))));
  file.Set("publish", PublishValue(static_cast<PublishMode>(selected(IDC_CONNECTION_PUBLISH))));
  file.Set("skip_unchanged", checked(IDC_CONNECTION_SKIP_UNCHANGED));
  file.Set("tls_verify", checked(IDC_CONNECTION_TLS_VERIFY));
  file.Set("tls_pinned_key", TrimmedText(dialog, IDC_CONNECTION_PINNED_KEY));
  file.Set("ssh_host_key_sha256", TrimmedText(dialog, IDC_CONNECTION_HOST_KEY));
  file.Set("max_drop", TrimmedText(dialog, IDC_CONNECTION_MAX_DROP));
  file.Set("s3_region", TrimmedText(dialog, IDC_CONNECTION_S3_REGION));
  file.Set("s3_addressing",
           S3AddressingValue(static_cast<S3Addressing>(selected(IDC_CONNECTION_S3_ADDRESSING))));
  return file;
}

// Shows `load`'s fault in the result line; false when there is none.
bool ShowFault(HWND dialog, const ConnectionLoad& load) {
  if (load.ok()) return false;
  SetText(dialog, IDC_CONNECTION_RESULT, ConnectionLoadMessage(load));
  return true;
}

void FollowProtocol(HWND dialog) {
  const Protocol p = static_cast<Protocol>(Selected(dialog, IDC_CONNECTION_PROTOCOL));
  const bool ftp = p == Protocol::kFtp || p == Protocol::kFtps || p == Protocol::kFtpsImplicit;
  const bool tls = UsesTls(p);
  const bool s3 = p == Protocol::kS3;
  const auto enable = [dialog](int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); };
  enable(IDC_CONNECTION_DATA, ftp);
  enable(IDC_CONNECTION_PUBLISH, !s3);  // an object is always replaced whole
  enable(IDC_CONNECTION_TLS_VERIFY, tls);
  enable(IDC_CONNECTION_PINNED_KEY, tls);
  enable(IDC_CONNECTION_HOST_KEY, p == Protocol::kSftp);
  enable(IDC_CONNECTION_S3_REGION, s3);
  enable(IDC_CONNECTION_S3_ADDRESSING, s3);
}

void Show(HWND dialog, const ConnectionSettings& s) {
  Select(dialog, IDC_CONNECTION_PROTOCOL, static_cast<int>(s.protocol));
  Select(dialog, IDC_CONNECTION_DATA, static_cast<int>(s.EffectiveDataConnection()));
  Select(dialog, IDC_CONNECTION_PUBLISH, static_cast<int>(s.EffectivePublish()));
  CheckDlgButton(dialog, IDC_CONNECTION_SKIP_UNCHANGED, s.skip_unchanged ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(dialog, IDC_CONNECTION_MAX_DROP, std::to_wstring(s.max_drop).c_str());
  CheckDlgButton(dialog, IDC_CONNECTION_TLS_VERIFY, s.tls_verify ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(dialog, IDC_CONNECTION_PINNED_KEY, WideFromUtf8(s.tls_pinned_key).c_str());
  SetDlgItemTextW(dialog, IDC_CONNECTION_HOST_KEY, WideFromUtf8(s.ssh_host_key_sha256).c_str());
  SetDlgItemTextW(dialog, IDC_CONNECTION_S3_REGION, WideFromUtf8(s.s3_region).c_str());
  Select(dialog, IDC_CONNECTION_S3_ADDRESSING, static_cast<int>(s.s3_addressing));
  FollowProtocol(dialog);
}

void StopTest(HWND dialog, DialogState& state) {
  if (!state.worker.joinable()) return;
  if (state.abort) state.abort->Request();
  state.worker.join();
  state.abort.reset();
  EnableWindow(GetDlgItem(dialog, IDC_CONNECTION_TEST), TRUE);
}

void StartTest(HWND dialog, DialogState& state) {
  if (state.worker.joinable()) return;
  // The typed keys are checked as a pass checks them, before anything is sent.
  const ConnectionLoad load = Typed(dialog).Parse();
  if (ShowFault(dialog, load)) return;
  SetText(dialog, IDC_CONNECTION_RESULT, u"Testing the connection...");
  EnableWindow(GetDlgItem(dialog, IDC_CONNECTION_TEST), FALSE);
  state.abort = std::make_unique<TransferAbort>();
  TransferJob job = state.job;
  job.Options.connection = load.settings;
  state.worker = std::thread([dialog, &state, job, abort = state.abort.get()] {
    TransferTimeouts timeouts;
    timeouts.exchange = timeouts.connect + timeouts.reply;
    ConnectionCheck check = TestConnection(job, timeouts, abort);
    {
      std::lock_guard lock(state.mutex);
      state.result = std::move(check);
    }
    PostMessageW(dialog, kTestDone, 0, 0);
  });
}

void FinishTest(HWND dialog, DialogState& state) {
  std::optional<ConnectionCheck> check;
  {
    std::lock_guard lock(state.mutex);
    check.swap(state.result);
  }
  if (!check) return;  // a test stopped meanwhile
  if (state.worker.joinable()) state.worker.join();
  state.abort.reset();
  EnableWindow(GetDlgItem(dialog, IDC_CONNECTION_TEST), TRUE);
  SetDlgItemTextW(dialog, IDC_CONNECTION_RESULT, WideFromUtf8(check->text).c_str());
  // A host key seen on first use is shown, and recorded by OK.
  if (!check->host_key.empty() && TrimmedText(dialog, IDC_CONNECTION_HOST_KEY).empty())
    SetDlgItemTextW(dialog, IDC_CONNECTION_HOST_KEY, WideFromUtf8(check->host_key).c_str());
}

void OnInit(HWND dialog) {
  AppState& app = App();
  auto* state = new DialogState;
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  state->conf_path = JoinPath(app.paths.DataFolder, kConnectionFileName);
  state->job = MakeTransferJob(*app.settings, app.paths);
  Fill(dialog, IDC_CONNECTION_PROTOCOL, kProtocols);
  Fill(dialog, IDC_CONNECTION_DATA, kDataConnections);
  Fill(dialog, IDC_CONNECTION_PUBLISH, kPublishModes);
  Fill(dialog, IDC_CONNECTION_S3_ADDRESSING, kS3Addressings);
  SendDlgItemMessageW(dialog, IDC_CONNECTION_MAX_DROP, EM_LIMITTEXT, 3, 0);
  const ConnectionLoad load = LoadConnectionSettings(state->conf_path);
  Show(dialog, load.settings);
  state->loaded_host_key = load.settings.ssh_host_key_sha256;
  // The values read before a fault are shown; OK replaces a faulty value,
  // and a line that is no setting at all stays for the user to mend.
  ShowFault(dialog, load);
}

void OnOk(HWND dialog, DialogState& state) {
  ConnectionFile typed = Typed(dialog);
  // A host key left as it was shown keeps what the file holds now: a pass
  // may have recorded one meanwhile.
  if (TrimmedText(dialog, IDC_CONNECTION_HOST_KEY) == state.loaded_host_key) {
    const ConnectionLoad now = LoadConnectionSettings(state.conf_path);
    if (now.ok()) typed.Set("ssh_host_key_sha256", now.settings.ssh_host_key_sha256);
  }
  const ConnectionLoad load = typed.Parse();
  if (ShowFault(dialog, load)) return;
  if (!SaveConnectionSettings(state.conf_path, load.settings)) {
    SetText(dialog, IDC_CONNECTION_RESULT, u"Unable to write ravelin.conf");
    return;
  }
  // A line the dialog does not set (an unknown key, a line that is no
  // setting) would still fail every pass: the dialog stays open and names it.
  if (ShowFault(dialog, LoadConnectionSettings(state.conf_path))) return;
  StopTest(dialog, state);
  EndDialog(dialog, IDOK);
}

}  // namespace

INT_PTR CALLBACK ConnectionDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  DialogState* state = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog);
      return TRUE;  // the dialog manager places the focus
    case kTestDone:
      if (state != nullptr) FinishTest(dialog, *state);
      return TRUE;
    case WM_COMMAND:
      if (state == nullptr) return FALSE;
      switch (LOWORD(wparam)) {
        case IDOK:
          OnOk(dialog, *state);
          return TRUE;
        case IDCANCEL:
          StopTest(dialog, *state);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_CONNECTION_TEST:
          StartTest(dialog, *state);
          return TRUE;
        case IDC_CONNECTION_PROTOCOL:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            // A protocol brings its own data connection and publish mode:
            // FTPS is passive, and everything but plain FTP publishes by
            // rename, unless told otherwise.
            ConnectionSettings s;
            s.protocol = static_cast<Protocol>(Selected(dialog, IDC_CONNECTION_PROTOCOL));
            Select(dialog, IDC_CONNECTION_DATA, static_cast<int>(s.EffectiveDataConnection()));
            Select(dialog, IDC_CONNECTION_PUBLISH, static_cast<int>(s.EffectivePublish()));
            FollowProtocol(dialog);
          }
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      if (state != nullptr) {
        StopTest(dialog, *state);
        SetWindowLongPtrW(dialog, DWLP_USER, 0);
        delete state;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR RunConnectionDialog(HWND owner) {
  return DialogBoxParamW(App().instance, MAKEINTRESOURCEW(IDD_CONNECTION), owner, ConnectionDialogProc, 0);
}

}  // namespace ravelin::win32
