// The update command: the release notes, the installer's download from the test platform,
// its signature check, and the start of a signed installer with the client closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "client/app/atelion_app.h"
#include "client/app/dialogs/dlg_update.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/installer_signature.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/fs/folders.h"
#include "platform/fs/whole_file.h"
#include "platform/protect/test_signing.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/no_opener.h"
#include "testpeers/platform/platform_server.h"
#include "testpeers/platform/signed_installer.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;
using testpeers::test_platform::PlatformServer;

// Runs the client's update command against a local test platform and checks which installers get
// started. The fixture points the session's installer addresses at that server and gives the frame
// the public key to trust. Update() sends the command, and a scripted handler notes the release
// notes and presses a button. OnUpdateApp then checks the key, downloads, verifies the signature,
// starts the installer and posts the close, which the helper's pump carries out. Two plain tests
// cover the signature's address and the built-in key without a window.
constexpr const char* kInstallerPath = "/download/NimbrelSetup.exe";
const std::string kInstaller = "MZ a new client, version 2";

// OnUpdateApp only posts WM_CLOSE, so the window stays until this runs; a test that skipped it
// would still see the client open after a successful start.
void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
  }
}

TEST(InstallerSignatureUrlTest, SigGoesAfterThePath) {
  struct Case {
    const char* url;
    const char* expected;
  } cases[] = {
      {"http://h/a/setup.exe", "http://h/a/setup.exe.sig"},
      {"http://h/get?file=setup.exe", "http://h/get.sig?file=setup.exe"},
      {"http://h/setup.exe#top", "http://h/setup.exe.sig#top"},
      {"", ".sig"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InstallerSignatureUrl(c.url), c.expected) << c.url;
}

// The build trusts the key it was configured with, and none without one: never the test
// platform's, whose private half lies beside it.
TEST(UpdatePublicKeyTest, TheBuildTrustsOnlyTheKeyItWasGiven) {
  // The path comes from the build configuration, and both settings are tested: without a file the
  // key must be empty, with one it must equal the file's whole content.
  const std::string configured = ATELION_UPDATE_PUBLIC_KEY_FILE;
  if (configured.empty()) {
    EXPECT_TRUE(UpdatePublicKeyPem().empty());
  } else {
    auto key = platform::fs::read_whole_file(configured);
    ASSERT_TRUE(key.ok()) << key.error().message;
    EXPECT_EQ(UpdatePublicKeyPem(), key.value());
  }
  auto test_key = platform::fs::read_whole_file(testpeers::test_platform::test_update_public_key());
  ASSERT_TRUE(test_key.ok()) << test_key.error().message;
  EXPECT_NE(UpdatePublicKeyPem(), test_key.value());
}

// The desktop is declared first and the window last, so the window is destroyed while the
// application, the server and the scripted user still exist.
class MainFrameUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    ui::set_app_caption("Atelion");
    app_.m_strAppName = "Cirrane";
    app_.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(app_.m_exeFilePath.parent_path());
    std::ofstream(app_.m_exeFilePath) << "program";
    auto server = PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    // PlatformServer comes only from start(), which can fail, so the member is an optional that is
    // filled here, before the addresses below ask it for their URLs.
    server_.emplace(std::move(server).value());
    // The remark holds a backslash followed by the letter r, not a control character. The dialog
    // is expected to show it as a real line break, "\r\n".
    app_.UpdateSession(
        [&](SessionValues& session) { session.m_strUpdateRemark = "1. 更快\\r2. 更稳"; });
    app_.UpdateSession(
        [&](SessionValues& session) { session.m_strInstallerUrl = server_->url(kInstallerPath); });
    app_.UpdateSession([&](SessionValues& session) {
      session.m_strInstallerUrlX64 = server_->url("/download/x64/NimbrelSetup.exe");
    });
    // button_ is read when the dialog appears, not when the handler is set, so each Update() call
    // can choose another answer. The notes are taken before the click, which ends the dialog.
    user_.on_dialog(IDD_UPDATE, [this](const ui::DialogShown& shown) {
      notes_ = ui::Dialog::from_hwnd(shown.hwnd)->item_text(IDC_UPDATE_NOTES);
      ui::click_item(shown.hwnd, button_);
    });
    auto window = CreateClientWindow(app_);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
    // The test platform signs with its own key; the client trusts it because it is told.
    auto key = platform::fs::read_whole_file(testpeers::test_platform::test_update_public_key());
    ASSERT_TRUE(key.ok()) << key.error().message;
    // Set after the window exists, because OnUpdateApp reads the key from the frame when the
    // command comes. One test clears it again the same way.
    window_->frame->m_strUpdatePublicKey = key.value();
  }
  void TearDown() override {
    window_.reset();
    Pump();
  }

  // Runs the command with the notes dialog answered by `button`; the notes it showed.
  std::string Update(int button = ui::IDOK) {
    button_ = button;
    // Cleared first, so that a command that shows no dialog returns an empty text instead of the
    // notes of an earlier call.
    notes_.clear();
    // The whole update, modal dialogs and download included, runs inside this call; only the
    // closing is left for the Pump after it.
    win::send_message(Hwnd(), win::WM_COMMAND, ID_UPDATE_APP, 0);
    Pump();
    return notes_;
  }
  win::Hwnd Hwnd() { return window_->frame->hwnd(); }
  // The file takes the last part of the address as its name. Both installer addresses end in
  // NimbrelSetup.exe, so the x64 download lands at this path too.
  fs::path Downloaded() const {
    return platform::fs::temp_folder() / "Atelion" / "NimbrelSetup.exe";
  }

  win::testing::TestDesktop desktop_;
  // A machine where nothing opens an installer: what the shell meets once a test lets the
  // recorder go. Made before the browser engine starts, which reads the environment.
  testkit::ScopedNoOpener no_opener_{desktop_.folder().string()};
  ui::ScriptedUser user_;
  ui::ScopedUser installed_{&user_};
  // An optional, so that one test can drop the recorder and let the start reach the shell itself.
  std::optional<platform::shell::ShellRecorder> shell_{std::in_place};
  CAtelionApp app_;
  std::optional<PlatformServer> server_;
  std::unique_ptr<CClientWindow> window_;
  int button_ = ui::IDOK;
  std::string notes_;
};

