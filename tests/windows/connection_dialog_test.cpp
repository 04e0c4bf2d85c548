// The Win32 Connection dialog made from the program's template with its own
// procedure, driven through its controls' messages as a user's choices send
// them; the results read from ravelin.conf. Test connection reaches the S3
// stub and the sshd of the Linux tests through the fixture service
// (with-ftp-fixture).
#include "ftp_fixture.h"  // before <windows.h>: it brings Winsock 2

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/common/utf.h"
#include "core/settings/connection_settings.h"
#include "core/settings/settings_block.h"
#include "support/temp_dir.h"
#include "win32/app_state.h"
#include "win32/resource_ids.h"
#include "win32/settings/dialogs.h"

namespace ravelin::win32 {
namespace {

using testing::LaunchedServer;
using testing::ReadFile;
using testing::WriteFile;

// An S3 stub started by the fixture service ("start s3 ..."), running until
// the object goes: its port and what the service told of it (access_key,
// secret, region, buckets, ...).
class S3Stub {
 public:
  explicit S3Stub(const std::string& options) {
    control_ = testing::ConnectToFixtureService("start s3 " + options);
    std::istringstream answer(testing::ReadServiceLine(control_));
    std::string folder, word;
    answer >> port_ >> folder;
    while (answer >> word) {
      const auto equals = word.find('=');
      if (equals != std::string::npos) facts_[word.substr(0, equals)] = Decoded(word.substr(equals + 1));
    }
    if (port_.empty() || port_ == "error") throw std::runtime_error("the S3 stub did not start");
  }
  ~S3Stub() { closesocket(control_); }
  S3Stub(const S3Stub&) = delete;
  S3Stub& operator=(const S3Stub&) = delete;

  std::u16string address() const { return Utf8ToUtf16("localhost:" + port_); }
  std::u16string Get(const std::string& name) const { return Utf8ToUtf16(facts_.at(name)); }

 private:
  static std::string Decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i];
      }
    }
    return out;
  }
  SOCKET control_;
  std::string port_;
  std::map<std::string, std::string> facts_;
};

class ConnectionDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppState& app = App();
    app.instance = GetModuleHandleW(nullptr);
    settings_ = std::make_unique<SettingsBlock>();
    app.settings = settings_.get();
    app.paths = PathsInDataFolder(folder_.str());
  }
  void TearDown() override {
    if (dialog_ != nullptr) DestroyWindow(dialog_);
    App().settings = nullptr;
  }

  std::string conf() const { return folder_ / "ravelin.conf"; }

  // Opens the dialog (modeless, never shown) on the data folder's file.
  void Open() {
    dialog_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_CONNECTION), nullptr,
                                 ConnectionDialogProc, 0);
    ASSERT_NE(dialog_, nullptr);
  }

  // Chooses the entry of list `id` whose text starts with `start`, as a click
  // in the list does.
  void Choose(int id, const wchar_t* start) {
    HWND list = GetDlgItem(dialog_, id);
    const LRESULT at =
        SendMessageW(list, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(start));
    ASSERT_GE(at, 0) << "no entry for the choice";
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  }

  std::wstring Text(int id) const {
    wchar_t text[512] = L"";
    GetDlgItemTextW(dialog_, id, text, 512);
    return text;
  }
  void Type(int id, const wchar_t* text) { SetDlgItemTextW(dialog_, id, text); }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(dialog_, id)) != FALSE; }
  void PressOk() { SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

  // Presses Test connection and runs the dialog's messages until its result
  // is there (at most the test's own bound of about a minute and a half).
  std::wstring TestConnection() {
    SendMessageW(dialog_, WM_COMMAND, MAKEWPARAM(IDC_CONNECTION_TEST, BN_CLICKED), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Text(IDC_CONNECTION_RESULT) == L"Testing the connection..." &&
           std::chrono::steady_clock::now() < end) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(20);
    }
    return Text(IDC_CONNECTION_RESULT);
  }

  // The configuration's server, account and folder, as Test connection takes
  // them when the dialog opens.
  void Account(const std::u16string& server, const std::u16string& user, const std::u16string& password,
               const std::u16string& folder) {
    SetSlotText(settings_->FtpServer, server);
    SetSlotText(settings_->FtpUserName, user);
    SetSlotText(settings_->FtpPassword, password);
    SetSlotText(settings_->RemoteDirectory, folder);
  }

  testing::TempDir folder_;
  std::unique_ptr<SettingsBlock> settings_;
  HWND dialog_ = nullptr;
};

