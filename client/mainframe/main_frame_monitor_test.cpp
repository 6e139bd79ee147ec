// The main frame and the monitored files: the login with a waiting archive, the change
// message with its pane animation and reminder, the close question's archive, and the
// reminder's picture. Without the browser engine (the application has no cache folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/app/atelion_app.h"
#include "client/mainframe/client_window.h"
#include "client/mainframe/main_frame.h"
#include "client/mainframe/msg_popup_window.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/clock.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using namespace mainframe;

// Dispatches the messages waiting now and returns without blocking. After a step of the virtual
// clock this delivers the timers that have become due.
void Pump() {
  win::Msg msg;
  while (win::peek_message(&msg, win::PM_REMOVE)) {
    if (msg.message != win::WM_QUIT)
      win::dispatch_message(msg);
  }
}

// Each test has its own application. The window is not made in SetUp but by Open(), so a test can
// first prepare the list, the archive or the clock.
class MainFrameMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    m_app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(m_app.m_exeFilePath.parent_path());
    ui::set_app_caption("Atelion");
    m_app.UpdateSession([&](SessionValues& session) {
      // The login name is part of the archive's file name: "zhang" gives MonitorFiles_zhang.ini,
      // the path Archive() returns.
      session.m_strLoginName = "zhang";
      session.m_strUserName = "张三";
    });
    fs::create_directories(m_work);
    m_app.UpdateSession([&](SessionValues& session) { session.m_strWorkFolder = m_work.native(); });
  }
  void TearDown() override {
    // The window was created on m_app and goes while that is still alive; its remaining messages
    // are dispatched before the clock is switched back.
    m_window.reset();
    Pump();
    // Runs after every test, so a virtual clock does not carry over into the next one.
    win::use_real_clock();
  }
  void Open() {
    auto window = CreateClientWindow(m_app);
    ASSERT_TRUE(window.ok()) << window.error().message;
    m_window = std::move(window).value();
  }
  // Valid only after Open() has succeeded.
  CMainFrame& Frame() { return *m_window->frame; }
  bool Animating() { return Frame().status_bar().find_pane(kPaneSync)->animating; }
  // A listed copy in the work folder.
  void List(const std::string& name, int bModified) {
    // The flag is set directly and not through a change on disk, so a test can list a modified
    // copy without running the folder watch.
    auto record = std::make_unique<OSSFileInfo>();
    record->m_strWatchPath = name;
    record->m_strLocalPath = (m_work / name).native();
    record->m_bModified = bModified;
    std::ofstream(record->m_strLocalPath) << "drawing";
    m_app.m_MonitoredFiles.AddMonitoredFile(std::move(record));
  }
  fs::path Archive() const { return platform::fs::atelion_folder() / "MonitorFiles_zhang.ini"; }

  win::testing::TestDesktop m_desktop;
  ui::ScriptedUser m_user;
  ui::ScopedUser m_installed{&m_user};
  // Built from m_desktop, so it must be declared after it.
  fs::path m_work = m_desktop.folder() / "work" / "zhang";
  CAtelionApp m_app;
  std::unique_ptr<CClientWindow> m_window;
};

TEST_F(MainFrameMonitorTest, LoginWithAWaitingArchiveAnimatesThePaneAndReminds) {
  List("plan.dwg", 1);
  List("other.dwg", 0);
  // Saving and then clearing leaves what a new start finds: an archive on disk and an empty list.
  ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  m_app.m_MonitoredFiles.ClearMonitoredFiles();
  m_app.UpdateSession([&](SessionValues& session) { session.m_strSessionKey = "S-1"; });
  Open();
  // Opening the window does not load the archive yet; the login command below does.
  EXPECT_FALSE(Animating());
  // Sent, not posted, so the login has been handled when the call returns and the checks need no
  // Pump().
  win::send_message(Frame().hwnd(), win::WM_COMMAND, ID_LOGIN_DONE, 0);
  EXPECT_TRUE(Animating());
  EXPECT_EQ(Frame().OpenReminderCount(), 1);
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bChangeReported, 1);
  // Two copies were archived, but only plan.dwg was flagged.
  EXPECT_EQ(m_app.m_MonitoredFiles.m_nModifiedFileCount, 1);
  // The archive stays: the list follows it from the login on.
  EXPECT_TRUE(fs::exists(Archive()));
  // Removing the flagged copy must reach the archive by itself. If the file still held plan.dwg,
  // the load below would bring it back as modified.
  m_app.m_MonitoredFiles.RemoveMonitoredFile("plan.dwg");
  ASSERT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_FALSE(m_app.m_MonitoredFiles.GetModifiedFileCount());
}

