// The main frame without the browser engine (the application has no cache folder, so
// the view stays empty): window class, panes, the message tables, the session check in
// virtual time, the plug-in registration, closing and the window's picture.
#include "client/mainframe/main_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include "client/app/atelion_app.h"
#include "client/app/client_restart.h"
#include "client/app/dialogs/dlg_options.h"
#include "client/app/page_request.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/fs/attributes.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "platform/text/encoding.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/ui/windows/wait_cursor.h"
#include "platform/win/clock.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;
namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

// Drives a real main frame window through its messages and reads the effects back from the
// application object, the status bar, the scripted user, the shell recorder and the registry.
// Tests fill the application's fields, open the window, send or post messages to it, and compare
// what came of them. Posted messages and the session check's answer take effect only when this
// thread pumps its queue, so pumping comes before the checks that depend on them. Tests of the
// session timer run on the virtual clock, which teardown replaces once the window is gone.
constexpr const char* kSessionPath = "/TLWeb/api/Organ/CheckSessionIsTimeout";
// The same path serves two hives: SeedAutoCad writes the product under the local machine, and
// PluginRegistered looks below it under the current user. Its last part has to equal the CurVer
// value that SeedAutoCad stores.
constexpr const char* kAutoCadProduct = "Software\\Autodesk\\AutoCAD\\R19.1\\ACAD-D001:804";

// Handles what is queued for this thread, without waiting; a quit message is dropped.
void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    // The loop goes on after a quit message, so whatever is queued behind it is still dispatched
    // in the same call.
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
  }
}

// Polls `done` for up to ten seconds.
template <class Predicate>
bool tests_wait(Predicate done) {
  // 5000 rounds of 2 ms make the ten seconds; time spent inside `done` comes on top. The sleep
  // uses real time even while the virtual clock is in use. Callers may pump inside `done`, since
  // it runs in every round.
  for (int i = 0; i < 5000; ++i) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Members are destroyed in reverse order, so the order of declaration matters: the window goes
// before the application it was created from, and the desktop goes last.
class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ADD_FAILURE marks the test as failed but lets it run on, so a box or dialog nobody scripted
    // shows up together with its consequences.
    user_.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    app_.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(app_.m_exeFilePath.parent_path());
    // A restart needs a program file that exists. The test of the missing program points this path
    // elsewhere and gets the error box instead of a start.
    std::ofstream(app_.m_exeFilePath) << "program";
    // The caption becomes the first field of each expected message line ("Atelion|..."), while the
    // two application strings below make up the window title "Nubira - Cirrane".
    ui::set_app_caption("Atelion");  // as start-up sets it
    app_.m_strAppName = "Cirrane";
    app_.m_strAppTitle = "Nubira";
  }
  void TearDown() override {
    // The window goes first, while the application, the scripted user and the clock it worked with
    // still stand. The pump then handles what its destruction left in the queue.
    window_.reset();
    Pump();
    // The clock outlives the fixture, so a virtual one left in place would reach the next test.
    win::use_real_clock();
  }

  // Fields that shape the window at creation, such as m_bPageInstance, must be set before this
  // call. It returns void because ASSERT_TRUE can only be used in such a function.
  void Open() {
    auto window = CreateClientWindow(app_);
    ASSERT_TRUE(window.ok()) << window.error().message;
    window_ = std::move(window).value();
  }
  // Needs a successful Open. The frame object belongs to window_, not to the window on the
  // desktop, so tests can still ask for it after WM_CLOSE.
  CMainFrame& Frame() { return *window_->frame; }
  // Waits for the session check that runs and handles its answer.
  bool AnswerSessionCheck() {
    // The wait does not pump: the check runs beside this thread, and its answer is handled here
    // only by the Pump that follows. Pumping before the check has ended could miss the answer.
    const bool answered = tests_wait([&] { return !Frame().SessionCheck().Running(); });
    Pump();
    return answered;
  }
  win::Hwnd Hwnd() { return window_->frame->hwnd(); }

  // Gives each pane as "id label|text" in the bar's order, so one comparison covers order, labels
  // and texts. A pane with neither label nor text reads "32877 |".
  std::vector<std::string> PaneTexts() {
    std::vector<std::string> panes;
    for (const auto& pane : Frame().status_bar().panes())
      panes.push_back(std::to_string(pane.id) + " " + pane.label + "|" + pane.text);
    return panes;
  }

  // One AutoCAD release in the registry, so that the plug-in registration has a target.
  void SeedAutoCad() {
    // The product entry names this folder as its AcadLocation, and acad.exe is put there so that
    // the location leads to a file of that name.
    fs::path folder = platform::fs::machine_root() / "installs" / "AutoCAD 2014";
    fs::create_directories(folder);
    std::ofstream(folder / "acad.exe") << "MZ";
    auto machine = reg::create_key(reg::Hive::kLocalMachine, kAutoCadProduct);
    ASSERT_TRUE(machine.ok());
    ASSERT_TRUE(machine.value().set_string("AcadLocation", folder.string()).ok());
    ASSERT_TRUE(machine.value().set_string("ProductName", "AutoCAD 2014").ok());
    // The user's side names the current product of the release: R19.1 plus CurVer "ACAD-D001:804"
    // gives the product key written above for the machine.
    auto release = reg::create_key(reg::Hive::kCurrentUser, "Software\\Autodesk\\AutoCAD\\R19.1");
    ASSERT_TRUE(release.ok());
    ASSERT_TRUE(release.value().set_string("CurVer", "ACAD-D001:804").ok());
  }
  // Only the existence of the key counts here, not its values. The tests use it before and after
  // login, close and session end.
  static bool PluginRegistered() {
    return reg::open_key(reg::Hive::kCurrentUser,
                         std::string(kAutoCadProduct) + "\\Applications\\AcadAtelion")
        .ok();
  }

  win::testing::TestDesktop desktop_;
  ui::ScriptedUser user_;
  // Takes the address of user_, so it must be declared after it; that way it is also taken down
  // before the user it points to.
  ui::ScopedUser installed_{&user_};
  platform::shell::ShellRecorder shell_;
  CAtelionApp app_;
  std::unique_ptr<CClientWindow> window_;
};