TEST_F(ConnectionDialogTest, ControlsFollowTheProtocolChosen) {
  struct Case {
    const wchar_t* protocol;
    bool data, publish, tls, ssh, s3;
    const wchar_t* data_shown;
    const wchar_t* publish_shown;
  };
  const Case cases[] = {
      {L"ftp ", true, true, false, false, false, L"active", L"direct"},
      {L"ftps ", true, true, true, false, false, L"passive", L"rename"},
      {L"ftps-implicit", true, true, true, false, false, L"passive", L"rename"},
      {L"sftp", false, true, false, true, false, L"active", L"rename"},
      {L"https", false, true, true, false, false, L"active", L"rename"},
      {L"s3", false, false, true, false, true, L"active", L"direct"},
  };
  Open();
  for (const Case& c : cases) {
    // The lists turned away from the protocol's own choice first, so that
    // the choice shows.
    Choose(IDC_CONNECTION_DATA, c.data_shown[0] == L'a' ? L"passive" : L"active");
    Choose(IDC_CONNECTION_PUBLISH, c.publish_shown[0] == L'd' ? L"rename" : L"direct");
    Choose(IDC_CONNECTION_PROTOCOL, c.protocol);
    const std::wstring shown = Text(IDC_CONNECTION_PROTOCOL);
    SCOPED_TRACE(std::string(shown.begin(), shown.end()));
    EXPECT_EQ(Enabled(IDC_CONNECTION_DATA), c.data);
    EXPECT_EQ(Enabled(IDC_CONNECTION_PUBLISH), c.publish);
    EXPECT_EQ(Enabled(IDC_CONNECTION_TLS_VERIFY), c.tls);
    EXPECT_EQ(Enabled(IDC_CONNECTION_PINNED_KEY), c.tls);
    EXPECT_EQ(Enabled(IDC_CONNECTION_HOST_KEY), c.ssh);
    EXPECT_EQ(Enabled(IDC_CONNECTION_S3_REGION), c.s3);
    EXPECT_EQ(Enabled(IDC_CONNECTION_S3_ADDRESSING), c.s3);
    EXPECT_EQ(Text(IDC_CONNECTION_DATA).rfind(c.data_shown, 0), 0u);
    EXPECT_EQ(Text(IDC_CONNECTION_PUBLISH).rfind(c.publish_shown, 0), 0u);
  }
}

