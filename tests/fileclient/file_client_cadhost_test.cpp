// The platform's page and its same-origin frame call FileClient in Chromium with the JSON
// the platform gives, against pyftpdlib and the object store, while AutoCAD (a cadhost
// with the stand-in palette) runs in a process of its own: each opening downloads the
// drawing with its time and its references, reaches the palette's record byte for byte,
// monitors the editable copy and reloads the list in the frame that called; insert,
// reference, the active drawing's id, the refused fonts and the bind of the last target
// reach the same palette; a copy another process holds is left as it is. One browser
// and one host for all of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/fileext/handler_support.h"
#include "client/fileext/testing/file_page_fixture.h"
#include "client/handoff/cad_windows.h"
#include "client/handoff/handoff_ini.h"
#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/registration.h"
#include "platform/fs/attributes.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "testpeers/objstore/objstore_server.h"

namespace fileext {
namespace {

namespace cad = platform::cad;
namespace reg = platform::registry;
namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;

constexpr const char* kServerTime = "2024-05-01T10:00:00.000";
constexpr const char* kServerTimeText = "2024-05-01 10:00:00";
constexpr int kHostStartTimeoutMs = 60000;
constexpr int kHolderStartTimeoutMs = 20000;
// What the stand-in palette answers for the active drawing's id.
constexpr const char* kActiveFileId = "23";

class FileClientCadhostTest : public testing::CFilePageTest {
 public:
  void SetUp() override {
    // The environment is set before the browser engine's threads start and cleared after
    // they end: a change while they read it is a race.
    ::setenv("ATELION_USER", "designer", 1);
    CFilePageTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartHost();
  }
  void TearDown() override {
    m_host.reset();
    m_holder.reset();
    TheApp().UpdateSession([](SessionValues& session) { session.m_strCurCADPath.clear(); });
    CFilePageTest::TearDown();
    ::unsetenv("ATELION_USER");
  }

  // The host registered in this test's machine root with the stand-in palette as an
  // application it loads, started on a drawing of its own; the palette's window found.
  void StartHost() {
    const stdfs::path install = m_desktop.folder() / "root" / "AutoCAD 2014";
    cad::Installation installation;
    installation.folder = install;
    ASSERT_TRUE(cad::register_host(installation, CADHOST).ok());
    auto entry = reg::create_key(reg::Hive::kCurrentUser,
                                 std::string("Software\\Autodesk\\AutoCAD\\R19.1\\") +
                                     cad::kHostProduct + "\\Applications\\Acorel");
    ASSERT_TRUE(entry.ok());
    ASSERT_TRUE(entry.value().set_string("LOADER", STAND_IN_PALETTE).ok());
    ASSERT_TRUE(entry.value().set_dword("LOADCTRLS", 2).ok());
    TheApp().UpdateSession(
        [&](SessionValues& session) { session.m_strCurCADPath = (install / "acad.exe").string(); });

    const stdfs::path host = m_desktop.folder() / "host";
    m_records = host / "records";
    m_log = host / "palette.log";
    stdfs::create_directories(m_records);
    const stdfs::path start = host / "start.dwg";
    cad::testing::make_drawing(start);
    const stdfs::path socket = host / "cadhost.sock";
    // What the host and its plug-in read at start, given to the host alone through env:
    // this process's engine threads read the environment meanwhile.
    auto started = testkit::ChildProcess::Start(
        "/usr/bin/env",
        {"TEST_PLUGIN_LOG=" + m_log.string(), "TEST_PLUGIN_RECORD_DIR=" + m_records.string(),
         std::string("TEST_PLUGIN_FILEID_ANSWER=") + kActiveFileId,
         "CADHOST_CONTROL=" + socket.string(), TheApp().Session().m_strCurCADPath, start.string()});
    ASSERT_TRUE(started.ok());
    m_host.emplace(std::move(started).value());
    ASSERT_TRUE(testkit::WaitFor(
        [&] {
          (void)PumpMessages();  // the count is no matter: the wait is for the line below
          return GetCadCommandWindow() != win::kNoWindow && stdfs::exists(socket);
        },
        kHostStartTimeoutMs))
        << testkit::ReadFileBytes(m_log);
    m_bCarryOut = true;
  }