TEST_F(MainFrameTest, MainWindowHasTheClassTheTitleAndThePanes) {
  Open();
  // Looks the window up by class alone, with no title given, and expects the very handle the frame
  // reports.
  EXPECT_EQ(win::find_window(std::string(kMainFrameClassName), std::nullopt), Hwnd());
  EXPECT_EQ(app_.m_hMainWnd, Hwnd());
  EXPECT_EQ(GetMainFrame(), &Frame());
  EXPECT_EQ(win::get_window_text(Hwnd()), "Nubira - Cirrane");
  EXPECT_TRUE(win::is_window_visible(Hwnd()));
  // The vector fixes the order of the panes as well as their content; the user pane 32885 starts
  // with the not-logged-in text.
  EXPECT_EQ(PaneTexts(), (std::vector<std::string>{"32877 |", "32881 同步|待同步文件列表",
                                                   "32885 |尚未登录", "32880 设置|设置"}));
  EXPECT_EQ(Frame().status_bar().id(), kStatusBarId);
  EXPECT_EQ(Frame().status_bar().find_pane(kPaneSync)->frames.size(),
            static_cast<size_t>(kSyncFrameCount));
}

TEST_F(MainFrameTest, OptionsCancelledRestartOnlyForACacheClear) {
  Open();
  // Set only after Open: the window was created without a cache folder, so its view stays empty,
  // while the options dialog now finds a folder to clear.
  app_.m_strCacheDir = (desktop_.folder() / "cache").string();
  int shown = 0;
  bool clear = false;
  // The handler holds `clear` by reference, so the same one cancels the first dialog and clicks
  // the cache button in the second.
  user_.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& dialog) {
    ++shown;
    ui::click_item(dialog.hwnd, clear ? IDC_CLEAR_CACHE : ui::IDCANCEL);
  });
  win::send_message(Hwnd(), win::WM_COMMAND, ID_OPTIONS, 0);
  // Without this count the checks below would also pass if the command had shown no dialog at all.
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(shell_.opens().empty());
  EXPECT_TRUE(win::is_window(Hwnd()));

  clear = true;
  win::send_message(Hwnd(), win::WM_COMMAND, ID_OPTIONS, 0);
  EXPECT_EQ(shown, 2);
  // Comparing the whole list shows both that the cancelled dialog started nothing and that the
  // cache clear started exactly one program, with "-clear" as its argument.
  EXPECT_EQ(shell_.opens(), (std::vector<platform::shell::ShellOpen>{
                                {"open", app_.m_exeFilePath.native(), "-clear", "", 1}}));
  // The new process hears which window it replaces; this one's environment is not touched.
  EXPECT_EQ(shell_.environments(),
            (std::vector<std::vector<std::string>>{
                {std::string(kReplacedWindowVariable) + "=" + std::to_string(Hwnd())}}));
  EXPECT_EQ(std::getenv(kReplacedWindowVariable), nullptr);
  // Carries out a close that is still queued before the window is looked for.
  Pump();
  EXPECT_FALSE(win::is_window(Hwnd()));
}

