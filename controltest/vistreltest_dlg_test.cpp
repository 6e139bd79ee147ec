/*
 * Tests the start settings, the dialog inside the test process, and the built program as a process
 * of its own. In the first kind of window test a scripted user acts from handlers that run while
 * do_modal is still on the stack. In the second the program is spawned, found by its window title
 * and driven by posted messages or signals. Pages report that they have loaded by requesting
 * /__page_shown from a local test server, and that request is what the tests wait for before they
 * look at pictures, folders or exit codes.
 */
#include "controltest/vistreltest_dlg.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/vistrelx/vistrel_class.h"
#include "platform/com/runtime.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/ui/windows/window_icons.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/bounded_child.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testkit/terminal_shell.h"
#include "testpeers/platform/platform_server.h"

// Handed to posix_spawn, so that variables set with setenv reach the program.
extern char** environ;

namespace controltest {
namespace {

namespace com = platform::com;
namespace ui = platform::ui;
namespace win = platform::win;

// Saves a picture for a person to look at, and does nothing unless the variable names a folder.
void save_png(win::Hwnd hwnd, const char* name) {
  if (const char* folder = std::getenv("ATELION_UI_PNG_DIR")) {
    ASSERT_TRUE(ui::save_window_png(hwnd, std::filesystem::path(folder) / name).ok());
  }
}

// Searches the direct children only and returns kNoWindow when none has the id.
win::Hwnd child_with_id(win::Hwnd parent, int id) {
  for (win::Hwnd child : win::get_children(parent)) {
    if (ui::Window* window = ui::Window::from_handle(child); window && window->id() == id)
      return child;
  }
  return win::kNoWindow;
}

TEST(StartSettingsTest, OnlyTheHostAndKeyOfTheAddressChange) {
  platform::fs::ScratchFolder folder{"vistreltest-ini"};
  const std::filesystem::path ini = folder.path() / "VistrelTest.ini";
  // A null content means that no file is written. The entries of ignored are the beginnings of the
  // expected lines, not their full text.
  struct Case {
    const char* name;
    const char* content;
    const char* expected;
    // The values the person is told were ignored.
    std::vector<std::string> ignored = {};
  };
  const Case cases[] = {
      {"no file", nullptr,
       "http://127.0.0.1/TLWeb/Application/Design/ClientUI/TKMain.html?UserId=1&SessionKey="
       "00000000-0000-0000-0000-000000000000"},
      {"host and key",
       "[Platform]\r\nHost=design.example:8080\r\nSessionKey=6F9619FF-8B86-D011-B42D-"
       "00C04FC964FF\r\n",
       "http://design.example:8080/TLWeb/Application/Design/ClientUI/"
       "TKMain.html?UserId=1&SessionKey="
       "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
      {"a host with a path and a lower-case key are refused",
       "[Platform]\r\nHost=evil/x?\r\nSessionKey=6f9619ff-8b86-d011-b42d-00c04fc964ff\r\n",
       "http://127.0.0.1/TLWeb/Application/Design/ClientUI/TKMain.html?UserId=1&SessionKey="
       "00000000-0000-0000-0000-000000000000",
       {"VistrelTest.ini: [Platform] Host \"evil/x?\"",
        "VistrelTest.ini: [Platform] SessionKey \"6f9619ff-8b86-d011-b42d-00c04fc964ff\" is no "
        "upper-case GUID"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before, so that "no file" and each new content start from
    // nothing.
    std::filesystem::remove(ini);
    if (c.content)
      std::ofstream(ini, std::ios::binary) << c.content;
    const StartSettings settings = ReadStartSettings(ini);
    EXPECT_EQ(StartAddress(settings), c.expected);
    // Must hold before the loop below, which indexes both lists by the same i.
    ASSERT_EQ(settings.ignored.size(), c.ignored.size())
        << ::testing::PrintToString(settings.ignored);
    for (size_t i = 0; i < c.ignored.size(); ++i)
      EXPECT_EQ(settings.ignored[i].rfind(c.ignored[i], 0), 0u) << settings.ignored[i];
  }
  // A FIFO in place of the file gives the defaults, at once.
  std::filesystem::remove(ini);
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here.
  ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0);
  // The read runs in a child with a time limit, so a hang shows up as -1 and does not stop the
  // whole test run. cases[0] is the address built from defaults alone.
  EXPECT_EQ(testkit::RunInBoundedChild(
                [&] { return StartAddress(ReadStartSettings(ini)) == cases[0].expected ? 0 : 1; }),
            0)
      << "1: not the defaults, -1: the read hung";
}

// Runs the dialog in the test process with the real control, registered on a desktop of the test's
// own.
class VistrelTestDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The control's browser engine keeps every request on loopback.
    ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1);
    platform::Result<void> registered = com::register_server(VISTREL_OCX);
    ASSERT_TRUE(registered.ok()) << registered.error().message;
    RegisterVistrelTestResources();
  }
  void TearDown() override {
    // The control's module can be unloaded only when nothing uses it any more, so an empty list
    // afterwards shows that the dialog released its control.
    com::free_unused_libraries();
    EXPECT_TRUE(com::loaded_servers().empty());
  }

