/*
 * Drives the settings dialog through CAtelionApp::RunOptions on a test desktop, with a scripted
 * user in place of a person and a local platform server answering the version query. The answers
 * to expected messages and the handler for the dialog have to be registered before RunOptions is
 * called, because that call returns only when the dialog has ended. Checks inside a handler
 * therefore see the open dialog, and checks after the call see what the application stored,
 * restarted or watched. The fixture supplies a program path, a work folder and a server address
 * that the dialog accepts.
 */
#include "client/app/dialogs/dlg_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/handoff/acad_test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// The path of the version query. A reply set under another path would not be the one the dialog's
// address check receives.
constexpr const char* kVersionPath = "/TLWeb/api/DesignTemplate/GetServerPlatVersion";

// Builds on the AutoCAD registry fixture, whose helpers seed installations and profile keys. The
// tests share the application, the scripted user and the running server set up here.
class DlgOptionsTest : public handoff::testing::AcadRegistryTest {
 protected:
  void SetUp() override {
    handoff::testing::AcadRegistryTest::SetUp();
    // Whatever the scripted user reports as unexpected fails the test with its text, so an extra
    // message cannot pass unnoticed.
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    m_app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(m_app.m_exeFilePath.parent_path());
    m_work = (platform::fs::drive_folder('c') / "Work").native();
    fs::create_directories(m_work);
    auto server = testpeers::test_platform::PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_server.emplace(std::move(server).value());
    testpeers::test_platform::Reply refusal;
    // A refusal is enough for the address check: IsServerAnswer accepts "Not Authorized" as well
    // as a version, so no session is needed to get an address through.
    refusal.status = 401;
    refusal.body = "{\"Message\":\"Not Authorized\"}";
    ASSERT_TRUE(m_server->set_reply("GET", kVersionPath, refusal).ok());
    m_address = m_server->url("/").substr(7);
  }
  // Fills the dialog as a person would and presses OK.
  static void Fill(const ui::DialogShown& shown, const std::string& address,
                   const std::string& work) {
    // A failed ASSERT leaves only this helper, not the calling handler. The dialog would then stay
    // open without OK having been pressed.
    auto* dlg = ui::Dialog::from_hwnd(shown.hwnd);
    ASSERT_NE(dlg, nullptr);
    ui::fill_edit(dlg->item(IDC_LOGIN_ADDRESS)->hwnd(), address);
    dlg->set_item_text(IDC_WORK_FOLDER, work);
    // OK may be refused, and the dialog then remains open, so a handler can call Fill again with
    // other values or press Cancel.
    ui::click_item(shown.hwnd, ui::IDOK);
  }

  // Members are built in this order and destroyed in reverse: the desktop outlives the rest, and
  // m_user must precede m_installed, which holds its address.
  platform::win::testing::TestDesktop m_desktop;
  ui::ScriptedUser m_user;
  ui::ScopedUser m_installed{&m_user};
  CAtelionApp m_app;
  // Empty until SetUp has started the server, so that a failed start is reported there as a test
  // failure.
  std::optional<testpeers::test_platform::PlatformServer> m_server;
  std::string m_work;
  std::string m_address;
};