TEST_F(MainFrameTest, ARestartWhoseProgramIsGoneKeepsTheWindowAndTellsWhy) {
  Open();
  app_.m_strCacheDir = (desktop_.folder() / "cache").string();
  // The folder "gone" is never created, so the start must fail with the file-not-found text that
  // the expected box repeats.
  app_.m_exeFilePath = desktop_.folder() / "gone" / "nimbrel";
  user_.on_dialog(IDD_OPTIONS, [&](const ui::DialogShown& dialog) {
    ui::click_item(dialog.hwnd, IDC_CLEAR_CACHE);
  });
  user_.answer_containing("无法重新启动[", ui::IDOK);
  win::send_message(Hwnd(), win::WM_COMMAND, ID_OPTIONS, 0);
  // Pumped so that a close wrongly queued by the failed restart would show in the is_window check
  // at the end.
  Pump();
  EXPECT_TRUE(shell_.opens().empty());
  // A message line reads caption|text|flags|answer. Here 0x10 is the error icon with a plain OK
  // button, and the text names both the program path and the reason.
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{"Atelion|" +
                                      platform::text::format(kRestartFailedFormat,
                                                             app_.m_exeFilePath.c_str(),
                                                             platform::shell::kFileNotFoundText) +
                                      "|0x10|IDOK"}));
  EXPECT_TRUE(win::is_window(Hwnd()));
}

TEST_F(MainFrameTest, PageInstanceKeepsTheDefaultClassAndHasNoUserPane) {
  // Has to precede Open, because the window class and the set of panes are settled when the window
  // is created.
  app_.m_bPageInstance = 1;
  Open();
  EXPECT_EQ(win::get_class_name(Hwnd()), kDefaultFrameClassName);
  // The other half of the class check: no window on this desktop carries the main frame's class,
  // so a lookup by that class does not find a page instance.
  EXPECT_EQ(win::find_window(std::string(kMainFrameClassName), std::nullopt), win::kNoWindow);
  EXPECT_EQ(PaneTexts(),
            (std::vector<std::string>{"32877 |", "32881 同步|待同步文件列表", "32880 设置|设置"}));
}

TEST_F(MainFrameTest, ClientCommandsOfTheTableAndOthersAnswerZero) {
  Open();
  // The answer is laid out before the loop on purpose: the codes in the loop must leave it unused,
  // and the open-tab command further down takes it.
  user_.answer(kSingleDocumentText, ui::IDOK);
  // Colours and redraw count are taken before the loop, so an unlisted code that touched the theme
  // would be noticed even if it answered 0.
  const auto before = ui::visual_manager().custom_colours();
  const int redraws = ui::visual_manager().redraw_count();
  for (win::WParam code : {904, 909, 910, 12345, 0})
    EXPECT_EQ(win::send_message(Hwnd(), WM_CLIENT_COMMAND, code, 0), 0) << code;
  EXPECT_TRUE(user_.message_lines().empty());
  EXPECT_EQ(ui::visual_manager().custom_colours(), before);
  EXPECT_EQ(ui::visual_manager().redraw_count(), redraws);

  // The command still answers 0; its effect shows only in the box, whose 0x0 flags mean an OK
  // button without an icon.
  EXPECT_EQ(win::send_message(Hwnd(), WM_CLIENT_COMMAND, CLCMD_OPEN_TAB, 0), 0);
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{"Atelion|单文档浏览不支持此功能！|0x0|IDOK"}));

  // The page's theme: applied at once and saved in the user's settings.
  app_.m_clrTitle = ui::rgb(10, 20, 30);
  app_.m_clrStatus = ui::rgb(40, 50, 60);
  app_.m_clrText = ui::rgb(200, 200, 200);
  EXPECT_EQ(win::send_message(Hwnd(), WM_CLIENT_COMMAND, CLCMD_SET_THEME, 0), 0);
  // The three page colours map to frame, accent and text, while the highlighted text is derived:
  // the text colour made darker by 10.
  auto colours = ui::visual_manager().custom_colours();
  ASSERT_TRUE(colours.has_value());
  EXPECT_EQ(colours->frame, ui::rgb(10, 20, 30));
  EXPECT_EQ(colours->accent, ui::rgb(40, 50, 60));
  EXPECT_EQ(colours->text, ui::rgb(200, 200, 200));
  EXPECT_EQ(colours->highlighted_text, ui::darker(ui::rgb(200, 200, 200), 10));
  // One theme command costs one redraw, not one for each colour.
  EXPECT_EQ(ui::visual_manager().redraw_count(), redraws + 1);
  // The colour is stored as a decimal number. The empty default makes a missing entry differ from
  // the expected text.
  EXPECT_EQ(platform::profile::get_string(app_.UserIniPath(), "Setting", "StatusColor", "", 64),
            std::to_string(ui::rgb(40, 50, 60)));
  // One that cannot be kept (a folder in the settings' place) holds for this run, told.
  const std::filesystem::path settings = app_.UserIniPath();
  // A folder at the path of the settings file makes the write fail, whereas a merely missing file
  // could simply be created again.
  std::filesystem::remove(settings);
  std::filesystem::create_directories(settings);
  user_.answer_containing(settings.string(), ui::IDOK);
  // A new text colour is needed here: with the old 200, 200, 200 the check below could not tell
  // whether the second theme was applied.
  app_.m_clrText = ui::rgb(0, 0, 0);
  EXPECT_EQ(win::send_message(Hwnd(), WM_CLIENT_COMMAND, CLCMD_SET_THEME, 0), 0);
  EXPECT_EQ(ui::visual_manager().custom_colours()->text, ui::rgb(0, 0, 0));
  // The first line is the single-document box from above, the second the failed save. The ASSERT
  // guards the index [1] that follows.
  ASSERT_EQ(user_.message_lines().size(), 2u);
  EXPECT_NE(user_.message_lines()[1].find(settings.string()), std::string::npos)
      << user_.message_lines()[1];

  // Plug-in notices: nothing built here answers anything but 0.
  for (win::WParam code : {41, 42, 45, 99})
    EXPECT_EQ(win::send_message(Hwnd(), WM_PLUGIN_NOTIFY, code, 0), 0) << code;
}

