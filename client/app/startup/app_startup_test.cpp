/*
 * Runs StartUp beside a window that passes for a running client. A plain start must give way to
 * that window without showing the splash. A "-clear" start must go on through the splash, probe
 * the test server and empty the browser cache. Both starts use the settings written once at the
 * top of the test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/app/startup/splash_dlg.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/ui/frames/kit_managers.h"
#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;

win::LResult Ignore(win::Hwnd, win::Uint, win::WParam, win::LParam) {
  return 0;
}

TEST(CAtelionAppStartUpTest, RunningClientIsActivatedUnlessTheLineSaysClear) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
  ui::ScopedUser installed(&user);
  auto server = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  testpeers::test_platform::Reply reply;
  reply.body = "{\"Version\":\"2\"}";
  ASSERT_TRUE(server.value()
                  .set_reply("GET", "/TLWeb/api/DesignTemplate/GetServerPlatVersion", reply)
                  .ok());

  win::CreateParams params;
  // The class name is all that marks this window as a running client's main frame.
  params.class_name = kMainFrameClassName;
  auto running = win::create_window(params, Ignore);
  ASSERT_TRUE(running.ok());

  CAtelionApp second;
  second.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
  fs::create_directories(second.m_exeFilePath.parent_path());
  std::string folder;
  second.GetAppDataFolder(folder);
  // The address must be stored before the "-clear" start: with none, the probe would open the
  // options dialog, which has no handler here.
  ASSERT_TRUE(platform::profile::write_string(folder + kClientUserIniName, "Setting", "HomeUrl",
                                              server.value().url("/"))
                  .ok());
  // One counter serves both starts: 0 after the refused one, so the 1 further down belongs to the
  // "-clear" start alone.
  int shown = 0;
  user.on_dialog(IDD_SPLASH, [&](const ui::DialogShown&) { ++shown; });
  EXPECT_FALSE(second.StartUp(""));
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(win::is_window_visible(running.value()));

  // "-clear": no instance check; the splash probes and the cache is emptied.
  fs::path cache = platform::fs::temp_folder() / "Atelion" / "Cache";
  fs::create_directories(cache / "old");
  // The recent-file entries the framework left are read at start-up.
  auto recent = platform::registry::create_key(
      platform::registry::Hive::kCurrentUser,
      std::string("Software\\") + kAppRegistryKey + "\\" + kRecentFileSection);
  ASSERT_TRUE(recent.ok());
  // Only "File2" is written, so slot 1 is filled and slots 0, 2 and 3 must stay empty.
  ASSERT_TRUE(recent.value().set_string("File2", "D:\\项目\\总图.dwg").ok());
  CAtelionApp third;
  third.m_exeFilePath = second.m_exeFilePath;
  EXPECT_TRUE(third.StartUp("-clear"));
  EXPECT_EQ(third.m_recentFiles, (RecentFileList{"", "D:\\项目\\总图.dwg", "", ""}));
  EXPECT_EQ(shown, 1);
  // The clear request is used up once the cache has been emptied.
  EXPECT_EQ(third.m_bClearCache, 0);
  EXPECT_FALSE(fs::exists(cache / "old"));
  EXPECT_EQ(third.m_nWebAppVersion, 2);
  EXPECT_EQ(ui::app_caption(), "Atelion");
  // The kit's shared fonts, as the splash already draws with them.
  EXPECT_EQ(ui::shared_fonts().thin, (ui::Font{"Arial", 14, 100, false}));
  EXPECT_EQ(ui::shared_fonts().bold, (ui::Font{"Arial", 14, 700, false}));
  ASSERT_TRUE(win::destroy_window(running.value()).ok());
}

}  // namespace