// Of the three seeded installations, 2007 lies below kOptionsFirstCadYear (2008) and is left out.
// List index 0 is therefore AutoCAD 2008 and index 1 is AutoCAD 2014; the stored index counts the
// shown entries, not the installed ones.
TEST_F(DlgOptionsTest, OffersAutoCad2008AndLaterAndTakesTheChoiceBeforeTheAddressCheck) {
  SeedInstall(true, "R17.0", "ACAD-5001:804", Folder("cad2007"), "AutoCAD 2007");
  SeedInstall(true, "R17.1", "ACAD-6001:804", Folder("cad2008"), "AutoCAD 2008");
  SeedInstall(true, "R19.1", "ACAD-D001:804", Folder("cad2014"), "AutoCAD 2014");
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_nCurCADIndex = 5;
  });  // beyond the list: the first entry, stored back
  m_user.answer(kOptionsBadAddressText, ui::IDOK);
  m_user.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& shown) {
    auto* dlg = ui::Dialog::from_hwnd(shown.hwnd);
    auto* combo = dlg->item_as<ui::ComboBox>(IDC_CAD_LIST);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->item_text(0), "AutoCAD 2008");
    EXPECT_EQ(combo->item_text(1), "AutoCAD 2014");
    EXPECT_EQ(combo->cur_sel(), 0);
    EXPECT_EQ(m_app.Session().m_nCurCADIndex, 0);
    EXPECT_EQ(dlg->item_text(IDC_VERSION_TEXT), "V" + m_app.m_strAppVersion);
    // Chosen before OK is pressed. The refused OK already stores index 1, which is why the later
    // Cancel does not bring index 0 back.
    combo->set_cur_sel(1);
    Fill(shown, "http://" + m_address, m_work);  // a scheme typed in: refused
    EXPECT_FALSE(dlg->ended());
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  // Starts as true, so the check after the call proves that RunOptions sets it to false and does
  // not just leave it alone.
  bool clear = true;
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, true), ui::IDCANCEL);
  EXPECT_FALSE(clear);
  // The choice stays although the dialog was cancelled.
  EXPECT_EQ(m_app.Session().m_nCurCADIndex, 1);
  EXPECT_EQ(m_app.Session().m_strCurCADPath, Folder("cad2014") + "/acad.exe");
  // The single message is the refused address; cancelling adds none.
  EXPECT_EQ(m_user.message_lines().size(), 1u);
}

// Painted, the closed AutoCAD list shows its field only: the hint under it and the Revit
// row stay visible, as the dialog's layout has them.
TEST_F(DlgOptionsTest, TheClosedAutoCadListPaintsOnlyItsField) {
  SeedInstall(true, "R19.1", "ACAD-D001:804", Folder("cad2014"), "AutoCAD 2014");
  m_user.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& shown) {
    auto* dlg = ui::Dialog::from_hwnd(shown.hwnd);
    auto* combo = dlg->item_as<ui::ComboBox>(IDC_CAD_LIST);
    ASSERT_FALSE(combo->dropped());
    const ui::Rect field = combo->rect();
    // The hint has no control id to look up here, so its place is computed from its template
    // rectangle, converted from dialog units to pixels.
    const ui::Rect hint = dlg->map_dialog_rect({86, 176, 228, 10});
    const ui::Rect revit = dlg->item(IDC_REVIT_PATH)->rect();
    EXPECT_LE(field.bottom, hint.top);
    // The list's room, from the template, is kept for when it drops.
    EXPECT_GT(combo->list_height(), revit.bottom - field.bottom);

    const ui::Image picture = ui::render_window(shown.hwnd);
    // With this variable set, the picture is also saved in the named folder for viewing. Without
    // it the test writes no file.
    if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
      ASSERT_TRUE(picture.save_png(std::filesystem::path(keep) / "options_dialog.png").ok());
    // The picture's client area starts below the caption.
    const int top = dlg->client_top();
    // Two sample points give the colours to compare: one just inside the field's border, one at
    // the far right of the hint's row, where the dialog's face is expected. If both were equal,
    // the count below could tell nothing, so they must differ.
    const ui::Colour fieldColour = picture.pixel(field.left + 2, top + field.top + 2);
    const ui::Colour face = picture.pixel(hint.right - 2, top + hint.top + 1);
    EXPECT_NE(face, fieldColour);
    // Between the field and the Revit row, left of the hint, is the dialog's face only.
    int covered = 0;
    // The strip starts one pixel under the field and stops short of the Revit row, which keeps
    // their borders out of the count. A list painted while closed would cover it in the field's
    // colour, and a single such pixel fails the check.
    for (int y = field.bottom + 1; y < revit.top - 1; ++y)
      for (int x = field.left; x < hint.left + 4; ++x)
        covered += picture.pixel(x, top + y) == fieldColour ? 1 : 0;
    EXPECT_EQ(covered, 0);
    // The hint's words are painted: dark pixels in its row.
    int dark = 0;
    // A pixel counts as dark when its red part is below 100. A few stray pixels are not enough, as
    // the row must hold more than 50.
    for (int y = hint.top; y < hint.bottom; ++y)
      for (int x = hint.left; x < hint.right; ++x)
        dark += ui::red_of(picture.pixel(x, top + y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 50);
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  bool clear = false;
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, false), ui::IDCANCEL);
}

