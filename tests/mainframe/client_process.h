// The client program `nimbrel` as a process of its own, on a test platform whose start
// page is a page of the test's (the platform's requests.html, which makes the calls a test
// hands it, or another): the user's settings, the rules of the person at the client, and
// what the page, the platform and the client's transcript saw.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs/test_folder.h"
#include "platform/win/test_desktop.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testpeers/platform/platform_server.h"

namespace mainframe::testing {

inline constexpr const char* kEngineService = "/tlweb/api/DesignEngine";
inline constexpr const char* kLoginName = "zhang";
inline constexpr const char* kBucket = "项目库";
inline constexpr const char* kPlatformPages = ATELION_SOURCE_DIR "/testpeers/platform/pages";
inline constexpr const char* kTestPages = ATELION_SOURCE_DIR "/tests/mainframe/pages";

class ClientProcessTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The client first (SIGTERM), then what still names the run's folder, then the platform.
  void TearDown() override;

  // The platform with `start` (a page's path) as its start page, and `more` pages beside
  // it; the login the page makes, and no call yet.
  void StartPlatform(const std::filesystem::path& start = std::string(kPlatformPages) +
                                                          "/requests.html",
                     const std::vector<std::filesystem::path>& more = {});
  void Reply(const std::string& path, const std::string& body);
  // The calls requests.html makes in turn ({name, args}, with object "sysMoudle" for one of
  // that extension), and how many of them it may have made by now.
  void SetCalls(const Json::Value& calls);
  void Go(size_t calls);
  // The page's answer of a step (a call's number, or "login"), and all its answers in turn.
  std::optional<std::string> Answer(const std::string& step);
  std::vector<std::string> Answers(const std::string& step);
  // How many times the platform saw a request for `path`, and its queries in order.
  std::vector<std::string> QueriesOf(const std::string& path);
  // The user's settings: the platform as HomeUrl and the work folder.
  void WriteSettings();
  // Starts the client with the person's rules (each a line of the rules file) and the
  // environment's variables `set` for it.
  void StartClient(const std::vector<std::string>& rules = {},
                   const std::vector<std::pair<std::string, std::string>>& set = {});
  // Starts the client with nobody at it: no rules, no terminal (its input is /dev/null).
  void StartClientWithNobody(const std::vector<std::pair<std::string, std::string>>& set = {});
  // Waits for the client to end (bounded); its exit code, -1 when it did not end.
  int WaitForClient();
  // Whether the client has ended (its process is gone or a zombie); it is not reaped.
  bool ClientEnded() const;
  std::string Transcript() const;
  std::string Stderr() const;
  // The client's Chromium browser process (the leader of its group); -1 for none.
  pid_t BrowserProcess() const;
  // The processes that name the run's folder, this test's own excepted.
  std::vector<pid_t> RunProcesses() const;
  // The work folder's copy of `name` in the bucket's `folder`.
  std::filesystem::path LocalCopy(const std::string& name, const std::string& folder) const;
  // The page's texts of the platform's engine service and of an FTP store on `port`.
  std::string ClientParam() const;
  static std::string FtpServerInfo(int port, const std::string& user, const std::string& password);

 private:
  void StartProgram(const std::vector<std::string>& arguments, testkit::ChildInput input,
                    const std::vector<std::pair<std::string, std::string>>& set);

 protected:
  platform::win::testing::TestDesktop desktop_;
  platform::fs::ScratchFolder pages_{"atpages"};
  std::filesystem::path work_;
  std::optional<testpeers::test_platform::PlatformServer> server_;
  std::optional<testkit::ChildProcess> client_;
};

std::string JsonText(const Json::Value& value);

}  // namespace mainframe::testing