TEST_F(MainFrameUpdateTest, ASignedInstallerIsStartedAndTheClientCloses) {
  ASSERT_TRUE(testpeers::test_platform::serve_installer(
                  *server_, kInstallerPath, kInstaller,
                  testpeers::test_platform::sign_with_test_update_key(kInstaller))
                  .ok());
  EXPECT_EQ(Update(), "1. 更快\r\n2. 更稳");
  // The final 1 is the normal show state that OnUpdateApp passes; the program started is the
  // downloaded file, without arguments.
  EXPECT_EQ(shell_->opens(),
            (std::vector<platform::shell::ShellOpen>{{"open", Downloaded().string(), "", "", 1}}));
  // The signed file has to remain on disk after the client has closed, since the installer runs
  // from it.
  EXPECT_EQ(platform::fs::read_whole_file(Downloaded()).value(), kInstaller);
  EXPECT_TRUE(user_.message_lines().empty());
  EXPECT_FALSE(win::is_window(Hwnd()));
}

// A signed installer that does not start (nothing on this machine runs it) is told, and the
// client stays for the user, who would otherwise be left with no client at all.
TEST_F(MainFrameUpdateTest, AnInstallerThatCannotStartIsToldAndTheClientStays) {
  ASSERT_TRUE(testpeers::test_platform::serve_installer(
                  *server_, kInstallerPath, kInstaller,
                  testpeers::test_platform::sign_with_test_update_key(kInstaller))
                  .ok());
  // From here on a start is really attempted and fails on this machine. With the recorder in place
  // it would count as done, and the client would close.
  shell_.reset();
  user_.answer_containing("无法启动安装程序[", ui::IDOK);
  Update();
  const std::vector<std::string> lines = user_.message_lines();
  ASSERT_EQ(lines.size(), 1u);
  // Only the part up to the bracket is compared, because the reason after it comes from the shell.
  EXPECT_NE(lines[0].find("无法启动安装程序[" + Downloaded().string() + "]"), std::string::npos)
      << lines[0];
  EXPECT_TRUE(win::is_window(Hwnd()));
}