TEST_F(DlgOptionsTest, AcceptedAddressIsSavedAndAChangeRestartsTheClient) {
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strHomeUrl = "https://old.example/"; });
  m_app.UpdateSession([&](SessionValues& session) { session.m_bUrlUseSSL = 1; });
  // The answer to the message about the changed address. It belongs to the restart, which is
  // checked at the end through the recorder.
  m_user.answer("登录地址发生改变，软件将重新进入！", ui::IDOK);
  m_user.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& shown) {
    auto* dlg = ui::Dialog::from_hwnd(shown.hwnd);
    EXPECT_EQ(dlg->item_text(IDC_LOGIN_ADDRESS), "old.example/");
    EXPECT_EQ(dlg->item_text(IDC_SCHEME_LABEL), "https://");
    ui::click_item(shown.hwnd, IDC_USE_SSL);  // off: the label follows at once
    EXPECT_EQ(dlg->item_text(IDC_SCHEME_LABEL), "http://");
    Fill(shown, m_address, m_work);
  });
  std::ofstream(m_app.m_exeFilePath) << "program";
  // Has to exist before RunOptions runs, as its list is where the restart is looked up afterwards.
  platform::shell::ShellRecorder recorder;
  bool clear = false;
  // Compared as a difference, so that earlier showings of the wait cursor do not matter.
  const auto waitsBefore = ui::wait_cursor_show_count();
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, true), ui::IDOK);
  // The server check ran under the wait cursor, which is gone again.
  EXPECT_EQ(ui::wait_cursor_show_count(), waitsBefore + 1);
  EXPECT_FALSE(ui::wait_cursor_shown());
  EXPECT_EQ(m_app.Session().m_strHomeUrl, "http://" + m_address);
  EXPECT_EQ(m_app.Session().m_bUrlUseSSL, 0);
  EXPECT_EQ(m_app.Session().m_strWorkPath, m_work);
  // Reads the user's settings file itself; the session value alone would not show that the address
  // was saved.
  EXPECT_EQ(platform::profile::get_string(m_app.UserIniPath(), "Setting", "HomeUrl", "",
                                          kSettingReadChars),
            "http://" + m_address);
  ASSERT_EQ(recorder.opens().size(), 1u);
  EXPECT_EQ(recorder.opens()[0].file, m_app.m_exeFilePath.native());
  EXPECT_EQ(recorder.opens()[0].parameters, "-clear");
}

TEST_F(DlgOptionsTest, OptionsThatCannotBeSavedAreToldAndHoldForThisRun) {
  // A folder in the user copy's place takes no key.
  const fs::path user = m_app.UserIniPath();
  fs::create_directories(user);
  // Matched by the file's path only, so the test does not depend on the rest of the wording.
  m_user.answer_containing(user.string(), ui::IDOK);
  m_user.on_dialog(IDD_OPTIONS,
                   [&](const ui::DialogShown& shown) { Fill(shown, m_address, m_work); });
  bool clear = false;
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, false), ui::IDOK);
  // The failed save is the only message, although the address changes here from empty to the test
  // server's.
  ASSERT_EQ(m_user.message_lines().size(), 1u);
  EXPECT_NE(m_user.message_lines()[0].find(user.string()), std::string::npos)
      << m_user.message_lines()[0];
  EXPECT_EQ(m_app.Session().m_strHomeUrl, "http://" + m_address);
  EXPECT_EQ(m_app.Session().m_strWorkPath, m_work);
}

