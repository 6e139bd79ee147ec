/*
 * Drives the About box from the main window's command to the shell call, with a scripted user in
 * place of a person and a recorder that lists what the shell was asked to open. Then it reads the
 * address again after the settings file has changed.
 */
#include "client/mainframe/about_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"

namespace {

namespace ui = platform::ui;
namespace win = platform::win;

TEST(CAboutDlgTest, ShowsTheVersionAndItsLinkOpensTheMakersAddress) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);
  platform::shell::ShellRecorder shell;
  CAtelionApp app;
  // The program's folder under the test's machine root, so its settings copy is the test's.
  app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
  // Three different texts, so a mix-up shows: title and name are joined by a space, and the
  // version stands on its own line.
  app.m_strAppTitle = "Nubira";
  app.m_strAppName = "Cirrane";
  app.m_strAppVersion = "3.2.0.7";
  auto window = CreateClientWindow(app);
  ASSERT_TRUE(window.ok()) << window.error().message;
  std::vector<std::string> shown;
  // The script has to be in place before the command is sent, since the box opens and closes
  // inside that send; `shown` is filled when it returns.
  user.on_dialog(IDD_ABOUTBOX, [&](const ui::DialogShown& dialog) {
    auto* dlg = ui::Dialog::from_hwnd(dialog.hwnd);
    shown = {dlg->item_text(IDC_ABOUT_NAME), dlg->item_text(IDC_ABOUT_VERSION),
             dlg->item_text(IDC_ABOUT_LINK)};
    // A picture of the box is saved only when this variable names a folder; otherwise the step is
    // skipped.
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR")) {
      EXPECT_TRUE(ui::render_window(dialog.hwnd)
                      .save_png(std::filesystem::path(keep) / "about_box.png")
                      .ok());
    }
    // The link is clicked before OK, which ends the box.
    ui::click_item(dialog.hwnd, IDC_ABOUT_LINK);
    ui::click_item(dialog.hwnd, ui::IDOK);
  });
  // The kit's About command, as a menu or accelerator gives it.
  win::send_message(window.value()->frame->hwnd(), win::WM_COMMAND, ID_APP_ABOUT, 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"Nubira Cirrane", "版本 3.2.0.7", kMakerWebAddress}));
  // The final 1 is the show mode, kShowNormal in the dialog's code.
  EXPECT_EQ(shell.opens(),
            (std::vector<platform::shell::ShellOpen>{{"open", kMakerWebAddress, "", "", 1}}));

  // The program copy's setting names another address.
  std::filesystem::create_directories(app.ProgramIniPath().parent_path());
  ASSERT_TRUE(platform::profile::write_string(app.ProgramIniPath(), "Setting", "MakerUrl",
                                              "http://maker.example/")
                  .ok());
  // The box need not be shown: GetMakerUrl reads the file when called, so it finds the address
  // just written.
  CAboutDlg dlg(app, win::kNoWindow);
  EXPECT_EQ(dlg.GetMakerUrl(), "http://maker.example/");
}

}  // namespace