// A page's requests are posted: each is carried out with the fields of its own call,
// whatever the application object holds when it arrives; a field the call does not set
// keeps what was there.
TEST_F(MainFrameTest, APagesDocumentRequestBringsTheFieldsOfItsOwnCall) {
  Open();
  // Both requests are filled before either is posted. Only the first sets m_strCurLayout, which
  // later shows what happens to a field the second one leaves out.
  PageRequest first;
  SetDocument(first, "/data/项目/一.txt", "一.txt", 11, 2, 3)
      .Set(&CAtelionApp::m_strCurLayout, "布局1");
  PageRequest second;
  SetDocument(second, "/data/项目/二.txt", "二.txt", 12, 2, 3);
  ASSERT_TRUE(
      PostPageRequest(app_, WM_CLIENT_COMMAND, CLCMD_INSERT_CURFILE, std::move(first)).ok());
  // Changed between posting and pumping: file id 99 must give way to the 11 that travels with the
  // request.
  app_.m_strRequestUrl = "/data/meanwhile.txt";
  app_.m_nCurFileId = 99;
  Pump();
  EXPECT_EQ(app_.m_strRequestUrl, "/data/项目/一.txt");
  EXPECT_EQ(app_.m_nCurFileId, 11);
  EXPECT_EQ(app_.m_strCurLayout, "布局1");

  ASSERT_TRUE(PostPageRequest(app_, WM_CLIENT_COMMAND, CLCMD_REF_CURFILE, std::move(second)).ok());
  // Another sender's request carries nothing and changes nothing.
  ASSERT_TRUE(win::post_message(Hwnd(), WM_CLIENT_COMMAND, CLCMD_REF_CURFILE, 0).ok());
  // Handles two messages in order: the second request brings id 12, then the bare one arrives with
  // 0 as its parameter and must leave that id standing. The layout is still the first request's.
  Pump();
  EXPECT_EQ(app_.m_strRequestUrl, "/data/项目/二.txt");
  EXPECT_EQ(app_.m_nCurFileId, 12);
  EXPECT_EQ(app_.m_strCurLayout, "布局1");
  EXPECT_TRUE(user_.message_lines().empty());
}

TEST_F(MainFrameTest, DocumentTitleComesOnlyFromTheViewsOwnThread) {
  Open();
  const win::Hwnd view = Frame().GetActiveView()->hwnd();
  const std::string title = "图纸";
  // The parameter is the address of a local string. That works because send_message returns only
  // after the window has handled the message, so the string outlives its use.
  EXPECT_EQ(win::send_message(view, WM_SET_DOC_TITLE, 0, reinterpret_cast<win::LParam>(&title)), 0);
  EXPECT_EQ(win::get_window_text(Hwnd()), "图纸 - Cirrane");
  const std::string empty;
  // An empty title is ignored, so the frame keeps the last one it was given.
  win::send_message(view, WM_SET_DOC_TITLE, 0, reinterpret_cast<win::LParam>(&empty));
  EXPECT_EQ(win::get_window_text(Hwnd()), "图纸 - Cirrane");
  // Another thread (or process) sends a number that is no address here: ignored.
  std::atomic<bool> done{false};
  std::thread sender([&] {
    win::send_message(view, WM_SET_DOC_TITLE, 0, 0x1234);
    done = true;
  });
  // The sender is blocked until this thread handles its message, so the wait has to pump. Joining
  // straight away would leave both threads waiting for each other.
  ASSERT_TRUE(tests_wait([&] {
    Pump();
    return done.load();
  }));
  sender.join();
  EXPECT_EQ(win::get_window_text(Hwnd()), "图纸 - Cirrane");
}

