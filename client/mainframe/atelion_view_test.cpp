/*
 * Checks the settings a browser engine would be started with, without starting one. The fixture
 * gives the application object an executable path, a cache folder and a home address; the tests
 * then call MakeEngineSettings and read the struct it returns. That function reads the INI file
 * and the environment afresh on each call, so a test can change a value between two calls.
 */
#include "client/mainframe/atelion_view.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "client/app/atelion_app.h"
#include "client/mainframe/browser/engine_settings.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/win/test_desktop.h"

namespace {

namespace fs = std::filesystem;

class EngineSettingsTest : public ::testing::Test {
 protected:
  // Both environment switches are cleared because MakeEngineSettings reads them from the process:
  // a "1" left over from the shell could upset the headless and containment expectations.
  void SetUp() override {
    app_.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    fs::create_directories(app_.m_exeFilePath.parent_path());
    app_.m_strCacheDir = (desktop_.folder() / "cache").string();
    app_.UpdateSession(
        [&](SessionValues& session) { session.m_strHomeUrl = "http://Plat.Example:8080/home/"; });
    ::unsetenv("ATELION_BROWSER_CONTAINMENT");
    ::unsetenv("ATELION_BROWSER_HEADED");
  }
  // Declared before app_, so it is built first and destroyed last.
  platform::win::testing::TestDesktop desktop_;
  CAtelionApp app_;
};

TEST_F(EngineSettingsTest, ClientSettingsReachTheEngine) {
  auto settings = MakeEngineSettings(app_);
  EXPECT_EQ(settings.cache_path, fs::path(app_.m_strCacheDir));
  // The folder exists only because MakeEngineSettings creates it, parents included.
  EXPECT_TRUE(fs::is_directory(fs::path(app_.m_strCacheDir) / "Logs"));
  EXPECT_TRUE(settings.log_file.empty());  // logging stays off
  EXPECT_EQ(settings.locale, "zh-CN");
  EXPECT_EQ(settings.default_encoding, "GB2312");
  EXPECT_EQ(settings.platform_origin, "http://plat.example:8080");
  EXPECT_TRUE(settings.headless);
  EXPECT_FALSE(settings.containment);
  EXPECT_FALSE(settings.remote_debugging);
}

TEST_F(EngineSettingsTest, RemoteDebuggingOnlyWhenTheProgramCopyTurnsItOn) {
  std::string user_folder;
  app_.GetAppDataFolder(user_folder);
  // The user's own copy cannot open the port.
  ASSERT_TRUE(platform::profile::write_string(user_folder + kClientUserIniName, "Setting",
                                              "RemoteDebugging", "1")
                  .ok());
  EXPECT_FALSE(MakeEngineSettings(app_).remote_debugging);
  // The setting is compared with exactly 1, so another non-zero number leaves the port closed.
  ASSERT_TRUE(
      platform::profile::write_string(app_.ProgramIniPath(), "Setting", "RemoteDebugging", "2")
          .ok());
  EXPECT_FALSE(MakeEngineSettings(app_).remote_debugging);
  ASSERT_TRUE(
      platform::profile::write_string(app_.ProgramIniPath(), "Setting", "RemoteDebugging", "1")
          .ok());
  auto settings = MakeEngineSettings(app_);
  EXPECT_TRUE(settings.remote_debugging);
  auto line = platform::web::Engine::command_line(settings);
  EXPECT_NE(std::find(line.begin(), line.end(), "--remote-debugging-port=8088"), line.end());
}

}  // namespace
