// A client killed after a save forgets no edit: the copy's flagged record is in the user's
// archive while no client runs, the restarted client reminds of it at the login, and an
// open of a newer server version then keeps the edited copy instead of downloading over it.
// The real programs of the road: `nimbrel` with Chromium on the road page, the drawing from
// FTP, `cadhost` with the plug-in saving it.
#include <signal.h>

#include <ctime>

#include "client/app/atelion_app.h"
#include "client/app/monitor/monitored_file_archive.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "testkit/file_bytes.h"
#include "tests/road/road_fixture.h"

namespace {

using namespace road_testing;

constexpr const char* kPlanKey = "项目库/建筑/一层/平面图.dwg";
// The client's zone (the fixture's TZ), east of UTC.
constexpr std::int64_t kClientZoneSeconds = 8 * 3600;

// A server time text ("LastEditTime") for `epoch`, as local time in the client's zone.
std::string ServerTimeOf(std::int64_t epoch) {
  const std::time_t local = static_cast<std::time_t>(epoch + kClientZoneSeconds);
  std::tm parts{};
  ::gmtime_r(&local, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000", &parts);
  return text;
}

class KilledClientTest : public RoadFixture {
 protected:
  // The records of the user's archive, "*" marking the modified ones.
  std::vector<std::string> Archived() {
    std::vector<std::string> keys;
    const fs::path archive = platform::fs::atelion_folder() / "MonitorFiles_zhang.ini";
    for (const auto& record : ReadMonitoredFileArchive(testkit::ReadFileBytes(archive)).records)
      keys.push_back(record->m_strWatchPath + (record->m_bModified ? "*" : ""));
    return keys;
  }
  bool NewAlertSince(const std::vector<win::Hwnd>& before) {
    for (win::Hwnd alert : Alerts())
      if (std::find(before.begin(), before.end(), alert) == before.end())
        return true;
    return false;
  }
  // The browser engine of a client that was killed ends with its pipe, or is ended here.
  void EndOrphanedEngine() {
    auto engine = [&] { return testkit::ProcessesNaming({desktop_.folder().string(), "chrom"}); };
    if (!testkit::WaitFor([&] { return engine().empty(); }, kEndTimeoutMs))
      for (pid_t pid : engine())
        ::kill(pid, SIGKILL);
  }
  // The peers and the client, logged in.
  void StartAndLogIn() {
    ASSERT_NO_FATAL_FAILURE(StartPeers());
    ASSERT_NO_FATAL_FAILURE(ServeArgs());
    Go("wait");
    WriteSettings();
    ASSERT_NO_FATAL_FAILURE(StartClient("nimbrel"));
    ASSERT_TRUE(Step(
        "login", [&] { return Answers("login") == 1; }, "sysMoudle.loginSys answered"));
  }
  // The plan downloaded and opened in cadhost, a line drawn and saved there, the change
  // reminded of and its flagged record archived, cadhost quit: the copy's path.
  void EditThePlan(fs::path& copy) {
    Go("openfile");
    std::optional<fs::path> found;
    ASSERT_TRUE(Step(
        "downloaded",
        [&] { return (found = FileHolding(work_, plan_bytes_, "平面图.dwg")).has_value(); },
        "平面图.dwg from FTP"));
    copy = *found;
    ASSERT_TRUE(Step(
        "opened", [&] { return Answers("openfile") == 1 && fs::exists(socket_); },
        "FileClient.OpenFile answered, cadhost up"));
    const fs::path handoff = platform::fs::atelion_folder();
    ASSERT_TRUE(Step(
        "taken over", [&] { return !fs::exists(handoff / "TmpDwgGetMsgData.ini"); },
        "TmpDwgGetMsgData.ini read and removed"));
    const std::vector<win::Hwnd> before_save = Alerts();
    Type("OPEN\n\"" + copy.string() + "\"\nLINE\n10,20\n300,200\n\nQSAVE\n");
    ASSERT_TRUE(Step(
        "saved and reminded", [&] { return NewAlertSince(before_save); }, "the change reminder"));
    ASSERT_NE(testkit::ReadFileBytes(copy), plan_bytes_);
    ASSERT_TRUE(Step(
        "archived",
        [&] { return Archived() == std::vector<std::string>{std::string(kPlanKey) + "*"}; },
        "the flagged record in MonitorFiles_zhang.ini"));
    Type("QUIT\n");
    ASSERT_TRUE(Step(
        "cadhost ended", [&] { return testkit::ProcessesNaming({copy.string()}).empty(); },
        "QUIT"));
  }
  // The crash: nothing of the client may write anything more.
  void KillTheClient() {
    ASSERT_EQ(::kill(client_->pid(), SIGKILL), 0);
    (void)client_->Wait(kEndTimeoutMs);  // killed: its exit code is the signal's
    client_.reset();
    EndOrphanedEngine();
    Say("client killed");
  }
};

TEST_F(KilledClientTest, KeepsTheFlaggedCopyAcrossARestart) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  fs::path copy;
  ASSERT_NO_FATAL_FAILURE(EditThePlan(copy));
  const std::string saved = testkit::ReadFileBytes(copy);
  ASSERT_NO_FATAL_FAILURE(KillTheClient());
  EXPECT_EQ(Archived(), std::vector<std::string>{std::string(kPlanKey) + "*"});

  // Meanwhile the server got a newer version of the plan, newer than the save.
  const std::int64_t newer_epoch = ModifiedEpoch(copy) + 3600;
  std::ofstream(served_plan_, std::ios::binary | std::ios::trunc) << plan_bytes_ << "999\nEOF\n";
  ASSERT_NO_FATAL_FAILURE(ServeArgs(2, ServerTimeOf(newer_epoch)));

  // The restart: the page opens the plan again as soon as it has logged in (its step is
  // still "openfile"); the login finds the flagged record first and reminds of it, and the
  // newer version is not downloaded over the edited copy.
  const std::vector<win::Hwnd> before_restart = Alerts();
  ASSERT_NO_FATAL_FAILURE(StartClient("nimbrel-restarted"));
  ASSERT_TRUE(Step(
      "login again", [&] { return Answers("login") == 2; }, "sysMoudle.loginSys answered"));
  ASSERT_TRUE(Step(
      "opened again", [&] { return Answers("openfile") == 2; }, "FileClient.OpenFile answered"));
  ASSERT_TRUE(Step(
      "reminded at the login", [&] { return NewAlertSince(before_restart); },
      "the change reminder of the archived record"));
  EXPECT_TRUE(testkit::ReadFileBytes(copy) == saved)
      << "the newer version was downloaded over the edited copy";
  EXPECT_NE(ModifiedEpoch(copy), newer_epoch);
  EXPECT_EQ(Archived(), std::vector<std::string>{std::string(kPlanKey) + "*"});
}

// A client killed after it fetched again the copy of a flagged entry (the user had deleted
// the edited copy, so its changes went with it): the entry stands unflagged in the user's
// archive already, so the restarted client reminds of nothing and its pending sync uploads
// nothing, where it would otherwise take the server's own copy for an edit and upload it as
// a new version.
TEST_F(KilledClientTest, ACopyFetchedAgainStaysUnflaggedAcrossARestart) {
  ASSERT_NO_FATAL_FAILURE(StartAndLogIn());
  fs::path copy;
  ASSERT_NO_FATAL_FAILURE(EditThePlan(copy));

  // The edited copy deleted, then the newest version fetched again by the page.
  ASSERT_TRUE(fs::remove(copy));
  Go("newver");
  ASSERT_TRUE(Step(
      "fetched again",
      [&] { return Answers("newver") == 1 && testkit::ReadFileBytes(copy) == plan_bytes_; },
      "FileClient.GetFileNewVerOnFile answered, the server's copy back"));
  EXPECT_EQ(Archived(), std::vector<std::string>{}) << "the archive still holds the flag";
  Go("wait");

  // The crash, then the restart.
  ASSERT_NO_FATAL_FAILURE(KillTheClient());
  ASSERT_NO_FATAL_FAILURE(StartClient("nimbrel-restarted"));
  ASSERT_TRUE(Step(
      "login again", [&] { return Answers("login") == 2; }, "sysMoudle.loginSys answered"));
  win::Hwnd main = win::kNoWindow;
  ASSERT_TRUE(Step(
      "main window",
      [&] {
        for (win::Hwnd hwnd : win::enum_windows())
          if (auto info = win::get_window_info(hwnd);
              info && info->class_name == kMainFrameClassName && info->process == client_->pid())
            main = hwnd;
        return main != win::kNoWindow;
      },
      "the restarted client's main window"));

  // The pending sync, run to its end: nothing is counted modified, so nothing goes up.
  win::send_message(main, win::WM_COMMAND, mainframe::ID_SYNC_PENDING, 0);
  EXPECT_EQ(Archived(), std::vector<std::string>{});
  std::vector<std::string> served;
  for (const auto& entry : fs::recursive_directory_iterator(ftp_root_))
    if (entry.is_regular_file())
      served.push_back(fs::relative(entry.path(), ftp_root_).string());
  EXPECT_EQ(served, std::vector<std::string>{"建筑/一层/平面图.dwg"});
  EXPECT_TRUE(Requests("/SynFileInfo").empty());
  EXPECT_EQ(testkit::ReadFileBytes(copy), plan_bytes_);
}

}  // namespace
