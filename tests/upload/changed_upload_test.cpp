// A file another process changes while its bytes go up (an autosave during a long upload)
// is registered with nothing in the real client `nimbrel`: over FTP in the pending sync of
// the monitored files, whose records stay flagged for the next run, and to the object store
// from the page's upload. The stores hold the upload after its first bytes until the test
// has changed the file, so the change always falls while the bytes go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/app/monitor/monitored_file_archive.h"
#include "client/mainframe/resources/mainframe_ids.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "platform/fs/folders.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"
#include "tests/upload/upload_client.h"

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;
using namespace upload_testing;

constexpr const char* kChangedBox = "文件在上传期间被修改";
constexpr size_t kFileBytes = 1 << 20;

// What another program does to a file while it goes up.
struct Change {
  const char* name;
  std::function<void(const fs::path&)> apply;
};
const Change kChanges[] = {
    {"grown", [](const fs::path& file) { std::ofstream(file, std::ios::app) << Bytes(5000, 9); }},
    {"truncated", [](const fs::path& file) { fs::resize_file(file, kFileBytes / 3); }},
    {"rewritten",
     [](const fs::path& file) {
       // Other bytes, the same size.
       const size_t size = static_cast<size_t>(fs::file_size(file));
       std::fstream(file, std::ios::in | std::ios::out | std::ios::binary) << Bytes(size, 8);
     }},
};

void Release(const fs::path& marker) {
  std::ofstream(marker) << "go";
}

class ChangedUploadTest : public UploadClientTest {
 protected:
  // The key of a work-folder copy in the monitored list.
  std::string KeyOf(const fs::path& copy) const {
    return fs::relative(copy, work_ / mainframe::testing::kLoginName).string();
  }
  // The flagged record of `copy` on `store`, as a session that ended with edits not
  // uploaded left it.
  OSSFileInfo FlaggedRecord(const fs::path& copy, const nsFTP::testing::CFtpPeer& peer) const {
    OSSFileInfo record;
    record.m_bModified = 1;
    record.m_nTransferType = 1;
    record.m_nServerPort = peer.port;
    record.m_nFileVer = 1;
    record.m_nDirId = 11;
    record.m_nPrjId = 4;
    record.m_nServerId = 5;
    record.m_strEngineService = server_->url(mainframe::testing::kEngineService);
    record.m_strServer = ServerText::Plain("127.0.0.1");
    record.m_strUserId = ServerText::Plain(peer.user);
    record.m_strPassword = ServerText::Plain(peer.password);
    record.m_strLocalPath = copy.string();
    record.m_strRemotePath = "/prj/dir/" + copy.filename().string();
    record.m_strWatchPath = KeyOf(copy);
    record.m_strFileName = copy.filename().string();
    return record;
  }
  fs::path ArchivePath() const {
    return platform::fs::atelion_folder() /
           (std::string("MonitorFiles_") + mainframe::testing::kLoginName + ".ini");
  }
  // The user's archive of `records`, which the login reads.
  void WriteArchive(const std::vector<OSSFileInfo>& records) const {
    std::vector<const OSSFileInfo*> pointers;
    for (const OSSFileInfo& record : records)
      pointers.push_back(&record);
    fs::create_directories(platform::fs::atelion_folder());
    std::ofstream(ArchivePath(), std::ios::binary) << WriteMonitoredFileArchive(pointers);
  }
  // The keys of the user's archive, "*" marking the flagged ones.
  std::vector<std::string> Archived() const {
    std::vector<std::string> keys;
    for (const auto& record :
         ReadMonitoredFileArchive(testkit::ReadFileBytes(ArchivePath())).records)
      keys.push_back(record->m_strWatchPath + (record->m_bModified ? "*" : ""));
    return keys;
  }
  win::Hwnd MainWindow() const {
    for (win::Hwnd hwnd : win::enum_windows())
      if (auto info = win::get_window_info(hwnd);
          info && info->class_name == kMainFrameClassName && info->process == client_->pid())
        return hwnd;
    return win::kNoWindow;
  }
};