// The restart goes the one way a client is started again: the new one is told which
// window it replaces, so that it waits for this one (and its browser engine) to go.
TEST_F(DlgOptionsTest, AnAddressChangeRestartsThroughTheOneRestart) {
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strHomeUrl = "http://old.example/"; });
  const fs::path said = fs::path(m_work) / "restarted.txt";
  {
    // The program to restart is a shell script that writes the replaced window's number and its
    // own arguments as "number|arguments", with "none" for an unset variable. It writes to a
    // ".part" file and renames it, so the wait below never reads a half-written line.
    std::ofstream program(m_app.m_exeFilePath);
    program << "#!/bin/sh\necho \"${ATELION_REPLACED_WINDOW-none}|$*\" > '" << said.native()
            << ".part' && mv '" << said.native() << ".part' '" << said.native() << "'\n";
  }
  // The script needs the execute permission, or the restart could not run it.
  fs::permissions(m_app.m_exeFilePath, fs::perms::owner_all);
  std::vector<platform::win::Uint> closes;
  platform::win::CreateParams params;
  params.title = "main";
  // A plain window plays the main window. It notes each WM_CLOSE and returns 0 without destroying
  // itself, so its handle stays valid for the comparison below.
  m_app.m_hMainWnd =
      platform::win::create_window(params, [&](platform::win::Hwnd, platform::win::Uint message,
                                               platform::win::WParam, platform::win::LParam) {
        if (message == platform::win::WM_CLOSE)
          closes.push_back(message);
        return platform::win::LResult{0};
      }).value();
  m_user.answer("登录地址发生改变，软件将重新进入！", ui::IDOK);
  m_user.on_dialog(IDD_OPTIONS,
                   [&](const ui::DialogShown& shown) { Fill(shown, m_address, m_work); });
  bool clear = false;
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, true), ui::IDOK);
  // The new program runs on its own, so its file may come later than RunOptions returns. The wait
  // ends as soon as the file exists, or after 500 rounds of 20 ms, about ten seconds.
  for (int i = 0; i < 500 && !fs::exists(said); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(said);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, std::to_string(m_app.m_hMainWnd) + "|-clear");
  platform::win::Msg msg;
  // Delivers whatever is still queued for the window, so a posted close request is counted before
  // the check. Exactly one is expected.
  while (platform::win::peek_message(&msg, platform::win::PM_REMOVE))
    platform::win::dispatch_message(msg);
  EXPECT_EQ(closes.size(), 1u);
  (void)platform::win::destroy_window(m_app.m_hMainWnd);  // clean-up only: the checks are above
  // The window is gone by now, and the application must not keep its handle.
  m_app.m_hMainWnd = platform::win::kNoWindow;
}

// Confirmed options put the work folder on every AutoCAD's support path while a user is
// logged in, and set each profile's SDIMode to 0.
TEST_F(DlgOptionsTest, AcceptedOptionsPutTheWorkFolderOnAutoCadsSupportPath) {
  SeedInstall(true, "R19.1", "ACAD-D001:804", Folder("cad2014"), "AutoCAD 2014");
  const std::string profile = "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804\\Profiles\\P";
  ASSERT_TRUE(Make(platform::registry::Hive::kCurrentUser, profile + "\\General")
                  .set_string("ACAD", "C:\\Support")
                  .ok());
  ASSERT_TRUE(Make(platform::registry::Hive::kCurrentUser, profile + "\\Drawing Window")
                  .set_dword("SDIMode", 1)
                  .ok());
  // Opens the key anew on each call, so the value is the current one and not that of an earlier
  // read. A missing value reads as "?".
  const auto support = [&] {
    return platform::registry::open_key(platform::registry::Hive::kCurrentUser,
                                        profile + "\\General")
        .value()
        .query_string("ACAD")
        .value_or("?");
  };
  // The stored address already equals what Fill enters, so OK changes no address and brings up no
  // restart message.
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strHomeUrl = "http://" + m_address; });
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "zhang";
    session.m_strSessionKey = "S-1";
  });
  m_user.on_dialog(IDD_OPTIONS,
                   [&](const ui::DialogShown& shown) { Fill(shown, m_address, m_work); });
  bool clear = false;
  // Not logged in (the splash's options): nothing changes.
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, true), ui::IDOK);
  EXPECT_EQ(support(), "C:\\Support");

  // The second run differs from the first only in this flag, so the changed support path is due to
  // the login.
  m_app.m_bLoggedIn = 1;
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, true), ui::IDOK);
  // The user's folder under the work folder goes in front, and the existing entry is kept behind a
  // semicolon.
  EXPECT_EQ(support(), m_work + "/zhang;C:\\Support");
  // The fallback 9 makes a missing value fail instead of passing for the expected 0.
  EXPECT_EQ(platform::registry::open_key(platform::registry::Hive::kCurrentUser,
                                         profile + "\\Drawing Window")
                .value()
                .query_dword("SDIMode")
                .value_or(9),
            0u);
  m_app.m_MonitoredFiles.StopFolderWatch();
}