  // Declared before the apartment, so the desktop is there when the apartment starts and is still
  // there when it ends.
  win::testing::TestDesktop desktop_;
  com::ApartmentScope apartment_;
};

TEST_F(VistrelTestDlgTest, ShowsTheControlAtThePlaceholderAndBothAboutBoxes) {
  ui::ScriptedUser user;
  // Declared after the user it points to, so it is taken away first.
  ui::ScopedUser scoped(&user);
  // A dialog that no handler below expects fails the test.
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
  int about_boxes = 0;
  user.on_dialog(IDD_ABOUTBOX, [&](const ui::DialogShown& shown) {
    ++about_boxes;
    EXPECT_EQ(shown.caption, "关于 VistrelTest")
        << "the control's resources leave the program's alone";
    save_png(shown.hwnd, "vistreltest_about.png");
    ui::click_item(shown.hwnd, win::IDOK);
  });
  // The control's own About box is recognised by its caption, the program's by its dialog id.
  user.on_dialog("关于 VistrelX", [&](const ui::DialogShown& shown) {
    ++about_boxes;
    save_png(shown.hwnd, "vistrelx_about.png");
    ui::click_item(shown.hwnd, win::IDOK);
  });
  // The handler is set up before the dialog exists, so it reaches the dialog through this pointer,
  // which is filled in just before do_modal.
  CVistrelTestDlg* running = nullptr;
  user.on_dialog(IDD_VISTRELTEST_DIALOG, [&](const ui::DialogShown& shown) {
    CVistrelTestDlg& dialog = *running;
    const win::Hwnd control = child_with_id(shown.hwnd, IDC_VISTRELX);
    ASSERT_NE(control, win::kNoWindow);
    EXPECT_EQ(win::get_window_text(control), "CVistrelX");
    // The rectangle is the static's from the template, converted from dialog units to pixels.
    EXPECT_EQ(win::get_window_rect(control), dialog.map_dialog_rect({7, 7, 538, 269}));
    EXPECT_FALSE(dialog.item(IDC_CONTROL_PLACE)->visible());
    ASSERT_FALSE(dialog.system_menu().items().empty());
    EXPECT_TRUE(dialog.system_menu().items().front().separator);
    EXPECT_EQ(dialog.system_menu().items().back().text, "关于 VistrelTest(&A)...");
    save_png(shown.hwnd, "vistreltest.png");
    // Sent, not posted: the call returns once the About box has been shown and closed by its
    // handler, so the count is already up.
    win::send_message(shown.hwnd, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    // AboutBox takes no arguments. An array cannot have length 0, so a span of length 0 is taken
    // over one element.
    const com::Variant none[1];
    // -552 is the standard dispatch id of AboutBox.
    ASSERT_TRUE(
        dialog.control().control()->invoke(-552, com::kDispatchMethod, std::span(none, 0)).ok());
    ui::click_item(shown.hwnd, win::IDCANCEL);
  });
  CVistrelTestDlg dialog({});
  running = &dialog;
  EXPECT_EQ(dialog.do_modal(), win::IDCANCEL);
  // One box came from the system menu and one from the control.
  EXPECT_EQ(about_boxes, 2);
  EXPECT_EQ(dialog.start_address().rfind("http://127.0.0.1/TLWeb/", 0), 0u);
}

TEST_F(VistrelTestDlgTest, TheWindowCarriesItsIconInTheCaptionWhileMinimisedAndWhenDragged) {
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  const ui::Image program_icon = ui::load_icon(IDR_MAINFRAME);
  // Pixel (4, 4) lies outside the white bar, which starts at x 6 and y 14, so it has the icon's
  // background colour.
  const ui::Colour tile = program_icon.pixel(4, 4);
  CVistrelTestDlg* running = nullptr;
  user.on_dialog(IDD_VISTRELTEST_DIALOG, [&](const ui::DialogShown& shown) {
    for (int which : {ui::ICON_BIG, ui::ICON_SMALL}) {
      const ui::Image icon = ui::window_icon(shown.hwnd, which);
      ASSERT_FALSE(icon.empty()) << "icon " << which;
      EXPECT_EQ(icon.pixel(4, 4), tile);
    }
    // The message returns an address, which can be used here because the dialog lives in this
    // process.
    const auto* dragged = reinterpret_cast<const ui::Image*>(
        win::send_message(shown.hwnd, ui::WM_QUERYDRAGICON, 0, 0));
    ASSERT_NE(dragged, nullptr);
    // It must be the dialog's own icon and not a copy, since the sender does not free it.
    EXPECT_EQ(dragged, &running->icon());
    // The caption shows the small icon at its left.
    const ui::Image picture = ui::render_window(shown.hwnd);
    EXPECT_EQ(picture.pixel(6, 6), tile);
    // Minimised, the window shows only its icon, centred in its client area.
    win::show_window(shown.hwnd, win::SW_MINIMIZE);
    const ui::Image minimised = ui::render_window(shown.hwnd);
    save_png(shown.hwnd, "vistreltest_minimised.png");
    const ui::Rect client = running->client_rect();
    // The picture includes the caption, so the client area's top is added to half its height.
    const int centre_y = running->client_top() + (client.height() + 1) / 2;
    // The icon reaches 16 pixels to each side of the centre, so 12 to the left and 12 up is about
    // its pixel (4, 4).
    EXPECT_EQ(minimised.pixel(client.width() / 2 - 12, centre_y - 12), tile);
    // 40 pixels to the left is outside those 16, so the icon's colour must not be there.
    EXPECT_NE(minimised.pixel(client.width() / 2 - 40, centre_y), tile);
    win::show_window(shown.hwnd, win::SW_RESTORE);
    ui::click_item(shown.hwnd, win::IDCANCEL);
  });
  CVistrelTestDlg dialog({});
  running = &dialog;
  EXPECT_EQ(dialog.do_modal(), win::IDCANCEL);
}

// A picture of the window shows the page the control's browser draws.
TEST_F(VistrelTestDlgTest, APictureOfTheWindowShowsThePage) {
  testpeers::test_platform::ServerOptions options;
  options.pages = std::filesystem::path(ATELION_SOURCE_DIR) / "controltest/testdata/pages";
  auto server = testpeers::test_platform::PlatformServer::start(options);
  ASSERT_TRUE(server.ok()) << server.error().message;
  testpeers::test_platform::Reply page;
  page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
  // A plain page in one colour. Its script requests /__page_shown after the load event, which
  // tells the test that the page is there.
  page.body =
      "<!DOCTYPE html><html><body style=\"margin:0;background:#2E7D5B\">"
      "<script>window.addEventListener('load', function () {"
      "  var shown = new XMLHttpRequest(); shown.open('GET', '/__page_shown', true);"
      "  shown.send(); });</script></body></html>";
  ASSERT_TRUE(
      server.value().set_reply("GET", "/TLWeb/Application/Design/ClientUI/TKMain.html", page).ok());
  testpeers::test_platform::Reply shown_reply;
  shown_reply.body = "ok";
  ASSERT_TRUE(server.value().set_reply("GET", "/__page_shown", shown_reply).ok());

  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
  CVistrelTestDlg* running = nullptr;
  user.on_dialog(IDD_VISTRELTEST_DIALOG, [&](const ui::DialogShown& shown) {
    // The handler runs on the UI thread inside the dialog's modal loop, so that loop is held up
    // meanwhile. The wait therefore dispatches messages itself; without that the control could not
    // go on loading. The limit is two minutes.
    const bool page_shown = testkit::WaitFor(
        [&] {
          win::Msg msg;
          while (win::peek_message(&msg, win::PM_REMOVE))
            win::dispatch_message(msg);
          return server.value().saw_request("/__page_shown");
        },
        120000);
    EXPECT_TRUE(page_shown);
    const ui::Image picture = ui::render_window(shown.hwnd);
    save_png(shown.hwnd, "vistreltest_page.png");
    const win::Rect control = win::get_window_rect(child_with_id(shown.hwnd, IDC_VISTRELX));
    const int top = running->client_top();
    // Looks at the middle of the control, well away from its borders; top moves the point from the
    // client area into the picture. The colour is the page's #2E7D5B.
    EXPECT_EQ(
        picture.pixel((control.left + control.right) / 2, top + (control.top + control.bottom) / 2),
        ui::rgb(0x2E, 0x7D, 0x5B));
    ui::click_item(shown.hwnd, win::IDCANCEL);
  });
  StartSettings settings;
  // The port is known only once the server runs, so the settings are made this late.
  settings.host = "127.0.0.1:" + std::to_string(server.value().port());
  CVistrelTestDlg dialog(settings);
  running = &dialog;
  EXPECT_EQ(dialog.do_modal(), win::IDCANCEL);
}

// The program as a process: found by its window, driven by messages as a person would.
class VistrelTestProcess : public ::testing::Test {
 protected:
  // Set in the test's own environment, which the program inherits when it is spawned.
  void SetUp() override { ::setenv("ATELION_BROWSER_CONTAINMENT", "1", 1); }
  void TearDown() override {
    // A pid above 0 means the program was not waited for, as after a failed ASSERT. The check
    // matters: kill with pid 0 would signal the test's whole process group.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // Its standard error goes to `errors` when given.
  void start(const std::filesystem::path& errors = {}) {
    char* argv[] = {const_cast<char*>(VISTRELTEST), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without a file the program shares the test's standard error.
    if (!errors.empty())
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid_, VISTRELTEST, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Checked after the actions are freed, because ASSERT returns at once. posix_spawn returns its
    // error number and 0 for success.
    ASSERT_EQ(spawned, 0);
  }
  // Looks up to 600 times, 50 ms apart, about 30 seconds, and returns kNoWindow when the title
  // does not appear.
  static win::Hwnd wait_for_window(const char* title) {
    for (int i = 0; i < 600; ++i) {
      if (win::Hwnd found = win::find_window(std::nullopt, std::string_view(title)))
        return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return win::kNoWindow;
  }
  // Waits about 30 seconds for the program's exit code. -1 means that it was ended by a signal or
  // is still running.
  int wait_exit() {
    int status = 0;
    for (int i = 0; i < 600; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // Tells TearDown that there is nothing left to kill. After a time-out the pid stays, and
        // TearDown ends the program.
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  win::testing::TestDesktop desktop_;
  pid_t pid_ = 0;
};

TEST_F(VistrelTestProcess, WithoutARegisteredControlTheWindowIsEmptyAndClosesCleanly) {
  // Nothing has been registered on this test's new desktop, so the program finds no control to
  // create.
  start();
  const win::Hwnd window = wait_for_window("VistrelTest");
  ASSERT_NE(window, win::kNoWindow);
  // Once the dialog answers a sent message, its start is over.
  win::send_message(window, win::WM_NULL, 0, 0);
  for (win::Hwnd child : win::get_children(window))
    EXPECT_NE(win::get_window_text(child), "CVistrelX");
  // Has the effect of pressing the cancel button; posted, so the test does not wait on a window
  // that is going away.
  ASSERT_TRUE(win::post_message(window, win::WM_COMMAND, win::IDCANCEL, 0).ok());
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(VistrelTestProcess, ShowsTheControlAndTheAboutBoxFromTheSystemMenu) {
  {
    // The apartment is needed just for the registration and ends before the program starts, which
    // has its own.
    com::ApartmentScope apartment;
    ASSERT_TRUE(com::register_server(VISTREL_OCX).ok());
  }
  const std::filesystem::path errors = desktop_.folder() / "vistreltest.stderr";
  start(errors);
  const win::Hwnd window = wait_for_window("VistrelTest");
  ASSERT_NE(window, win::kNoWindow);
  // The dialog's window comes first, its control as the dialog starts.
  win::Hwnd control = win::kNoWindow;
  // Looks again until the control's window appears, for about 30 seconds at most.
  for (int i = 0; i < 600 && control == win::kNoWindow; ++i) {
    for (win::Hwnd child : win::get_children(window)) {
      if (win::get_window_text(child) == "CVistrelX")
        control = child;
    }
    if (control == win::kNoWindow)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(control, win::kNoWindow);
  // Nobody is at a terminal: the About box ends at once and says so, while the program's
  // own window stays.
  ASSERT_TRUE(win::post_message(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0).ok());
  bool about_shown = false;
  for (int i = 0; i < 600 && !about_shown; ++i) {
    // The program writes to this file while it runs, so it is read afresh in each round.
    const std::string said = testkit::ReadFileBytes(errors);
    about_shown = said.find("[关于 VistrelTest] dialog, nobody to answer it => IDCANCEL\n") !=
                  std::string::npos;
    if (!about_shown)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(about_shown);
  // The automatic cancel must have closed the About box alone.
  EXPECT_TRUE(win::is_window(window));
  ASSERT_TRUE(win::post_message(window, win::WM_COMMAND, win::IDCANCEL, 0).ok());
  EXPECT_EQ(wait_exit(), 0);
  EXPECT_FALSE(win::is_window(control));
}

// A copy of the program with "VistrelTest.ini" beside it naming `server`, started with the
// environment's `set` (the test's own values come back after the start).
class VistrelTestOnThePlatform : public VistrelTestProcess {
 protected:
  void SetUp() override {
    // Sets the browser's containment variable first; the rest is added to it.
    VistrelTestProcess::SetUp();
    {
      com::ApartmentScope apartment;
      ASSERT_TRUE(com::register_server(VISTREL_OCX).ok());
    }
    testpeers::test_platform::ServerOptions options;
    options.pages = std::filesystem::path(ATELION_SOURCE_DIR) / "testpeers/platform/pages";
    auto server = testpeers::test_platform::PlatformServer::start(options);
    ASSERT_TRUE(server.ok()) << server.error().message;
    // The server has to outlive SetUp, so it is moved into the member.
    server_.emplace(std::move(server).value());
    testpeers::test_platform::Reply shown;
    shown.body = "ok";
    ASSERT_TRUE(server_->set_reply("GET", "/__page_shown", shown).ok());
  }
  // A copy of the program with its "VistrelTest.ini" naming the platform.
  std::filesystem::path place_program() {
    const std::filesystem::path program = desktop_.folder() / "VistrelTest" / "vistreltest";
    std::filesystem::create_directories(program.parent_path());
    // SettingsFile follows /proc/self/exe to the program's real file, so a link would lead back to
    // the built program's folder. A true copy makes the ini file beside it count.
    std::filesystem::copy_file(VISTRELTEST, program);
    std::ofstream(program.parent_path() / "VistrelTest.ini", std::ios::binary)
        << "[Platform]\r\nHost=127.0.0.1:" << server_->port()
        << "\r\nSessionKey=6F9619FF-8B86-D011-B42D-00C04FC964FF\r\n";
    return program;
  }
  void start_on_the_platform(const std::vector<std::pair<std::string, std::string>>& set = {}) {
    const std::filesystem::path program = place_program();
    // The earlier value of each variable; nullopt stands for one that was not set, which is later
    // unset again and not left empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const auto& [name, value] : set) {
      const char* old = std::getenv(name.c_str());
      before.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int spawned = posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ);
    // The program got its environment when it was spawned, so the test's own can be put back at
    // once, before the ASSERT that may return.
    for (const auto& [name, value] : before) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    ASSERT_EQ(spawned, 0);
  }
  bool page_shown() {
    // Needs no message loop, unlike the wait in the dialog tests: here the control runs in another
    // process.
    return testkit::WaitFor([&] { return server_->saw_request("/__page_shown"); }, 120000);
  }

  std::optional<testpeers::test_platform::PlatformServer> server_;
};

// Its start page, from the host and key of "VistrelTest.ini" beside the program, shows in
// the control; closing the window leaves no Chromium behind.
TEST_F(VistrelTestOnThePlatform, ShowsItsStartPageAndLeavesNoBrowserBehind) {
  start_on_the_platform();
  const win::Hwnd window = wait_for_window("VistrelTest");
  ASSERT_NE(window, win::kNoWindow);
  EXPECT_TRUE(page_shown());
  auto requests = server_->requests();
  ASSERT_TRUE(requests.ok());
  bool start_page = false;
  // The page may ask for other things too, so it is enough that one request has this path and the
  // key from the ini file.
  for (const auto& request : requests.value())
    start_page = start_page || (request.path == "/TLWeb/Application/Design/ClientUI/TKMain.html" &&
                                request.query ==
                                    "UserId=1&SessionKey=6F9619FF-8B86-D011-B42D-"
                                    "00C04FC964FF");
  EXPECT_TRUE(start_page);
  ASSERT_TRUE(win::post_message(window, win::WM_COMMAND, win::IDCANCEL, 0).ok());
  EXPECT_EQ(wait_exit(), 0);
  // No Chromium of this machine root is left.
  std::error_code ec;
  // Goes through the running processes by their command lines.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string line = testkit::ReadFileBytes(entry.path() / "cmdline");
    // Both texts must be present, so a Chromium that belongs to something else on the machine does
    // not fail the test.
    EXPECT_FALSE(line.find("chromium") != std::string::npos &&
                 line.find(desktop_.folder().string()) != std::string::npos)
        << line;
  }
}

// The browser folders (atelion-chromium-*) in `folder`.
std::vector<std::filesystem::path> browser_folders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  // With the error code a folder that cannot be opened gives an empty list and no exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.path().filename().string().rfind("atelion-chromium-", 0) == 0)
      found.push_back(entry.path());
  return found;
}

// SIGTERM, as `kill` sends it, is the end of the desktop session: the program ends with 0,
// as the client does, and takes its browser's folder with it.
TEST_F(VistrelTestOnThePlatform, SigtermEndsItWithZeroAndItsBrowsersFolderGone) {
  // A temporary folder of its own, so that the folders counted below can only be this program's.
  const std::filesystem::path tmp = desktop_.folder() / "tmp";
  std::filesystem::create_directories(tmp);
  start_on_the_platform({{"TMPDIR", tmp.string()}});
  ASSERT_NE(wait_for_window("VistrelTest"), win::kNoWindow);
  EXPECT_TRUE(page_shown());
  // Shows that the folder is really made here; otherwise finding none at the end would prove
  // nothing.
  EXPECT_EQ(browser_folders(tmp).size(), 1u);
  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  // 0 also shows that the program ended within its grace time, since the forced end gives
  // kEndForcedExitCode, which is 1.
  EXPECT_EQ(wait_exit(), 0);
  EXPECT_TRUE(browser_folders(tmp).empty());
}

// Started in the background of an interactive shell, which waits for it while the next line
// waits in the terminal: its About box takes the unattended answer and says so there, it is
// never stopped for reading the terminal, and `kill` ends it with 0.
TEST_F(VistrelTestOnThePlatform, InTheBackgroundOfAShellItAsksNothingAtTheTerminal) {
  // Only placed here: the shell has to start it, so that it becomes the shell's background job.
  const std::filesystem::path program = place_program();
  auto started = testkit::TerminalShell::Start();
  ASSERT_TRUE(started.ok()) << started.error().message;
  testkit::TerminalShell shell = std::move(started).value();
  const std::chrono::milliseconds screen_wait{120000};
  const pid_t job = shell.StartJob("'" + program.string() + "'", screen_wait);
  ASSERT_GT(job, 0);
  pid_ = job;  // ended by the fixture when the test fails; the shell reaps it
  shell.Paste("wait " + std::to_string(job));
  const win::Hwnd window = wait_for_window("VistrelTest");
  ASSERT_NE(window, win::kNoWindow);
  EXPECT_TRUE(page_shown());
  ASSERT_TRUE(win::post_message(window, WM_SYSCOMMAND, IDM_ABOUTBOX, 0).ok());
  const std::string about = "[关于 VistrelTest] dialog, nobody to answer it => IDCANCEL";
  // Waits for the line on the terminal itself, where a person at the shell would read it.
  EXPECT_NE(shell.terminal().ReadUntil(about, screen_wait).find(about), std::string::npos);
  ASSERT_EQ(::kill(job, SIGTERM), 0);
  std::string shown;
  // The program is the shell's child and not the test's, so its exit code comes by way of the
  // shell's wait.
  EXPECT_EQ(shell.ExitCode(screen_wait, &shown), 0) << shown;
  // "Stopped" is what a shell reports for a background job that was halted, for example for
  // reading from the terminal.
  EXPECT_EQ(shown.find("Stopped"), std::string::npos) << shown;
  // The shell has already waited for the process, so TearDown must not signal a pid that may by
  // now belong to another.
  pid_ = 0;
}

// A temporary folder as deep as some systems give: Chromium's own socket beneath it would
// pass the length a socket path may have.
TEST_F(VistrelTestOnThePlatform, ShowsItsStartPageWithATmpdirOf200Characters) {
  std::filesystem::path deep = desktop_.folder() / "t";
  // Fills the name up to exactly 200 characters: a path of 30 gets 170 more. The desktop's folder
  // must be shorter than that. A socket path on Linux has room for 108 bytes.
  deep += std::string(200 - deep.string().size(), 'x');
  ASSERT_EQ(deep.string().size(), 200u);
  std::filesystem::create_directories(deep);
  start_on_the_platform({{"TMPDIR", deep.string()}});
  const win::Hwnd window = wait_for_window("VistrelTest");
  ASSERT_NE(window, win::kNoWindow);
  EXPECT_TRUE(page_shown());
  ASSERT_TRUE(win::post_message(window, win::WM_COMMAND, win::IDCANCEL, 0).ok());
  EXPECT_EQ(wait_exit(), 0);
}

// The windows below `parent`, at any depth.
std::vector<win::Hwnd> descendants(win::Hwnd parent) {
  std::vector<win::Hwnd> found;
  for (win::Hwnd child : win::get_children(parent)) {
    found.push_back(child);
    // Each child is followed by the windows below it, before its next sibling.
    for (win::Hwnd below : descendants(child))
      found.push_back(below);
  }
  return found;
}

// Chromium asked for a window of its own on a display no X server serves ends at its start:
// the control says so, with Chromium's words, where the page would be.
TEST_F(VistrelTestOnThePlatform, AChromiumThatCannotStartIsToldInTheControl) {
  // An X server for display :97 would have its socket here, and then Chromium could start after
  // all.
  ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X97"));
  start_on_the_platform({{"ATELION_BROWSER_HEADED", "1"}, {"DISPLAY", ":97"}});
  const win::Hwnd window = wait_for_window("VistrelTest");
  ASSERT_NE(window, win::kNoWindow);
  std::string told;
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        // The message may be in a window at any depth below the dialog, so all of them are looked
        // through.
        for (win::Hwnd below : descendants(window)) {
          const std::string text = win::get_window_text(below);
          if (text.rfind("浏览器无法启动：", 0) == 0)
            told = text;
        }
        return !told.empty();
      },
      120000));
  // The control has to pass on Chromium's own reason after its introductory words.
  EXPECT_NE(told.find("Missing X server"), std::string::npos) << told;
  EXPECT_FALSE(server_->saw_request("/__page_shown"));
  ASSERT_TRUE(win::post_message(window, win::WM_COMMAND, win::IDCANCEL, 0).ok());
  // A browser that failed to start must not keep the program from closing normally.
  EXPECT_EQ(wait_exit(), 0);
}

}  // namespace
}  // namespace controltest