TEST_F(ChangedUploadTest, AFileChangedWhileItGoesOverFtpIsNotRegisteredAndStaysFlagged) {
  // Each file on a server of its own, so that each goes in a run of its own: the folder's
  // watch sees the change too, and a change of the file being sent ends its run.
  std::vector<std::unique_ptr<nsFTP::testing::CTransferFixture>> stores;
  std::vector<fs::path> copies;
  ASSERT_NO_FATAL_FAILURE(StartPlatformWithCalls(Json::Value(Json::arrayValue)));
  std::vector<OSSFileInfo> records;
  for (const Change& change : kChanges) {
    stores.push_back(std::make_unique<nsFTP::testing::CTransferFixture>());
    nsFTP::testing::CTransferFixture& store = *stores.back();
    fs::create_directories(store.Work() / "released");
    std::string why;
    ASSERT_TRUE(store.Start(nsFTP::testing::EServer::kPyftpdlib, why,
                            {"--hold-store", (store.Work() / "released").string()}))
        << why;
    store.Seed("prj/dir/.keep", "");
    copies.push_back(LocalCopy(std::string(change.name) + ".dwg", "建筑"));
    fs::create_directories(copies.back().parent_path());
    std::ofstream(copies.back(), std::ios::binary) << Bytes(kFileBytes, 3);
    records.push_back(FlaggedRecord(copies.back(), *store.m_peer));
  }
  WriteArchive(records);
  ASSERT_NO_FATAL_FAILURE(StartClientLoggedIn(
      {kKeepSyncDialogOpen, std::string("box-containing ") + kChangedBox + " => IDOK"}));
  win::Hwnd main = win::kNoWindow;
  ASSERT_TRUE(
      testkit::WaitFor([&] { return (main = MainWindow()) != win::kNoWindow; }, kEventTimeoutMs));
  // The person starts the pending sync; each file is changed once its bytes reach the
  // server (the registered version's name with ".bak" while they go).
  ASSERT_TRUE(win::post_message(main, win::WM_COMMAND, mainframe::ID_SYNC_PENDING, 0).ok());
  for (size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(kChanges[i].name);
    const std::string sending = std::string(kChanges[i].name) + "-$1$.dwg.bak";
    const fs::path remote = stores[i]->Root() / "prj/dir";
    ASSERT_TRUE(testkit::WaitFor([&] { return fs::exists(remote / sending); }, kEventTimeoutMs))
        << Transcript() << Stderr();
    kChanges[i].apply(copies[i]);
    Release(stores[i]->Work() / "released" / sending);
    ASSERT_TRUE(CloseSyncDialogAfterItsRun());
    EXPECT_EQ(BoxesHolding(std::string("[") + kChanges[i].name + ".dwg]" + kChangedBox).size(), 1u)
        << Transcript();
    EXPECT_FALSE(fs::exists(remote / (std::string(kChanges[i].name) + "-$1$.dwg")));
    EXPECT_FALSE(fs::exists(remote / sending));
  }
  EXPECT_EQ(Registrations(), 0u);
  // Flagged for the next run, each with its changes.
  std::vector<std::string> flagged;
  for (const fs::path& copy : copies)
    flagged.push_back(KeyOf(copy) + "*");
  EXPECT_EQ(Archived(), flagged);
}

TEST_F(ChangedUploadTest, AFileChangedWhileItsPartsGoIsNeitherCompletedNorRegistered) {
  const fs::path released = desktop_.folder() / "released";
  fs::create_directories(released);
  // Two parts or more; each store holds its first part until the test has changed the file.
  const size_t bytes = 3 * 200 * 1024 + 1000;
  std::vector<testpeers::objstore::ServerOptions> options;
  std::vector<std::unique_ptr<testpeers::objstore::ObjstoreServer>> stores;
  ASSERT_NO_FATAL_FAILURE(StartPlatformWithCalls(Json::Value(Json::arrayValue)));
  Json::Value calls(Json::arrayValue);
  const Change* changes[] = {&kChanges[1], &kChanges[2]};
  for (const Change* change : changes) {
    options.emplace_back();
    options.back().hold_parts_until = (released / change->name).string();
    stores.push_back(std::make_unique<testpeers::objstore::ObjstoreServer>(options.back()));
    ASSERT_TRUE(stores.back()->started()) << stores.back()->error();
    const fs::path copy = UploadedCopy(std::string(change->name) + ".dwg");
    fs::create_directories(copy.parent_path());
    std::ofstream(copy, std::ios::binary) << Bytes(bytes, 4);
    calls.append(UploadCall(ObjectStoreInfo(*stores.back(), options.back()),
                            std::string(change->name) + ".dwg"));
  }
  SetCalls(calls);
  ASSERT_NO_FATAL_FAILURE(StartClientLoggedIn(
      {kKeepSyncDialogOpen, std::string("box-containing ") + kChangedBox + " => IDOK"}));
  for (size_t i = 0; i < stores.size(); ++i) {
    SCOPED_TRACE(changes[i]->name);
    Go(i + 1);
    ASSERT_TRUE(
        testkit::WaitFor([&] { return stores[i]->unfinished_upload_count() > 0; }, kEventTimeoutMs))
        << Transcript() << Stderr();
    changes[i]->apply(UploadedCopy(std::string(changes[i]->name) + ".dwg"));
    Release(released / changes[i]->name);
    ASSERT_TRUE(CloseSyncDialogAfterItsRun());
    ASSERT_TRUE(
        testkit::WaitFor([&] { return Answer(std::to_string(i)).has_value(); }, kEventTimeoutMs));
    EXPECT_FALSE(fs::exists(stores[i]->object_path(
        kObjectBucket, "prj/dir/" + std::string(changes[i]->name) + "-$1$.dwg")));
    EXPECT_EQ(BoxesHolding(std::string("[") + changes[i]->name + ".dwg]").size(), 1u)
        << Transcript();
  }
  EXPECT_EQ(Registrations(), 0u);
}

}  // namespace