  // The records the palette took, as its log tells them; record-<n>.bin holds the n-th.
  std::vector<std::string> Records() const {
    std::vector<std::string> records;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("record ", 0) == 0)
        records.push_back(line);
    return records;
  }
  std::string RecordBytes(size_t n) const {
    return testkit::ReadFileBytes(m_records / ("record-" + std::to_string(n) + ".bin"));
  }
  bool Monitored(const std::string& localPath) {
    CMonitoredFileService::LockedList monitored(TheApp().m_MonitoredFiles);
    return monitored->Find(RelativePathOf(TheApp(), localPath)) != nullptr;
  }
  std::string Read(const std::string& path) { return nsFTP::testing::ReadFileBytes(path); }

  Json::Value Opening(const std::string& serverInfo, const std::string& fileInfo) const {
    return Arguments({ClientParam(), serverInfo, fileInfo});
  }
  // A list element of FileInfo for the download functions.
  static std::string Element(const std::string& name) {
    std::string element = FileInfo(name, testing::kUserId, kServerTime);
    while (!element.empty() && element.back() != '}')
      element.pop_back();
    element.pop_back();
    return element + R"(,"DirName":""})";
  }

  platform::shell::ShellRecorder m_shell;
  std::optional<testkit::ChildProcess> m_host;
  std::optional<testkit::ChildProcess> m_holder;
  stdfs::path m_records;
  stdfs::path m_log;
};

TEST_F(FileClientCadhostTest, DrawingsFromBothStoresReachTheRunningAutoCadAndAHeldCopyStays) {
  for (const char* name : {"一层平面图.dwg", "门窗大样.dwg", "轴网.dwg", "总图.dwg"})
    m_store.Seed(std::string("store/") + name, std::string("server ") + name);
  m_store.Seed("refs/标准图框.dwg", "server frame");
  Answer("GetFileReference",
         R"({"Result":1,"ReferenceFileCol":[{"Id":31,"NewVer":1,"FileName":"标准图框.dwg",)"
         R"("DisplayPath":"建筑/平面",)"
         R"("FTPPath":"/refs/标准图框.dwg","FileVerReleaseTime":"2024-05-01T10:00:00"}]})");

  // OpenDWG from the frame: the drawing with its time and its reference, record 1 with
  // "layout,extent", the editable copy monitored, the reload in the frame.
  Json::Value openDwg =
      Opening(ServerInfo(), FileInfo("一层平面图.dwg", testing::kUserId, kServerTime));
  openDwg.append(R"({"Extent":"0,0,841,594","Layout":"布局1"})");
  openDwg.append(1);
  EXPECT_EQ(CallFile("OpenDWG", openDwg, true), "undefined");
  const std::string plan = LocalCopy("一层平面图.dwg");
  EXPECT_EQ(Read(plan), "server 一层平面图.dwg");
  EXPECT_EQ(GetFileModifyTime(plan), kServerTimeText);
  EXPECT_FALSE(platform::fs::is_read_only(plan));
  EXPECT_EQ(Read(LocalCopy("标准图框.dwg")), "server frame");
  ASSERT_EQ(Queries("GetFileReference").size(), 1u);
  EXPECT_NE(Queries("GetFileReference")[0].find("FileId=12&FileVer=3&FuncType=2"),
            std::string::npos)
      << Queries("GetFileReference")[0];
  ASSERT_EQ(Records().size(), 1u) << testkit::ReadFileBytes(m_log);
  WorkOperateData expected;
  expected.nCmd = WORK_CMD_OPEN_DWG;
  expected.nFileId = 12;
  expected.nPrjId = 4;
  expected.nDirId = 2;
  ASSERT_TRUE(SetRecordText(expected.szPath, plan).ok());
  ASSERT_TRUE(SetRecordText(expected.szText, "布局1,0,0,841,594").ok());
  const std::string first = RecordBytes(0);
  ASSERT_EQ(first.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(first.data(), &expected, sizeof expected), 0) << Records()[0];
  EXPECT_TRUE(Monitored(plan));
  EXPECT_TRUE(LogReaches(1));
  EXPECT_EQ(Log(), std::vector<std::string>{"callback frame"});

  // OpenFile from the object store in the page.
  testpeers::objstore::ServerOptions keys;
  testpeers::objstore::ObjstoreServer objects(keys);
  ASSERT_TRUE(objects.started()) << objects.error();
  const stdfs::path object = objects.object_path("design-files", "项目/剖面图.dwg");
  stdfs::create_directories(object.parent_path());
  nsFTP::testing::WriteFileBytes(object, "from the store");
  Json::Value info;
  info["FTPType"] = 2;
  info["FileServer"] = download::testing::Base64(objects.ip_endpoint());
  info["FileBucket"] = "design-files";
  info["FileBucketCHName"] = testing::kBucketName;
  info["FileUserId"] = download::testing::Base64(keys.key_id);
  info["FileUserPWD"] = download::testing::Base64(keys.secret);
  info["Id"] = 6;
  std::string objectServer;
  WriteJsonText(info, objectServer);
  std::string section = FileInfo("剖面图.dwg", testing::kUserId, kServerTime);
  section.replace(section.find("/store/"), 7, "/项目/");
  Json::Value openFile = Opening(objectServer, section);
  openFile.append(1);
  EXPECT_EQ(CallFile("OpenFile", openFile, false), "undefined");
  const std::string cut = LocalCopy("剖面图.dwg");
  EXPECT_EQ(Read(cut), "from the store");
  EXPECT_EQ(GetFileModifyTime(cut), kServerTimeText);
  EXPECT_TRUE(Monitored(cut));
  EXPECT_EQ(Queries("GetFileReference").size(), 2u);
  ASSERT_EQ(Records().size(), 2u) << testkit::ReadFileBytes(m_log);
  EXPECT_EQ(Records()[1], "record 1 param=-1 path=" + cut + " file=12 project=4 dir=2 arg= text=");
  EXPECT_TRUE(LogReaches(2));

  // Insert from the page and a read-only reference from the frame, in one turn of the
  // page: the two requests are posted back to back and each reaches its own file.
  std::string insertList, referenceList;
  WriteJsonText(Opening(ServerInfo(), FileInfo("门窗大样.dwg", testing::kUserId, kServerTime)),
                insertList);
  Json::Value reference =
      Opening(ServerInfo(), FileInfo("轴网.dwg", testing::kUserId, kServerTime));
  reference.append(R"([{"RefSpecialtyID":2,"LayerName":"轴线","Color":1,"IsOpen":1}])");
  reference.append(0);
  WriteJsonText(reference, referenceList);
  EXPECT_EQ(Evaluate("callFile('InsertDWG', " + insertList +
                     ") + '|' + document.getElementById('inner').contentWindow.callFile("
                     "'ReferenceDWG', " +
                     referenceList + ")")
                .asString(),
            "undefined|undefined");
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        (void)PumpMessages();  // the count is no matter: the wait is for the line below
        return Records().size() >= 4;
      },
      testing::kPageTimeoutMs));
  EXPECT_EQ(Records()[2].rfind("record 6 ", 0), 0u) << Records()[2];
  EXPECT_NE(Records()[2].find("path=" + LocalCopy("门窗大样.dwg") + " "), std::string::npos)
      << Records()[2];
  EXPECT_EQ(Records()[3].rfind("record 5 ", 0), 0u) << Records()[3];
  EXPECT_NE(Records()[3].find("path=" + LocalCopy("轴网.dwg") + " "), std::string::npos)
      << Records()[3];
  EXPECT_TRUE(platform::fs::is_read_only(LocalCopy("轴网.dwg")));
  EXPECT_EQ(platform::profile::get_string(GetHandoffFolder() / kRefRelationIniName, "Layers",
                                          "Count", "?", 16),
            "1");
  EXPECT_TRUE(LogReaches(4));
  EXPECT_EQ(Log(), (std::vector<std::string>{"callback frame", "callback page", "callback page",
                                             "callback frame"}));

  // The active drawing's id, as the palette answers it.
  EXPECT_EQ(CallFile("GetCurrFileSpeal", Json::Value(Json::arrayValue), false), kActiveFileId);

  // Fonts wait for AutoCAD to close: nothing is fetched.
  m_user.answer(kCloseAutoCadText, ui::IDOK);
  EXPECT_EQ(CallFile("GetFileNewVerForDownLoadFont",
                     Opening(ServerInfo(), "[" + Element("总图.dwg") + "]"), false),
            "undefined");
  EXPECT_FALSE(FileExists(LocalCopy("总图.dwg")));

  // Of two downloads into the chosen folder only the last is bound (record 47).
  const std::string chosen = (m_desktop.folder() / "chosen").string();
  stdfs::create_directories(chosen);
  m_user.answer_folder(kChooseTargetFolderTitle, chosen);
  EXPECT_EQ(CallFile("BindDownloadFile",
                     Opening(ServerInfo(),
                             "[" + Element("总图.dwg") + "," + Element("门窗大样.dwg") + "]"),
                     false),
            "undefined");
  EXPECT_EQ(Read(JoinPath(chosen, "总图.dwg")), "server 总图.dwg");
  EXPECT_EQ(Read(JoinPath(chosen, "门窗大样.dwg")), "server 门窗大样.dwg");
  ASSERT_EQ(m_shell.opens().size(), 1u);
  EXPECT_EQ(m_shell.opens()[0].file, chosen);
  ASSERT_TRUE(testkit::WaitFor(
      [&] {
        (void)PumpMessages();  // the count is no matter: the wait is for the line below
        return Records().size() >= 6;
      },
      testing::kPageTimeoutMs));
  const std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 6u) << testkit::ReadFileBytes(m_log);
  EXPECT_EQ(records[4].rfind("record 54506 ", 0), 0u) << records[4];
  EXPECT_EQ(records[5], "record 47 param=-1 path=" + JoinPath(chosen, "门窗大样.dwg") +
                            " file=-1 project=-1 dir=-1 arg= text=");

  // A copy another program holds open is not downloaded over: the box names it, and the
  // copy, the palette and the page's list stay as they were; once it is let go the same
  // call downloads and opens it.
  m_store.Seed("store/场地.dwg", "server 场地.dwg");
  const std::string site = LocalCopy("场地.dwg");
  MakeCopy(site, "the user's copy", "2024-04-01 08:00:00");
  const stdfs::path ready = m_desktop.folder() / "held";
  auto holder = testkit::ChildProcess::Start(FILE_HOLDER, {site, ready.string()});
  ASSERT_TRUE(holder.ok());
  m_holder.emplace(std::move(holder).value());
  ASSERT_TRUE(testkit::WaitFor([&] { return stdfs::exists(ready); }, kHolderStartTimeoutMs));
  m_user.answer("【场地.dwg】文件被占用，无法下载！", ui::IDOK);
  Json::Value openSite = Opening(ServerInfo(), FileInfo("场地.dwg", testing::kUserId, kServerTime));
  openSite.append(R"({"Extent":"","Layout":""})");
  openSite.append(1);
  const size_t taken = m_taken.size();
  const size_t queried = Queries("GetFileReference").size();
  EXPECT_EQ(CallFile("OpenDWG", openSite, false), "undefined");
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{kCloseAutoCadText, "【场地.dwg】文件被占用，无法下载！"}));
  EXPECT_EQ(Read(site), "the user's copy");
  EXPECT_EQ(GetFileModifyTime(site), "2024-04-01 08:00:00");
  EXPECT_FALSE(Monitored(site));
  EXPECT_EQ(m_taken.size(), taken);
  EXPECT_EQ(Queries("GetFileReference").size(), queried);
  EXPECT_EQ(Records().size(), 6u);
  EXPECT_EQ(Log().size(), 4u);

  m_holder.reset();
  EXPECT_EQ(CallFile("OpenDWG", openSite, false), "undefined");
  EXPECT_EQ(Read(site), "server 场地.dwg");
  EXPECT_TRUE(Monitored(site));
  ASSERT_EQ(Records().size(), 7u) << testkit::ReadFileBytes(m_log);
  EXPECT_EQ(Records()[6], "record 1 param=-1 path=" + site + " file=12 project=4 dir=2 arg= text=");
  EXPECT_TRUE(LogReaches(5));
  EXPECT_EQ(Log().back(), "callback page");
}

}  // namespace
}  // namespace fileext
