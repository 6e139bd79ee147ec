// The list of edited copies that cannot be written to the user's archive (a folder in its
// place, as a full disk refuses it) is told when the save that flags a copy happens, not
// only at the close, and it is written once it can be, with nothing else changing. The
// real programs of the road: `nimbrel` with Chromium on the road page, the drawing from
// FTP, `cadhost` with the plug-in saving it.
#include "client/app/monitor/monitored_file_archive.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "testkit/file_bytes.h"
#include "tests/road/road_fixture.h"

namespace {

using namespace road_testing;

constexpr const char* kPlanKey = "项目库/建筑/一层/平面图.dwg";
constexpr const char* kUnsavedListText = "修改过的文件列表无法保存到";
using mainframe::kCloseWithChangesText;

class UnsavedListTest : public RoadFixture {
 protected:
  fs::path Archive() const { return platform::fs::atelion_folder() / "MonitorFiles_zhang.ini"; }
  // The records of the user's archive, "*" marking the modified ones.
  std::vector<std::string> Archived() {
    std::vector<std::string> keys;
    if (!fs::is_regular_file(Archive()))
      return keys;
    for (const auto& record : ReadMonitoredFileArchive(testkit::ReadFileBytes(Archive())).records)
      keys.push_back(record->m_strWatchPath + (record->m_bModified ? "*" : ""));
    return keys;
  }
  // The boxes of the client's transcript that say the list could not be written.
  int UnsavedListBoxes() {
    const std::string transcript = testkit::ReadFileBytes(rules_.string() + ".transcript");
    int count = 0;
    for (size_t at = transcript.find(kUnsavedListText); at != std::string::npos;
         at = transcript.find(kUnsavedListText, at + 1))
      ++count;
    return count;
  }
};

TEST_F(UnsavedListTest, AListThatCannotBeWrittenIsToldAtOnceAndWrittenOnceItCan) {
  ASSERT_NO_FATAL_FAILURE(StartPeers());
  ASSERT_NO_FATAL_FAILURE(ServeArgs());
  Go("wait");
  WriteSettings();
  // The close, at the end, leaves the edit for the next login.
  ASSERT_NO_FATAL_FAILURE(StartClient("nimbrel", std::string("box-containing ") + kUnsavedListText +
                                                     " => IDOK\n" + "box-containing " +
                                                     kCloseWithChangesText + " => IDNO\n"));
  ASSERT_TRUE(Step(
      "login", [&] { return Answers("login") == 1; }, "sysMoudle.loginSys answered"));

  Go("openfile");
  std::optional<fs::path> copy;
  ASSERT_TRUE(Step(
      "downloaded",
      [&] { return (copy = FileHolding(work_, plan_bytes_, "平面图.dwg")).has_value(); },
      "平面图.dwg from FTP"));
  ASSERT_TRUE(Step(
      "opened", [&] { return Answers("openfile") == 1 && fs::exists(socket_); },
      "FileClient.OpenFile answered, cadhost up"));
  ASSERT_TRUE(Step(
      "taken over",
      [&] { return !fs::exists(platform::fs::atelion_folder() / "TmpDwgGetMsgData.ini"); },
      "TmpDwgGetMsgData.ini read and removed"));

  // The archive cannot be written from now on.
  ASSERT_TRUE(Archived().empty());
  fs::create_directories(Archive());
  Type("OPEN\n\"" + copy->string() + "\"\nLINE\n10,20\n300,200\n\nQSAVE\n");
  ASSERT_TRUE(Step(
      "told", [&] { return UnsavedListBoxes() == 1; },
      "the box that the list of edited files cannot be saved"));

  // Room again: the list is written without another change.
  fs::remove_all(Archive());
  ASSERT_TRUE(Step(
      "archived",
      [&] { return Archived() == std::vector<std::string>{std::string(kPlanKey) + "*"}; },
      "the flagged record in MonitorFiles_zhang.ini"));
  EXPECT_EQ(UnsavedListBoxes(), 1);
  Type("QUIT\n");
}

}  // namespace