TEST_F(MainFrameTest, RegisteredWindowsAndTheLoginQuery) {
  Open();
  // The answer follows m_bLoggedIn at the time of the query, as the change from 0 to 1 shows.
  EXPECT_EQ(win::send_message(Hwnd(), WM_QUERY_LOGGED_IN, 0, 0), 0);
  app_.m_bLoggedIn = 1;
  EXPECT_EQ(win::send_message(Hwnd(), WM_QUERY_LOGGED_IN, 0, 0), 1);

  // Adding 7, 9 and 7 again yields {7, 9}: a window is kept once, in the order of its first
  // arrival. Code 3 is neither add nor remove, so 11 is not taken in.
  win::send_message(Hwnd(), WM_REGISTER_WINDOW, kRegisterWindowAdd, 7);
  win::send_message(Hwnd(), WM_REGISTER_WINDOW, kRegisterWindowAdd, 9);
  win::send_message(Hwnd(), WM_REGISTER_WINDOW, kRegisterWindowAdd, 7);
  win::send_message(Hwnd(), WM_REGISTER_WINDOW, 3, 11);
  EXPECT_EQ(Frame().RegisteredWindows(), (std::vector<win::Hwnd>{7, 9}));
  // One removal is enough for 7 although it was added twice. Removing 5, which was never added,
  // changes nothing.
  win::send_message(Hwnd(), WM_REGISTER_WINDOW, kRegisterWindowRemove, 7);
  win::send_message(Hwnd(), WM_REGISTER_WINDOW, kRegisterWindowRemove, 5);
  EXPECT_EQ(Frame().RegisteredWindows(), (std::vector<win::Hwnd>{9}));
}

TEST_F(MainFrameTest, CopyDataIsReadWithinItsSizeFromAnotherThread) {
  Open();
  // The text has 15 UTF-16 units, hence 30 bytes, and no terminator. The sizes in the cases below
  // are counted in these bytes.
  const std::string wire = platform::text::utf16_to_le_bytes(u"http://h/表单?a=1");
  struct Case {
    std::uintptr_t dwData;
    std::string bytes;
    std::uint32_t cbData;
    std::string expected_url;
  };
  // Six bytes: a NUL unit and then "xy", which must not turn up in the URL. The length is given
  // because the literal contains NULs that would otherwise end it.
  std::string with_nul = wire + std::string("\0\0x\0y\0", 6);
  // 60 bytes of which the sender declares only 30. Reading past cbData would give the address
  // twice instead of running into a terminator.
  std::string doubled = wire + wire;
  // The last three cases must leave the request untouched: no bytes at all, 29 bytes that end in
  // half a unit, and a well-formed text under the number 5 instead of 101.
  const Case cases[] = {
      {101, with_nul, static_cast<std::uint32_t>(with_nul.size()), "http://h/表单?a=1"},
      // No NUL within cbData: the text ends where the sender's bytes end.
      {101, doubled, static_cast<std::uint32_t>(wire.size()), "http://h/表单?a=1"},
      {101, wire, 0, ""},
      {101, wire, static_cast<std::uint32_t>(wire.size() - 1), ""},
      {5, wire, static_cast<std::uint32_t>(wire.size()), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dwData) + " " + std::to_string(c.cbData));
    // The fields are reset for each case, so a value seen afterwards was set by this case and not
    // left over from the one before.
    app_.m_strRequestUrl->clear();
    app_.m_strRequestTitle->clear();
    app_.m_nWindowShowType = 0;
    // -1 marks "not answered yet"; the wait below ends on any other value.
    std::atomic<win::LResult> answer{-1};
    std::thread sender([&] {
      win::CopyDataStruct data{c.dwData, c.cbData, c.bytes.data()};
      answer = win::send_message(Hwnd(), win::WM_COPYDATA, 0, reinterpret_cast<win::LParam>(&data));
    });
    // The message is handled on this thread while the sender waits, so the loop pumps until the
    // answer is there. Only then can the join return.
    ASSERT_TRUE(tests_wait([&] {
      Pump();
      return answer != -1;
    }));
    sender.join();
    // A malformed payload never reaches the window; the rest is answered TRUE.
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(app_.m_strRequestUrl, c.expected_url);
    EXPECT_EQ(app_.m_strRequestTitle, c.expected_url.empty() ? "" : "表单");
    EXPECT_EQ(app_.m_nWindowShowType, c.expected_url.empty() ? 0 : 1);
  }
}