// An archive edited to name a file elsewhere: the login takes the copies in the work
// folder only, and the user learns which file was left out.
TEST_F(MainFrameMonitorTest, ALoginSaysWhichArchivedFilesLieOutsideTheWorkFolder) {
  List("plan.dwg", 1);
  const fs::path outside = m_desktop.folder() / "elsewhere" / "id_key";
  fs::create_directories(outside.parent_path());
  std::ofstream(outside) << "secret";
  auto record = std::make_unique<OSSFileInfo>();
  record->m_strWatchPath = "key";
  record->m_strLocalPath = outside.native();
  record->m_bModified = 1;
  m_app.m_MonitoredFiles.AddMonitoredFile(std::move(record));
  ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  m_app.m_MonitoredFiles.ClearMonitoredFiles();
  m_app.UpdateSession([&](SessionValues& session) { session.m_strSessionKey = "S-1"; });
  // Scripted before the login, because the box is answered while the login command is still being
  // handled.
  m_user.answer_containing("不在工作文件夹", ui::IDOK);
  Open();
  win::send_message(Frame().hwnd(), win::WM_COMMAND, ID_LOGIN_DONE, 0);
  const std::vector<std::string> boxes = m_user.message_lines();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(outside.native()), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("plan.dwg"), std::string::npos) << boxes[0];
  // Both archived entries were flagged, so a count of 1 means that just plan.dwg was taken.
  EXPECT_EQ(m_app.m_MonitoredFiles.m_nModifiedFileCount, 1);
  std::string xref;
  // The left-out file is not in the list under its watch path either.
  EXPECT_EQ(m_app.m_MonitoredFiles.IsFileQueued("key", xref), 0);
}

TEST_F(MainFrameMonitorTest, ChangeMessageFollowsTheModifiedFiles) {
  // Switched before the window and its reminders exist, so that their time passes only when the
  // test advances it.
  win::use_virtual_clock();
  Open();
  // The rows build on each other, since the clock stands still between them. The reminder opened
  // by the second row is still open in the third and fourth, so those expect 1 although they open
  // none themselves.
  struct Case {
    const char* name;
    int bModified;
    int bPopup;
    bool animating;
    int reminders;  // open after the message
  } cases[] = {
      {"nothing modified", 0, 1, false, 0},
      {"modified, with the reminder", 1, 1, true, 1},
      {"modified, reminder turned off", 1, 0, true, 1},
      {"synchronised again", 0, 1, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the list so that each row has a single copy with its own flag.
    m_app.m_MonitoredFiles.ClearMonitoredFiles();
    List("plan.dwg", c.bModified);
    m_app.UpdateSession([&](SessionValues& session) { session.m_bModifyNotifyPopup = c.bPopup; });
    EXPECT_EQ(win::send_message(Frame().hwnd(), kMonitorFileChangedMessage, 0, 0), 0);
    EXPECT_EQ(Animating(), c.animating);
    EXPECT_EQ(Frame().OpenReminderCount(), c.reminders);
  }
  // The reminder closes by itself after five seconds.
  win::advance_virtual_clock(kChangeReminderCloseMs);
  // The reminder's timer is due now, but it closes the window only when its message is dispatched.
  Pump();
  EXPECT_EQ(Frame().OpenReminderCount(), 0);
}

TEST_F(MainFrameMonitorTest, ReminderLinkStartsTheSync) {
  Open();
  int syncCommands = 0;
  // Replaces the frame's handler, so the link's command is counted and no sync runs.
  Frame().set_command_handler(ID_SYNC_PENDING, [&] { ++syncCommands; });
  CMSgPopupWindow reminder;
  ASSERT_TRUE(reminder.Show(Frame().hwnd()).ok());
  EXPECT_EQ(reminder.params().text, "当前文件已经被修改，请注意保存！");
  EXPECT_EQ(reminder.params().link_text, "点击开始同步");
  EXPECT_EQ(reminder.params().transparency, 200);
  EXPECT_FALSE(reminder.params().icon.empty());
  reminder.click_link();
  Pump();
  EXPECT_EQ(syncCommands, 1);
  EXPECT_FALSE(reminder.is_open());
}

TEST_F(MainFrameMonitorTest, CloseQuestionsNoWritesTheArchiveAndEveryCloseEndsTheWatch) {
  Open();
  List("plan.dwg", 1);
  m_app.m_MonitoredFiles.StartFolderWatch();
  // Asserted first, so that the later check that the folder is not watched shows the close ended
  // the watch, not that it never began.
  ASSERT_TRUE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(m_work));
  // Called for its effect on the list's count; the result is not needed.
  m_app.m_MonitoredFiles.GetModifiedFileCount();
  m_user.answer(kCloseWithChangesText, ui::IDNO);
  win::send_message(Frame().hwnd(), win::WM_CLOSE, 0, 0);
  EXPECT_FALSE(win::is_window(Frame().hwnd()));
  EXPECT_TRUE(fs::exists(Archive()));
  EXPECT_FALSE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(m_work));
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 0);
  // Reading the archive back shows that it holds the modified copy, not merely that a file exists.
  EXPECT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_TRUE(m_app.m_MonitoredFiles.GetModifiedFileCount());
}