// Both user folders exist beforehand, so the test is about moving the watch and not about creating
// folders. The address stays the same, which keeps the restart out of it.
TEST_F(DlgOptionsTest, AcceptedWorkFolderMovesTheWatchThere) {
  const fs::path old_work = platform::fs::drive_folder('c') / "OldWork";
  fs::create_directories(old_work / "zhang");
  fs::create_directories(fs::path(m_work) / "zhang");
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strHomeUrl = "http://" + m_address; });
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "zhang";
    session.m_strSessionKey = "S-1";
    session.m_strWorkPath = old_work.native();
  });
  // Comes before the watch is started, so that the watch begins on the user's folder under the old
  // work path. The assertion after it secures this starting point, without which the later checks
  // would prove little.
  m_app.UpdateWorkFolder();
  m_app.m_MonitoredFiles.StartFolderWatch();
  ASSERT_TRUE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(old_work / "zhang"));
  m_user.on_dialog(IDD_OPTIONS,
                   [&](const ui::DialogShown& shown) { Fill(shown, m_address, m_work); });
  bool clear = false;
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, true), ui::IDOK);
  // The user's work folder follows from the chosen path and the login name, and the watch has to
  // follow it there.
  EXPECT_EQ(m_app.Session().m_strWorkFolder, m_work + "/zhang");
  EXPECT_FALSE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(old_work / "zhang"));
  EXPECT_TRUE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(m_work + "/zhang"));
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
}

// Each OK has one fault only: first a good address with a bad folder, then a dead address with a
// good folder. Each message can thus be traced to its cause.
TEST_F(DlgOptionsTest, UnreachableAddressAndMissingWorkFolderKeepTheDialogOpen) {
  std::string dead;
  {
    auto server = testpeers::test_platform::PlatformServer::start();
    ASSERT_TRUE(server.ok());
    // The server ends with this block, so the address is well formed but nothing answers there.
    dead = server.value().url("/").substr(7);
  }
  // The parent folder "no" is missing as well, and creating "such" below it is expected to fail.
  std::string badWork = (platform::fs::drive_folder('c') / "no" / "such").native();
  m_user.answer("创建工作文件夹[" + badWork + "]发生错误！", ui::IDOK);
  m_user.answer("无法访问[" + dead + "]服务器，请检查服务是否正确.", ui::IDOK);
  m_user.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& shown) {
    auto* dlg = ui::Dialog::from_hwnd(shown.hwnd);
    Fill(shown, m_address, badWork);
    EXPECT_FALSE(dlg->ended());
    Fill(shown, dead, m_work);
    EXPECT_FALSE(dlg->ended());
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  bool clear = false;
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, false), ui::IDCANCEL);
  EXPECT_EQ(m_user.message_lines().size(), 2u);
  // Neither refused attempt may leave its address in the session.
  EXPECT_EQ(m_app.Session().m_strHomeUrl, "");
}

// A reported change counts as pending synchronisation: the first click only brings the message.
// Once the flag is back to 0, the same click ends the dialog.
TEST_F(DlgOptionsTest, ClearWaitsForPendingSynchronisation) {
  m_app.m_strCacheDir = "/tmp/cache";
  m_app.m_MonitoredFiles.m_bChangeReported = 1;
  m_user.answer(kOptionsPendingSyncText, ui::IDOK);
  m_user.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& shown) {
    auto* dlg = ui::Dialog::from_hwnd(shown.hwnd);
    ui::click_item(shown.hwnd, IDC_CLEAR_CACHE);
    EXPECT_FALSE(dlg->ended());
    m_app.m_MonitoredFiles.m_bChangeReported = 0;
    ui::click_item(shown.hwnd, IDC_CLEAR_CACHE);
    EXPECT_TRUE(dlg->ended());
  });
  bool clear = false;
  // Clearing ends the dialog as cancelled, so a caller can tell it from a plain Cancel only by
  // `clear`.
  EXPECT_EQ(m_app.RunOptions(platform::win::kNoWindow, clear, true), ui::IDCANCEL);
  EXPECT_TRUE(clear);
  EXPECT_EQ(m_user.message_lines().size(), 1u);
}

}  // namespace