TEST_F(MainFrameTest, LoginRegistersPluginsAndStartsTheSessionCheck) {
  SeedAutoCad();
  // Switched before Open and login, so that the session timer starts on virtual time and moves
  // only when the test advances it.
  win::use_virtual_clock();
  auto server = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  app_.UpdateSession(
      [&](SessionValues& session) { session.m_strHomeUrl = server.value().url("/"); });
  Open();

  // Without a session the login command only registers the plug-ins.
  win::send_message(Hwnd(), win::WM_COMMAND, ID_LOGIN_DONE, 0);
  EXPECT_TRUE(PluginRegistered());
  EXPECT_EQ(Frame().status_bar().find_pane(kPaneUser)->text, "尚未登录");
  // A whole period passes without a request, which shows that the login command started no check
  // while there was no session.
  win::advance_virtual_clock(kSessionCheckPeriodMs);
  Pump();
  EXPECT_TRUE(server.value().requests().value().empty());

  app_.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "zhang";
    session.m_strUserName = "张三";
    session.m_strSessionKey = "S-1";
  });
  // The login's work goes on under the wait cursor, which is gone once it is done.
  const std::uint64_t waits = ui::wait_cursor_show_count();
  // Counting the shows is the only way to see the cursor, since it is already gone when
  // send_message returns.
  win::send_message(Hwnd(), win::WM_COMMAND, ID_LOGIN_DONE, 0);
  EXPECT_EQ(ui::wait_cursor_show_count(), waits + 1);
  EXPECT_FALSE(ui::wait_cursor_shown());
  EXPECT_EQ(app_.m_bLoggedIn, 1);
  EXPECT_EQ(Frame().status_bar().find_pane(kPaneUser)->text, "当前登录用户：张三<zhang>");

  // Replies other than exactly "false" change nothing; the check comes every 30 s.
  const char* replies[] = {"true", "False", " false", "false\n", "", "FALSE"};
  int expected_requests = 0;
  for (const char* body : replies) {
    SCOPED_TRACE(std::string("reply '") + body + "'");
    testpeers::test_platform::Reply reply;
    reply.body = body;
    ASSERT_TRUE(server.value().set_reply("GET", kSessionPath, reply).ok());
    // One millisecond short of the period nothing may run; the single millisecond added below
    // makes the check due. Each round thus advances exactly one period, and the next starts at the
    // tick.
    win::advance_virtual_clock(kSessionCheckPeriodMs - 1);
    Pump();
    EXPECT_FALSE(Frame().SessionCheck().Running());
    EXPECT_EQ(static_cast<int>(server.value().requests().value().size()), expected_requests);
    win::advance_virtual_clock(1);
    Pump();
    EXPECT_TRUE(AnswerSessionCheck());
    auto requests = server.value().requests().value();
    // Each round adds one request, so after the six replies expected_requests is 6.
    ASSERT_EQ(static_cast<int>(requests.size()), ++expected_requests);
    EXPECT_EQ(requests.back().target, std::string(kSessionPath) + "?SessionKey=S-1");
  }
  EXPECT_TRUE(user_.message_lines().empty());
  EXPECT_TRUE(win::is_window(Hwnd()));

  // "false": the box, the restart without arguments, and the window closes.
  user_.answer(kSessionTakenText, ui::IDOK);
  testpeers::test_platform::Reply negative;
  negative.body = "false";
  ASSERT_TRUE(server.value().set_reply("GET", kSessionPath, negative).ok());
  // A full period in one step is enough here, as the exact moment of the tick was checked in the
  // loop above.
  win::advance_virtual_clock(kSessionCheckPeriodMs);
  Pump();
  EXPECT_TRUE(AnswerSessionCheck());
  EXPECT_EQ(user_.message_lines(),
            (std::vector<std::string>{
                "Atelion|当前用户账号已经在其它位置登录，软件将关闭重启！|0x0|IDOK"}));
  EXPECT_EQ(
      shell_.opens(),
      (std::vector<platform::shell::ShellOpen>{{"open", app_.m_exeFilePath.native(), "", "", 1}}));
  // The checks of window, main-window handle and plug-in key belong together: the restart closes
  // the window, and closing it clears the other two.
  EXPECT_FALSE(win::is_window(Hwnd()));
  EXPECT_EQ(app_.m_hMainWnd, win::kNoWindow);
  // Closing the main window removed the plug-in registration.
  EXPECT_FALSE(PluginRegistered());
  // The timer ended with the first "false".
  win::advance_virtual_clock(kSessionCheckPeriodMs);
  Pump();
  // Six ignored replies plus the "false" make seven requests; the period that passed after the
  // close added none.
  EXPECT_EQ(static_cast<int>(server.value().requests().value().size()), expected_requests + 1);
}

