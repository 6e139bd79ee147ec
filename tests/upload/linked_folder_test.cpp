// An edit in a linked folder, where the work folder's watch does not reach, is not lost in
// the real client `nimbrel`: the bucket's folder is a link to a folder elsewhere, the page
// opens a drawing from FTP (editable), another program edits the copy there, and the page
// then opens a newer version. The copy keeps the edit and the user is reminded of it, as
// for a copy the watch saw change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/transfer/testing/transfer_fixture.h"
#include "platform/ui/frames/desktop_alert.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "tests/upload/upload_client.h"

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;
using mainframe::testing::JsonText;
using namespace upload_testing;

constexpr const char* kNoCadBox = "box 尚未设定默认的AutoCAD，是否立即设定？ => IDNO";

// The client's desktop alerts (its change reminder among them).
int AlertsOf(pid_t process) {
  int count = 0;
  for (win::Hwnd hwnd : win::enum_windows())
    if (auto info = win::get_window_info(hwnd);
        info && info->process == process && info->class_name == platform::ui::kDesktopAlertClass)
      ++count;
  return count;
}

class LinkedFolderTest : public UploadClientTest {};

TEST_F(LinkedFolderTest, AnEditInALinkedFolderIsKeptWhenANewerVersionOpens) {
  nsFTP::testing::CTransferFixture store;
  std::string why;
  ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why)) << why;
  const std::string served = Bytes(30000, 7);
  store.Seed("prj/dir/plan.dwg", served);
  // The bucket's folder of the work folder is a link to a folder beside it.
  const fs::path linked = desktop_.folder() / "linked-bucket";
  fs::create_directories(linked);
  fs::create_directories(work_ / mainframe::testing::kLoginName);
  fs::create_directory_symlink(
      linked, work_ / mainframe::testing::kLoginName / mainframe::testing::kBucket);

  ASSERT_NO_FATAL_FAILURE(StartPlatformWithCalls(Json::Value(Json::arrayValue)));
  const std::string ftp =
      FtpServerInfo(store.m_peer->port, store.m_peer->user, store.m_peer->password);
  auto open = [&](int version, const char* time) {
    Json::Value file;
    file["DisplayPath"] = "建筑";
    file["Id"] = 101;
    file["DirId"] = 11;
    file["PMId"] = 4;
    file["SpecialId"] = 2;
    file["NewVer"] = version;
    file["FTPPath"] = "/prj/dir/plan.dwg";
    file["FileName"] = "plan.dwg";
    file["OwnerUserId"] = 7;
    file["LastEditTime"] = time;
    Json::Value args(Json::arrayValue);
    args.append(ClientParam());
    args.append(ftp);
    args.append(JsonText(file));
    args.append(1);
    return Call("OpenFile", args);
  };
  Json::Value calls(Json::arrayValue);
  calls.append(open(1, "2024-05-01T10:00:00.000"));
  // Newer than any edit of today: a copy without changes of its own would be fetched again.
  calls.append(open(2, "2099-01-01T10:00:00.000"));
  SetCalls(calls);
  ASSERT_NO_FATAL_FAILURE(StartClientLoggedIn({kNoCadBox}));

  Go(1);
  ASSERT_TRUE(testkit::WaitFor([&] { return Answer("0").has_value(); }, kEventTimeoutMs))
      << Transcript() << Stderr();
  const fs::path copy = linked / "建筑" / "plan.dwg";
  ASSERT_TRUE(testkit::ReadFileBytes(copy) == served) << Transcript();
  const int alertsBefore = AlertsOf(client_->pid());

  // Another program edits the copy where the watch does not see it.
  const std::string edited = served + "the user's edit";
  std::ofstream(copy, std::ios::binary | std::ios::app) << "the user's edit";
  store.Seed("prj/dir/plan.dwg", Bytes(30000, 8));
  Go(2);
  ASSERT_TRUE(testkit::WaitFor([&] { return Answer("1").has_value(); }, kEventTimeoutMs))
      << Transcript() << Stderr();
  EXPECT_TRUE(testkit::ReadFileBytes(copy) == edited)
      << "the newer version was fetched over the edit";
  EXPECT_TRUE(testkit::WaitFor([&] { return AlertsOf(client_->pid()) > alertsBefore; }, kPromptMs))
      << "the user was not reminded of the edit";
}

}  // namespace