TEST_F(MainFrameUpdateTest, AnInstallerWithoutTheRightSignatureIsNotStarted) {
  std::string tampered = kInstaller;
  // One changed byte, 'M' to 'N', while the signature offered with it covers the unchanged
  // content.
  tampered[0] = 'N';
  // A sound key pair, only not the one the client trusts: the signature is valid in itself and
  // must fail on the key alone.
  const std::string other_key = platform::protect::testing::make_test_key_pair().private_pem;
  struct Case {
    const char* name;
    std::string served;
    std::optional<std::string> signature;
  } cases[] = {
      {"changed after signing", tampered,
       testpeers::test_platform::sign_with_test_update_key(kInstaller)},
      {"no signature", kInstaller, std::nullopt},
      {"another key's signature", kInstaller,
       platform::protect::testing::sign_for_test(kInstaller, other_key)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lines pile up over the cases, so the comparison below starts at the count reached before
    // this one.
    const size_t boxes = user_.message_lines().size();
    user_.answer(kUpdateNotSignedText, ui::IDOK);
    ASSERT_TRUE(
        testpeers::test_platform::serve_installer(*server_, kInstallerPath, c.served, c.signature)
            .ok());
    Update();
    EXPECT_TRUE(shell_->opens().empty());
    const std::vector<std::string> lines = user_.message_lines();
    EXPECT_EQ(
        std::vector<std::string>(lines.begin() + boxes, lines.end()),
        (std::vector<std::string>{"Atelion|下载的升级程序未通过签名验证，已取消升级！|0x10|IDOK"}));
    // The client must stay open, and the next case also sends its command to this same window.
    EXPECT_TRUE(win::is_window(Hwnd()));
    // OnUpdateApp removes the file before it shows the box, so nothing unproven is left in the
    // temporary folder.
    EXPECT_FALSE(fs::exists(Downloaded()));
  }
}

TEST_F(MainFrameUpdateTest, WithoutATrustedKeyNoUpdateIsFetchedAndTheClientGoesOn) {
  ASSERT_TRUE(testpeers::test_platform::serve_installer(
                  *server_, kInstallerPath, kInstaller,
                  testpeers::test_platform::sign_with_test_update_key(kInstaller))
                  .ok());
  // The server offers a properly signed installer, so the missing key is the only thing that can
  // stop this update.
  window_->frame->m_strUpdatePublicKey.clear();
  user_.answer(kUpdateNoKeyText, ui::IDOK);
  Update();
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{
                "Atelion|本客户端没有配置升级程序的签名公钥，无法升级！|0x10|IDOK"}));
  // The key is checked after the notes dialog but before the download, which is why not even the
  // installer was asked for.
  EXPECT_FALSE(server_->saw_request(kInstallerPath));
  EXPECT_TRUE(shell_->opens().empty());
  EXPECT_TRUE(win::is_window(Hwnd()));
}

TEST_F(MainFrameUpdateTest, TheX64ClientTakesItsOwnInstallerAndCancelTakesNone) {
  // Cancel in the notes dialog ends the command before any other step.
  Update(ui::IDCANCEL);
  EXPECT_FALSE(server_->saw_request(kInstallerPath));

  // OnUpdateApp compares with exactly "x64" to choose the second address; other values lead to the
  // plain one.
  app_.m_strClientPlatform = "x64";
  const std::string x64 = "MZ the 64-bit client";
  ASSERT_TRUE(testpeers::test_platform::serve_installer(
                  *server_, "/download/x64/NimbrelSetup.exe", x64,
                  testpeers::test_platform::sign_with_test_update_key(x64))
                  .ok());
  Update();
  // Still no request for the plain installer, after the cancelled run and the x64 run together.
  EXPECT_FALSE(server_->saw_request(kInstallerPath));
  EXPECT_EQ(shell_->opens().size(), 1u);
  EXPECT_EQ(platform::fs::read_whole_file(Downloaded()).value(), x64);
}

TEST_F(MainFrameUpdateTest, AFailedDownloadAsksForNoSignatureAndStartsNothing) {
  testpeers::test_platform::Reply missing;
  missing.status = 404;
  ASSERT_TRUE(server_->set_reply("GET", kInstallerPath, missing).ok());
  // This box belongs to the download dialog. OnUpdateApp adds none of its own after a failed
  // download, and a second box would be reported as unexpected.
  user_.answer_containing("打开的文件是一个空文件", ui::IDOK);  // the download dialog's box
  Update();
  // The signature is fetched only once the installer has arrived, so a failed download must not
  // lead to a request for the ".sig" address.
  EXPECT_FALSE(server_->saw_request(std::string(kInstallerPath) + ".sig"));
  EXPECT_TRUE(shell_->opens().empty());
  EXPECT_TRUE(win::is_window(Hwnd()));
}

}  // namespace