TEST_F(MainFrameTest, LogoutEndsTheSessionButKeepsThePluginsUntilTheSessionEnds) {
  SeedAutoCad();
  win::use_virtual_clock();
  auto server = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  app_.UpdateSession(
      [&](SessionValues& session) { session.m_strHomeUrl = server.value().url("/"); });
  app_.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "zhang";
    session.m_strUserName = "张三";
    session.m_strUserId = "42";
    session.m_strSessionKey = "S-1";
  });
  // The key is stored in the settings file as well as in the session, because logout has to clear
  // both places.
  ASSERT_TRUE(
      platform::profile::write_string(app_.UserIniPath(), "UserInfo", "SessionKey", "S-1").ok());
  Open();
  win::send_message(Hwnd(), win::WM_COMMAND, ID_LOGIN_DONE, 0);
  // Set going by hand so that the check after logout can see it stopped.
  Frame().status_bar().start_animation(kPaneSync);

  win::send_message(Hwnd(), win::WM_COMMAND, ID_LOGOUT, 0);
  // The default "?" separates a key that was emptied from one that is missing: only an entry that
  // exists with no value reads as "".
  EXPECT_EQ(platform::profile::get_string(app_.UserIniPath(), "UserInfo", "SessionKey", "?", 64),
            "");
  EXPECT_EQ(app_.Session().m_strSessionKey, "");
  EXPECT_EQ(app_.Session().m_strUserName, "");
  EXPECT_EQ(app_.Session().m_strUserId, "");
  // Logout clears key, user name and user id but keeps the login name.
  EXPECT_EQ(app_.Session().m_strLoginName, "zhang");
  EXPECT_EQ(app_.m_bLoggedIn, 0);
  EXPECT_EQ(Frame().status_bar().find_pane(kPaneUser)->text, "尚未登录");
  EXPECT_FALSE(Frame().status_bar().find_pane(kPaneSync)->animating);
  // Two periods without a request show that logout ended the timer.
  win::advance_virtual_clock(kSessionCheckPeriodMs * 2);
  Pump();
  EXPECT_TRUE(server.value().requests().value().empty());
  EXPECT_TRUE(PluginRegistered());

  // The answer 1 lets the system's session end. The plug-in registration goes already with this
  // query, without a WM_CLOSE.
  EXPECT_EQ(win::send_message(Hwnd(), win::WM_QUERYENDSESSION, 0, 0), 1);
  EXPECT_FALSE(PluginRegistered());
}

TEST_F(MainFrameTest, LogoutThatCannotClearTheSessionKeyStaysLoggedIn) {
  win::use_virtual_clock();
  auto server = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  app_.UpdateSession(
      [&](SessionValues& session) { session.m_strHomeUrl = server.value().url("/"); });
  app_.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "zhang";
    session.m_strUserName = "张三";
    session.m_strSessionKey = "S-1";
  });
  ASSERT_TRUE(
      platform::profile::write_string(app_.UserIniPath(), "UserInfo", "SessionKey", "S-1").ok());
  // Comes after the key has been written, since the write above would fail on a read-only file.
  ASSERT_TRUE(
      platform::fs::set_file_attributes(app_.UserIniPath(), platform::fs::FILE_ATTRIBUTE_READONLY)
          .ok());
  Open();
  win::send_message(Hwnd(), win::WM_COMMAND, ID_LOGIN_DONE, 0);
  // Remembered after login and compared after the failed logout, so the pane must show the same
  // user.
  const std::string logged_in = Frame().status_bar().find_pane(kPaneUser)->text;

  // The plug-in reads the key from the file: while it stands, the user is told and the
  // client stays logged in, session check included.
  user_.answer(kLogoutFailedText, ui::IDOK);
  win::send_message(Hwnd(), win::WM_COMMAND, ID_LOGOUT, 0);
  // One entry means that the failure box was the only thing the user was shown.
  EXPECT_EQ(user_.transcript().size(), 1u);
  EXPECT_EQ(platform::profile::get_string(app_.UserIniPath(), "UserInfo", "SessionKey", "?", 64),
            "S-1");
  EXPECT_EQ(app_.Session().m_strSessionKey, "S-1");
  EXPECT_EQ(app_.m_bLoggedIn, 1);
  EXPECT_EQ(Frame().status_bar().find_pane(kPaneUser)->text, logged_in);
  win::advance_virtual_clock(kSessionCheckPeriodMs);
  Pump();
  // The request arriving shows that the timer survived the failed logout. It is polled for because
  // the check runs beside this thread.
  EXPECT_TRUE(tests_wait([&] { return server.value().requests().value().size() == 1; }));
}