// The changed files' list that cannot be kept for the next login is told before the frame
// closes (a folder in the archive's place).
TEST_F(MainFrameMonitorTest, AnArchiveThatCannotBeWrittenAtTheCloseIsTold) {
  Open();
  List("plan.dwg", 1);
  // A folder under the archive's name makes writing the file fail whatever the access rights.
  fs::create_directories(Archive());
  m_app.m_MonitoredFiles.GetModifiedFileCount();
  m_user.answer(kCloseWithChangesText, ui::IDNO);
  m_user.answer_containing("修改过的文件列表无法保存", ui::IDOK);
  win::send_message(Frame().hwnd(), win::WM_CLOSE, 0, 0);
  // The failed archive is reported but does not keep the frame open.
  EXPECT_FALSE(win::is_window(Frame().hwnd()));
  EXPECT_TRUE(fs::is_directory(Archive()));
}

// A change the followed archive cannot take (a folder in its place, as a full disk refuses
// it) is told at once and once, and the archive is tried again until it holds the list; a
// failure after that is told again.
TEST_F(MainFrameMonitorTest, AnArchiveThatCannotTakeAChangeIsToldAtOnceAndTriedAgain) {
  win::use_virtual_clock();
  Open();
  // Loading makes the list follow the archive from here on, and it succeeds although no archive
  // exists yet.
  ASSERT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  fs::create_directories(Archive());
  m_user.answer_containing("修改过的文件列表无法保存", ui::IDOK);
  List("plan.dwg", 1);
  List("other.dwg", 1);
  Pump();
  // Two changes failed to reach the archive, but the user is told once.
  EXPECT_EQ(m_user.message_lines().size(), 1u);
  // This retry meets the folder again and fails without a second box.
  win::advance_virtual_clock(kArchiveRetryPeriodMs);
  Pump();
  EXPECT_TRUE(fs::is_directory(Archive()));
  EXPECT_EQ(m_user.message_lines().size(), 1u);

  // With the folder gone the next retry can write the file, and no further change to the list is
  // needed to start it.
  fs::remove_all(Archive());
  win::advance_virtual_clock(kArchiveRetryPeriodMs);
  Pump();
  ASSERT_TRUE(fs::is_regular_file(Archive()));
  EXPECT_TRUE(m_app.m_MonitoredFiles.MonitoredFileArchiveState().ok());
  EXPECT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_EQ(m_app.m_MonitoredFiles.GetModifiedFileCount(), true);
  // The retry wrote the whole list, both copies, not just the latest change.
  EXPECT_EQ(m_app.m_MonitoredFiles.m_nModifiedFileCount, 2);

  fs::remove(Archive());
  fs::create_directories(Archive());
  m_app.m_MonitoredFiles.RemoveMonitoredFile("other.dwg");
  Pump();
  // The count covers the whole test: one box from the first failure and one from this. The
  // successful write in between is what allows the second.
  EXPECT_EQ(m_user.message_lines().size(), 2u);
}

TEST_F(MainFrameMonitorTest, ReminderRendersToPng) {
  Open();
  CMSgPopupWindow reminder;
  ASSERT_TRUE(reminder.Show(Frame().hwnd()).ok());
  fs::path png = m_desktop.folder() / "reminder.png";
  ASSERT_TRUE(ui::save_window_png(reminder.hwnd(), png).ok());
  auto image = ui::Image::load_png(png);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.value().width(), reminder.rect().width());
  // Keeps the picture for viewing only when the variable names a folder; a picture from an earlier
  // run is overwritten.
  if (const char* keep = std::getenv("ATELION_UI_PNG_DIR"))
    fs::copy_file(png, fs::path(keep) / "change_reminder.png",
                  fs::copy_options::overwrite_existing);
}

}  // namespace
