/*
 * Tests the server probe in two halves. The first sends real queries to a local test server, or to
 * one that has stopped, and checks which replies count as a platform server's. The second hands
 * reply texts straight to ApplyServerVersion and checks the stored number, the clear request, the
 * cache folder and the settings file.
 */
#include "client/app/dialogs/server_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "client/app/atelion_app.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersionPath = "/TLWeb/api/DesignTemplate/GetServerPlatVersion";

TEST(ServerProbeTest, AnswersOfTheServer) {
  auto server = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  std::string home = server.value().url("/");
  struct Case {
    const char* name;
    int status;
    const char* body;
    bool answering;
  };
  // The marks are searched in the text whatever the status is, so a 401 refusal counts and a 200
  // reply with "version" in lower case does not.
  const Case cases[] = {
      {"version answer", 200, "{\"Version\":\"7\"}", true},
      {"refusal", 401, "{\"Message\":\"Not Authorized\"}", true},
      {"another server's page", 404, "<html>Not Found</html>", false},
      {"the mark in another case", 200, "{\"version\":\"7\"}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testpeers::test_platform::Reply reply;
    reply.status = c.status;
    reply.body = c.body;
    ASSERT_TRUE(server.value().set_reply("GET", kVersionPath, reply).ok());
    EXPECT_EQ(IsServerAnswer(QueryServerVersion(home)), c.answering);
  }
  auto requests = server.value().requests();
  ASSERT_TRUE(requests.ok());
  // One request for each of the four cases: a refusal or a 404 is not asked again.
  ASSERT_EQ(requests.value().size(), 4u);
  EXPECT_EQ(requests.value().back().path, kVersionPath);
}

TEST(ServerProbeTest, UnreachableServerGivesNoAnswer) {
  std::string home;
  {
    auto server = testpeers::test_platform::PlatformServer::start();
    ASSERT_TRUE(server.ok()) << server.error().message;
    home = server.value().url("/");
  }  // stopped: nothing listens there any more
  EXPECT_EQ(QueryServerVersion(home), "");
  EXPECT_FALSE(IsServerAnswer(""));
}

// A server that sends its answer a byte every half second (half a minute in all, each byte
// well within the receive time-out): the probe gives up within its own time.
TEST(ServerProbeTest, ATricklingServerGivesNoAnswer) {
  auto server = testpeers::test_platform::PlatformServer::start();
  ASSERT_TRUE(server.ok()) << server.error().message;
  testpeers::test_platform::Reply reply;
  // 15 characters and 45 spaces make 60 bytes, or 30 seconds against a limit of 10. The version
  // mark is complete after 11 bytes, about 5.5 seconds, so a partial reply would pass for an
  // answer; the query must return nothing instead.
  reply.body = "{\"Version\":\"7\"}" + std::string(45, ' ');
  reply.chunk_bytes = 1;
  reply.chunk_delay_ms = 500;
  ASSERT_TRUE(server.value().set_reply("GET", kVersionPath, reply).ok());
  EXPECT_EQ(QueryServerVersion(server.value().url("/")), "");
}

class VersionStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_app.m_exeFilePath = platform::fs::program_files_x86_folder() / "Atelion" / "Nimbrel.exe";
    m_app.m_strCacheDir = (platform::fs::temp_folder() / "Atelion" / "Cache").native();
    fs::create_directories(m_app.m_strCacheDir);
    std::ofstream(fs::path(m_app.m_strCacheDir) / "page.js") << "cached";
  }
  std::string SavedVersion() const {
    return platform::profile::get_string(m_app.UserIniPath(), "Setting", "NowWebAppVer", "<none>",
                                         kSettingReadChars);
  }
  platform::fs::TestFolder m_root;
  CAtelionApp m_app;
};

TEST_F(VersionStepTest, Table) {
  struct Case {
    const char* name;
    int stored;
    bool clear;
    const char* reply;
    bool runs;
    int version;
  };
  // The number is read up to the first non-digit: "4.2" gives 4 and "v8" gives 0. Without a clear
  // request, 0 is not above the stored 1, so nothing happens; with one, 0 is stored.
  const Case cases[] = {
      {"newer server", 3, false, "{\"Version\":\"5\"}", true, 5},
      {"same version", 5, false, "{\"Version\":\"5\"}", false, 5},
      {"clear with a lower server number", 9, true, "{\"Version\":\"4.2\"}", true, 4},
      {"no leading digits without clear", 1, false, "{\"Version\":\"v8\"}", false, 1},
      {"no leading digits with clear", 1, true, "{\"Version\":\"v8\"}", true, 0},
      {"number member", 1, false, "{\"Version\":12}", true, 12},
      // "-clear" holds whatever the probe answered; the stored number stays.
      {"refusal with clear", 6, true, "{\"Message\":\"Not Authorized\"}", true, 6},
      {"refusal text with clear", 6, true, "Not Authorized", true, 6},
      {"no reply with clear", 6, true, "", true, 6},
      {"refusal without clear", 6, false, "{\"Message\":\"Not Authorized\"}", false, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous row, which may have removed the folder and saved a number that would
    // otherwise be read as this row's.
    fs::create_directories(m_app.m_strCacheDir);
    fs::remove(m_app.UserIniPath());
    m_app.m_nWebAppVersion = c.stored;
    m_app.m_bClearCache = c.clear ? 1 : 0;
    EXPECT_EQ(ApplyServerVersion(m_app, c.reply), c.runs);
    EXPECT_EQ(m_app.m_nWebAppVersion, c.version);
    // The folder must be gone exactly when the step ran.
    EXPECT_EQ(fs::exists(m_app.m_strCacheDir), !c.runs);
    EXPECT_EQ(m_app.m_bClearCache, c.runs ? 0 : (c.clear ? 1 : 0));
    EXPECT_EQ(SavedVersion(), c.runs ? std::to_string(c.version) : "<none>");
  }
}

}  // namespace