TEST_F(MainFrameTest, CloseAsksAboutReportedChanges) {
  Open();
  // The question needs a reported change; the count of 2 alone is not enough, as the next test
  // shows with the flag at 0.
  app_.m_MonitoredFiles.m_nModifiedFileCount = 2;
  app_.m_MonitoredFiles.m_bChangeReported = 1;
  user_.answer(kCloseWithChangesText, ui::IDCANCEL);
  win::send_message(Hwnd(), win::WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::is_window(Hwnd()));

  // Each further answer gets its own scripted user, installed only for its block. This keeps the
  // boxes apart, so each user's lines can be checked alone.
  ui::ScriptedUser second;
  second.answer(kCloseWithChangesText, ui::IDYES);
  {
    ui::ScopedUser scoped(&second);
    win::send_message(Hwnd(), win::WM_CLOSE, 0, 0);
  }
  // Yes keeps the window open just as Cancel does; of the three answers only No closes it.
  EXPECT_TRUE(win::is_window(Hwnd()));

  ui::ScriptedUser third;
  third.answer(kCloseWithChangesText, ui::IDNO);
  {
    ui::ScopedUser scoped(&third);
    win::send_message(Hwnd(), win::WM_CLOSE, 0, 0);
  }
  EXPECT_FALSE(win::is_window(Hwnd()));
  EXPECT_EQ(user_.message_lines().size(), 1u);
  // 0x23 is the question icon (0x20) together with the Yes, No and Cancel buttons (0x3).
  EXPECT_EQ(second.message_lines(),
            (std::vector<std::string>{
                "Atelion|发现有修改的文件尚未同步到服务器，是否立即同步？|0x23|IDYES"}));
}

TEST_F(MainFrameTest, ClosesWithoutAQuestionWhenNoChangeWasReported) {
  Open();
  app_.m_MonitoredFiles.m_nModifiedFileCount = 2;
  // The count stays at 2 as in the test before; only the flag differs, and it decides that no
  // question is asked.
  app_.m_MonitoredFiles.m_bChangeReported = 0;
  win::send_message(Hwnd(), win::WM_CLOSE, 0, 0);
  EXPECT_FALSE(win::is_window(Hwnd()));
  EXPECT_TRUE(user_.message_lines().empty());
}

TEST_F(MainFrameTest, RestartedClientWaitsUntilTheOldWindowIsGone) {
  // No variable names a window yet, so the call returns true at once.
  EXPECT_TRUE(WaitForReplacedWindow());  // nothing to wait for
  Open();
  ::setenv(kReplacedWindowVariable, std::to_string(Hwnd()).c_str(), 1);
  std::atomic<bool> gone{false};
  std::promise<void> looked;
  std::once_flag first_look;
  // The hook may run many times while the waiter keeps looking. A promise can be fulfilled only
  // once, and a second set_value would throw, hence call_once.
  SetReplacedWindowWaitHook([&] { std::call_once(first_look, [&] { looked.set_value(); }); });
  std::thread waiter([&] { gone = WaitForReplacedWindow(); });
  // Once it has seen the window there, it must go on waiting.
  EXPECT_EQ(looked.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(gone);
  // Destroyed on the thread that created it, which is what lets the waiter finish; joining before
  // this would not return while the window stands.
  window_.reset();
  waiter.join();
  // The hook refers to locals of this test, so it is removed before they go out of scope, and only
  // after the thread that calls it has ended.
  SetReplacedWindowWaitHook({});
  EXPECT_TRUE(gone);
  EXPECT_EQ(std::getenv(kReplacedWindowVariable), nullptr);
}

TEST_F(MainFrameTest, MainWindowRendersToPng) {
  // Filled before the login command so that the picture shows a user's name in the pane instead of
  // the not-logged-in text.
  app_.UpdateSession([&](SessionValues& session) {
    session.m_strLoginName = "zhang";
    session.m_strUserName = "张三";
    session.m_strSessionKey = "S-1";
  });
  Open();
  win::send_message(Hwnd(), win::WM_COMMAND, ID_LOGIN_DONE, 0);
  fs::path png = desktop_.folder() / "main.png";
  ASSERT_TRUE(ui::save_window_png(Hwnd(), png).ok());
  auto image = ui::Image::load_png(png);
  ASSERT_TRUE(image.ok());
  // The picture covers the whole frame, one pixel for each unit of its rectangle.
  EXPECT_EQ(image.value().width(), Frame().rect().width());
  EXPECT_EQ(image.value().height(), Frame().rect().height());
  // Optional: the picture is copied out only when the variable names a folder, because the
  // desktop's own folder belongs to the fixture.
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    fs::copy_file(png, fs::path(keep) / "main_frame.png", fs::copy_options::overwrite_existing);
}

}  // namespace
