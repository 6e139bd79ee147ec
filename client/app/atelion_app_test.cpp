/*
 * Checks what CAtelionApp does around start-up: turning the command line into start fields,
 * bringing forward a main frame that already runs, and recording the program folder in the
 * registry. Every test first sets up its own TestDesktop, so the windows and keys it works with
 * belong to the test.
 */
#include "client/app/atelion_app.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace {

namespace win = platform::win;

win::LResult Ignore(win::Hwnd, win::Uint, win::WParam, win::LParam) {
  return 0;
}

TEST(CAtelionAppTest, CommandLineSetsTheStartFields) {
  win::testing::TestDesktop desktop;
  CAtelionApp app;
  EXPECT_FALSE(app.ApplyCommandLine("-clear"));
  EXPECT_EQ(app.m_bClearCache, 1);
  EXPECT_FALSE(app.ApplyCommandLine("https://h/p?id=1"));
  EXPECT_EQ(app.m_bPageInstance, 1);
  EXPECT_EQ(app.m_strStartUrl, "https://h/p?id=1");
  CAtelionApp autostart;
  EXPECT_FALSE(autostart.ApplyCommandLine("-autostart"));
  EXPECT_EQ(autostart.m_bAutoStart, 1);
  EXPECT_EQ(autostart.m_bPageInstance, 0);
  EXPECT_TRUE(autostart.ApplyCommandLine("nubira://h/x?&SSOType=HOME"));
  EXPECT_EQ(autostart.m_strStartUrl, "http://h/x?");
}

TEST(CAtelionAppTest, InstanceCheckActivatesTheRunningMainFrame) {
  win::testing::TestDesktop desktop;
  // With no main frame on the desktop yet there is nothing to activate.
  EXPECT_FALSE(CAtelionApp::ActivateRunningInstance());

  // The decoy has another class name and is given the foreground, so the checks below hold only if
  // the frame was found by its class and then shown, restored and brought forward.
  win::CreateParams other;
  other.class_name = "SomeOtherFrame";
  auto decoy = win::create_window(other, Ignore);
  ASSERT_TRUE(decoy.ok());
  win::CreateParams params;
  params.class_name = kMainFrameClassName;
  params.style = win::WS_MINIMIZE;  // hidden and minimised
  auto frame = win::create_window(params, Ignore);
  ASSERT_TRUE(frame.ok());
  win::set_foreground_window(decoy.value());

  EXPECT_TRUE(CAtelionApp::ActivateRunningInstance());
  EXPECT_TRUE(win::is_window_visible(frame.value()));
  EXPECT_FALSE(win::is_iconic(frame.value()));
  EXPECT_EQ(win::get_foreground_window(), frame.value());
  ASSERT_TRUE(win::destroy_window(frame.value()).ok());
  ASSERT_TRUE(win::destroy_window(decoy.value()).ok());
}

TEST(CAtelionAppTest, AppPathIsWrittenUnderTheApplicationKey) {
  win::testing::TestDesktop desktop;
  CAtelionApp app;
  app.m_exeFilePath = "/opt/atelion/Nimbrel.exe";
  ASSERT_TRUE(app.WriteAppPath());
  namespace reg = platform::registry;
  auto key = reg::open_key(reg::Hive::kCurrentUser, "Software\\Halcyra\\Atelion\\Options");
  ASSERT_TRUE(key.ok());
  auto value = key.value().query_string("AppPath");
  ASSERT_TRUE(value.ok());
  // The file name is dropped and the closing slash stays.
  EXPECT_EQ(value.value(), "/opt/atelion/");
  // The client runs as the 32-bit program it stands for.
  EXPECT_EQ(reg::process_bitness(), reg::Bitness::k32);
}

}  // namespace