TEST_F(ConnectionDialogTest, S3KeysAndTheShrinkGuardRoundTripAndABadValueIsRefused) {
  const std::string before = "# the shop's bucket\r\nprotocol = https\r\nmax_drop = 20\r\n";
  WriteFile(conf(), before);
  Open();
  EXPECT_EQ(Text(IDC_CONNECTION_MAX_DROP), L"20");
  EXPECT_EQ(Text(IDC_CONNECTION_S3_REGION), L"us-east-1");
  Choose(IDC_CONNECTION_PROTOCOL, L"s3");

  // Refused with the parser's words; nothing written.
  Type(IDC_CONNECTION_S3_REGION, L"EU_Central");
  PressOk();
  EXPECT_EQ(Text(IDC_CONNECTION_RESULT),
            L"Unable to use ravelin.conf: s3_region = EU_Central is not allowed");
  Type(IDC_CONNECTION_S3_REGION, L"auto");
  Type(IDC_CONNECTION_MAX_DROP, L"101");
  PressOk();
  EXPECT_EQ(Text(IDC_CONNECTION_RESULT), L"Unable to use ravelin.conf: max_drop = 101 is not allowed");
  EXPECT_EQ(ReadFile(conf()), before);

  Type(IDC_CONNECTION_MAX_DROP, L"0");
  Choose(IDC_CONNECTION_S3_ADDRESSING, L"virtual");
  PressOk();
  const ConnectionLoad saved = LoadConnectionSettings(conf());
  ASSERT_TRUE(saved.ok()) << ReadFile(conf());
  EXPECT_EQ(saved.settings.protocol, Protocol::kS3);
  EXPECT_EQ(saved.settings.s3_region, "auto");
  EXPECT_EQ(saved.settings.s3_addressing, S3Addressing::kVirtual);
  EXPECT_EQ(saved.settings.max_drop, 0);
  EXPECT_EQ(ReadFile(conf()).rfind("# the shop's bucket\nprotocol = s3\n", 0), 0u) << ReadFile(conf());

  // Opened again it shows them, and OK without a change keeps every one:
  // none falls back to its default.
  DestroyWindow(dialog_);
  Open();
  EXPECT_EQ(Text(IDC_CONNECTION_S3_REGION), L"auto");
  EXPECT_EQ(Text(IDC_CONNECTION_MAX_DROP), L"0");
  EXPECT_EQ(Text(IDC_CONNECTION_S3_ADDRESSING).rfind(L"virtual", 0), 0u);
  const std::string written = ReadFile(conf());
  PressOk();
  EXPECT_EQ(ReadFile(conf()), written);
}

TEST_F(ConnectionDialogTest, ALineTheDialogCannotMendIsNamedAfterOk) {
  WriteFile(conf(), "protocol = ftps\nprotocl = sftp\n");
  Open();
  const std::wstring fault = L"Unable to use ravelin.conf: line 2 gives the unknown key protocl";
  EXPECT_EQ(Text(IDC_CONNECTION_RESULT), fault);
  Type(IDC_CONNECTION_RESULT, L"");
  PressOk();
  EXPECT_EQ(Text(IDC_CONNECTION_RESULT), fault);
  EXPECT_EQ(ReadFile(conf()).rfind("protocol = ftps\nprotocl = sftp\n", 0), 0u);
}

// Test connection for s3 with the region typed in the dialog: the stub takes
// only requests signed for its own region.
TEST_F(ConnectionDialogTest, TestConnectionReachesAnS3BucketInTheRegionTyped) {
  S3Stub stub("region=eu-central-1");
  Account(stub.address(), stub.Get("access_key"), stub.Get("secret"), stub.Get("buckets"));
  Open();
  Choose(IDC_CONNECTION_PROTOCOL, L"s3");
  Type(IDC_CONNECTION_S3_REGION, L"us-east-1");
  EXPECT_EQ(TestConnection().rfind(L"S3 refused the request: the region", 0), 0u)
      << Text(IDC_CONNECTION_RESULT);
  Type(IDC_CONNECTION_S3_REGION, L"eu-central-1");
  EXPECT_EQ(TestConnection(), L"Connected and logged in; the remote directory is there.");
  // The test wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(conf()));
}

// An SFTP server met for the first time: Test connection shows its key in
// the host key field, and OK records it.
TEST_F(ConnectionDialogTest, TestConnectionBySftpFillsInTheHostKeyThatOkRecords) {
  LaunchedServer server("sftp --host-key rsa");
  Account(server.address(), Utf8ToUtf16(server.Get("user")), Utf8ToUtf16(server.Get("password")),
          Utf8ToUtf16(server.Get("upload")));
  Open();
  Choose(IDC_CONNECTION_PROTOCOL, L"sftp");
  const std::wstring result = TestConnection();
  const std::string key = server.Get("host_key");
  EXPECT_NE(result.find(L"SHA256:" + std::wstring(key.begin(), key.end())), std::wstring::npos);
  EXPECT_EQ(Text(IDC_CONNECTION_HOST_KEY), std::wstring(key.begin(), key.end()));
  PressOk();
  EXPECT_EQ(LoadConnectionSettings(conf()).settings.ssh_host_key_sha256, key);
}

}  // namespace
}  // namespace ravelin::win32

// The window layer's programs start at wmain (-municode).
int wmain(int argc, wchar_t** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
