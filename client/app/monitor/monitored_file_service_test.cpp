// The monitored-file list, its archive, the change filter and the folder watch's start
// and stop, with real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/app/atelion_app.h"
#include "client/app/monitor/monitored_file_archive.h"
#include "client/transfer/stored_password.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/ui/windows/window.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace {

namespace fs = std::filesystem;
namespace win = platform::win;

// Bytes written as hexadecimal pairs; "#" starts a comment to the end of the line.
std::string BytesOfHexFile(const fs::path& file) {
  std::ifstream in(file);
  std::string bytes;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string pair;
    while (words >> pair)
      bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  }
  return bytes;
}

std::unique_ptr<OSSFileInfo> Record(const std::string& strKey, const std::string& strLocalPath,
                                    int bModified = 0) {
  auto record = std::make_unique<OSSFileInfo>();
  record->m_strWatchPath = strKey;
  record->m_strLocalPath = strLocalPath;
  record->m_bModified = bModified;
  return record;
}

class MonitoredFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_work);
    m_app.UpdateSession([&](SessionValues& session) {
      session.m_strLoginName = "zhang";
      session.m_strWorkFolder = m_work.native();
    });
  }
  // A second application of the same session, as a later start has.
  void LogIn(CAtelionApp& app) {
    app.UpdateSession([&](SessionValues& session) {
      session.m_strLoginName = "zhang";
      session.m_strWorkFolder = m_work.native();
    });
  }
  // A local copy in the work folder.
  std::string Copy(const std::string& name) {
    fs::path path = m_work / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "drawing";
    return path.native();
  }
  std::vector<std::string> Keys() {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    std::vector<std::string> keys;
    for (const auto& record : *monitored)
      keys.push_back(record->m_strWatchPath + (record->m_bModified ? "*" : ""));
    return keys;
  }
  fs::path Archive() const { return platform::fs::atelion_folder() / "MonitorFiles_zhang.ini"; }
  // The keys the archive holds, "*" marking the modified ones.
  std::vector<std::string> ArchivedKeys() const {
    MonitoredFileArchiveRead read =
        ReadMonitoredFileArchive(platform::fs::read_test_file(Archive()));
    EXPECT_TRUE(read.status.ok());
    std::vector<std::string> keys;
    for (const auto& record : read.records)
      keys.push_back(record->m_strWatchPath + (record->m_bModified ? "*" : ""));
    return keys;
  }

  win::testing::TestDesktop m_desktop;
  fs::path m_work = m_desktop.folder() / "work" / "zhang";
  CAtelionApp m_app;
};

TEST_F(MonitoredFilesTest, ListOperationsAsTheirLookUpsSay) {
  const std::string a = Copy("a.dwg");
  // A record whose copy is missing is dropped.
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("gone.dwg", (m_work / "gone.dwg").native()));
  EXPECT_TRUE(Keys().empty());
  // The duplicate test is exact; removal is not.
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("w/a.dwg", a));
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("W/a.dwg", a));
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("W/a.dwg", a));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"w/a.dwg", "W/a.dwg"}));
  m_app.m_MonitoredFiles.RemoveMonitoredFile("W/A.DWG");
  EXPECT_EQ(Keys(), (std::vector<std::string>{"W/a.dwg"}));

  auto modified = Record("m.dwg", a, 1);
  modified->m_strXrefInfo = "refs";
  m_app.m_MonitoredFiles.AddMonitoredFile(std::move(modified));
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("plan.pdf", a));
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("plan.PDF", a));
  struct Drop {
    const char* path;
    std::vector<std::string> left;
  } drops[] = {
      {"M.DWG", {"W/a.dwg", "m.dwg*", "plan.pdf", "plan.PDF"}},  // modified: kept
      {"plan.pdf", {"W/a.dwg", "m.dwg*", "plan.pdf", "plan.PDF"}},
      // ".pdf" is looked for as written; the look-up then takes the first match.
      {"PLAN.PDF", {"W/a.dwg", "m.dwg*", "plan.PDF"}},
      {"w/a.dwg", {"m.dwg*", "plan.PDF"}},
  };
  for (const Drop& drop : drops) {
    SCOPED_TRACE(drop.path);
    m_app.m_MonitoredFiles.DropUnmodifiedMonitoredFile(drop.path);
    EXPECT_EQ(Keys(), drop.left);
  }

  // Prefix look-ups, case-insensitive; the reference text only of a modified record.
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("W/a.dwg", a));
  std::string xref = "stale";
  EXPECT_EQ(m_app.m_MonitoredFiles.IsFileQueued("w/a.dwg.bak", xref), 1);
  EXPECT_EQ(xref, "");
  EXPECT_EQ(m_app.m_MonitoredFiles.IsFileQueued("M.dwg", xref), 1);
  EXPECT_EQ(xref, "refs");
  EXPECT_EQ(m_app.m_MonitoredFiles.IsFileQueued("other.dwg", xref), 0);
  m_app.m_MonitoredFiles.FindMonitoredFile("m.DWG.bak", "new refs");
  EXPECT_EQ(m_app.m_MonitoredFiles.IsFileQueued("m.dwg", xref), 1);
  EXPECT_EQ(xref, "new refs");

  std::string specialty = "stale";
  EXPECT_EQ(m_app.m_MonitoredFiles.GetMonitoredFileSpecialty("nothing.dwg", specialty), -1);
  EXPECT_EQ(specialty, "");

  m_app.m_MonitoredFiles.m_bChangeReported = 0;
  EXPECT_TRUE(m_app.m_MonitoredFiles.GetModifiedFileCount());
  EXPECT_EQ(m_app.m_MonitoredFiles.m_nModifiedFileCount, 1);
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bChangeReported, 1);
  m_app.m_MonitoredFiles.RemoveMonitoredFile("m.dwg");
  EXPECT_FALSE(m_app.m_MonitoredFiles.GetModifiedFileCount());
  EXPECT_EQ(m_app.m_MonitoredFiles.m_nModifiedFileCount, 0);
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bChangeReported, 0);
  m_app.m_MonitoredFiles.ClearMonitoredFiles();
  EXPECT_TRUE(Keys().empty());
}

TEST_F(MonitoredFilesTest, ArchiveHoldsTheModifiedRecordsOnly) {
  auto modified = Record("plan.dwg", "W/plan.dwg", 1);
  modified->m_nTransferType = 1;
  modified->m_nServerPort = 21;
  modified->m_nFileVer = 3;
  modified->m_nDirId = 7;
  modified->m_nPrjId = 9;
  modified->m_nServerId = 2;
  modified->m_nFileId = 1234;
  modified->m_strEngineService = "http://es/";
  // As the page sent it: the archive holds it decoded all the same.
  modified->m_strServer = ServerText::AsSent(platform::text::Base64Text::encode("ftp"));
  modified->m_strUserId = ServerText::Plain("u");
  modified->m_strRemotePath = "/p/plan.dwg";
  modified->m_strFileName = "plan.dwg";
  modified->m_nSpecialtyId = 5;
  modified->m_strSpecialtyName = "建筑";
  {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    monitored->push_back(Record("a.dwg", "W/a.dwg"));
    monitored->push_back(std::move(modified));
    monitored->push_back(Record("b.dwg", "W/b.dwg"));
  }
  ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  EXPECT_EQ(platform::fs::read_test_file(Archive()),
            BytesOfHexFile(fs::path(ATELION_SOURCE_DIR) /
                           "client/app/monitor/testdata/monitor_files_one_modified.hex"));
}

TEST_F(MonitoredFilesTest, ArchiveOfAnEarlierSessionReadsWithItsPassword) {
  // The key the golden archive's password was sealed under, in the file the stored
  // passwords' protection reads.
  std::string key_file("ATPK\x01", 5);
  for (char c = 0x40; c < 0x60; ++c)
    key_file += c;
  fs::create_directories(platform::protect::key_file().parent_path());
  platform::fs::write_test_file(platform::protect::key_file(), key_file);

  MonitoredFileArchiveRead read = ReadMonitoredFileArchive(
      BytesOfHexFile(fs::path(ATELION_SOURCE_DIR) /
                     "client/app/monitor/testdata/monitor_files_protected_password.hex"));
  ASSERT_TRUE(read.status.ok()) << read.status.error().message;
  ASSERT_EQ(read.records.size(), 1u);
  const OSSFileInfo& record = *read.records.front();
  EXPECT_EQ(record.m_strServer, ServerText::Plain("ftp.example.test"));
  EXPECT_EQ(record.m_strUserId, ServerText::Plain("zhang"));
  EXPECT_EQ(record.m_strPassword, ServerText::Plain("ftp-密码"));
  EXPECT_EQ(DecodedServerOf(record).nPort, 21);
  EXPECT_EQ(record.m_nFileId, 77);
  EXPECT_EQ(record.m_strLocalPath, "W/图纸/plan.dwg");
  EXPECT_EQ(record.m_strRemotePath, "/项目/图纸/plan.dwg");
  EXPECT_EQ(record.m_strWatchPath, "图纸/plan.dwg");
  EXPECT_EQ(record.m_strFileName, "plan.dwg");
  EXPECT_EQ(record.m_nSpecialtyId, 5);
  EXPECT_EQ(record.m_strSpecialtyName, "建筑");
}

// A login whose list is its archive's leaves the file as it is: a rewrite would seal each
// password anew, so equal bytes show that nothing was written.
TEST_F(MonitoredFilesTest, LoginThatFindsEveryCopyLeavesTheArchiveUnwritten) {
  {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    for (const char* name : {"a.dwg", "b.dwg", "c.dwg"}) {
      auto record = Record(name, Copy(name), 1);
      record->m_strPassword = ServerText::Plain("secret");
      monitored->push_back(std::move(record));
    }
  }
  ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  const std::string saved = platform::fs::read_test_file(Archive());
  CAtelionApp login;
  LogIn(login);
  ASSERT_TRUE(login.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_EQ(platform::fs::read_test_file(Archive()), saved);
  // The first change is written, with the passwords sealed again; a list that is what the
  // file holds but shorter is a change too.
  login.m_MonitoredFiles.RemoveMonitoredFile("c.dwg");
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"a.dwg*", "b.dwg*"}));
  const MonitoredFileArchiveRead read =
      ReadMonitoredFileArchive(platform::fs::read_test_file(Archive()));
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(DecodedServerOf(*read.records.back()).strPassword, "secret");
}

TEST_F(MonitoredFilesTest, LoadKeepsRecordsWithCopiesAndTheArchiveFollowsTheList) {
  const std::string kept = Copy("kept.dwg");
  {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    monitored->push_back(Record("kept.dwg", kept, 1));
    monitored->push_back(Record("gone.dwg", (m_work / "gone.dwg").native(), 1));
    monitored->push_back(Record("plain.dwg", kept, 0));
  }
  ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  ASSERT_EQ(ArchivedKeys(), (std::vector<std::string>{"kept.dwg*", "gone.dwg*"}));
  EXPECT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"kept.dwg*"}));
  // Never deleted: rewritten with the list as it now is.
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"kept.dwg*"}));
  // No archive: an empty list, no error, and no file until a record is flagged.
  fs::remove(Archive());
  EXPECT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_TRUE(Keys().empty());
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("kept.dwg", kept));
  EXPECT_FALSE(fs::exists(Archive()));
}

// What a crash finds on disk at every moment of a session: each change of the records the
// archive stores is written at once, and the end of the session keeps the archive.
TEST_F(MonitoredFilesTest, ArchiveFollowsEveryChangeFromTheLoginOn) {
  const std::string plan = Copy("plan.dwg");
  const std::string section = Copy("section.dwg");
  ASSERT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("plan.dwg", plan));
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("section.dwg", section));
  std::ofstream(plan, std::ios::app) << " saved";
  m_app.m_DirectoryChangeHandler.OnMonitoredFileChanged("plan.dwg");
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"plan.dwg*"}));
  m_app.m_MonitoredFiles.FindMonitoredFile("plan.dwg", "[refs]");
  EXPECT_EQ(ReadMonitoredFileArchive(platform::fs::read_test_file(Archive()))
                .records.at(0)
                ->m_strXrefInfo,
            "[refs]");
  std::ofstream(section, std::ios::app) << " saved";
  m_app.m_DirectoryChangeHandler.OnMonitoredFileChanged("section.dwg");
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"plan.dwg*", "section.dwg*"}));
  m_app.m_MonitoredFiles.RemoveMonitoredFile("plan.dwg");
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"section.dwg*"}));

  // Another user's login lets this list go into its own archive, untouched by the clear.
  m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginName = "li"; });
  ASSERT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_TRUE(Keys().empty());
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"section.dwg*"}));

  // The session's end (a close, the exit) keeps the archive; the next start finds it.
  m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginName = "zhang"; });
  ASSERT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"section.dwg*"}));
  m_app.m_MonitoredFiles.ReleaseMonitoredFileArchive();
  m_app.m_MonitoredFiles.ClearMonitoredFiles();
  m_app.ExitInstance(0);
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"section.dwg*"}));
  CAtelionApp restarted;
  LogIn(restarted);
  ASSERT_TRUE(restarted.m_MonitoredFiles.LoadMonitoredFiles().ok());
  std::string xref;
  EXPECT_EQ(restarted.m_MonitoredFiles.IsFileQueued("section.dwg", xref), 1);
  EXPECT_TRUE(restarted.m_MonitoredFiles.GetModifiedFileCount());

  // The sync dialog's clear is the user's: the archive follows it.
  restarted.m_MonitoredFiles.ClearMonitoredFiles();
  EXPECT_TRUE(ArchivedKeys().empty());
  EXPECT_TRUE(fs::exists(Archive()));
}

TEST_F(MonitoredFilesTest, EmptyListLeavesAnOlderArchiveAndDamageKeepsIt) {
  const std::string first = Copy("first.dwg");
  const std::string second = Copy("second.dwg");
  {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    monitored->push_back(Record("first.dwg", first, 1));
    monitored->push_back(Record("second.dwg", second, 1));
  }
  ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  const std::string whole = platform::fs::read_test_file(Archive());
  m_app.m_MonitoredFiles.ClearMonitoredFiles();
  ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  EXPECT_EQ(platform::fs::read_test_file(Archive()), whole);

  // Cut inside the second record: the first one comes back, the file stays.
  const std::string damaged = whole.substr(0, whole.size() - 10);
  platform::fs::write_test_file(Archive(), damaged);
  platform::Result<void> loaded = m_app.m_MonitoredFiles.LoadMonitoredFiles();
  EXPECT_FALSE(loaded.ok());
  EXPECT_EQ(Keys(), (std::vector<std::string>{"first.dwg*"}));
  EXPECT_EQ(platform::fs::read_test_file(Archive()), damaged);
}

// An archive edited by hand names files elsewhere: only the copies in the work folder are
// taken, the error names the others, and the archive is written without them.
TEST_F(MonitoredFilesTest, ArchivedCopiesOutsideTheWorkFolderAreRefusedByName) {
  const fs::path elsewhere = m_desktop.folder() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "id_key") << "secret";
  fs::create_directories(m_work.parent_path() / "zhang2");
  std::ofstream(m_work.parent_path() / "zhang2" / "b.dwg") << "drawing";
  fs::create_directory_symlink(elsewhere, m_work / "link");
  const std::string inside = Copy("a.dwg");
  const std::string deeper = Copy("sub/c.dwg");
  struct Entry {
    std::string key;
    std::string path;
    bool taken;
  } entries[] = {
      {"a.dwg", inside, true},
      {"c.dwg", (fs::path(deeper).parent_path() / ".." / "sub" / "c.dwg").native(), true},
      {"key", (elsewhere / "id_key").native(), false},
      {"up", (m_work / ".." / ".." / "elsewhere" / "id_key").native(), false},
      {"link", (m_work / "link" / "id_key").native(), false},
      {"sibling", (m_work.parent_path() / "zhang2" / "b.dwg").native(), false},  // a prefix
      {"relative", "a.dwg", false},
      {"folder", m_work.native(), false},
  };
  std::vector<std::unique_ptr<OSSFileInfo>> records;
  std::vector<const OSSFileInfo*> pointers;
  for (const Entry& entry : entries) {
    records.push_back(Record(entry.key, entry.path, 1));
    pointers.push_back(records.back().get());
  }
  fs::create_directories(Archive().parent_path());
  platform::fs::write_test_file(Archive(), WriteMonitoredFileArchive(pointers));

  platform::Result<void> loaded = m_app.m_MonitoredFiles.LoadMonitoredFiles();
  ASSERT_FALSE(loaded.ok());
  const std::string& message = loaded.error().message;
  EXPECT_NE(message.find("不在工作文件夹[" + m_work.native() + "]中"), std::string::npos)
      << message;
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.key);
    EXPECT_EQ(message.find("\n" + entry.path + "\n") != std::string::npos ||
                  message.ends_with("\n" + entry.path),
              !entry.taken);
  }
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a.dwg*", "c.dwg*"}));
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"a.dwg*", "c.dwg*"}));

  // Without a work folder no copy is known to be the user's: none is taken.
  platform::fs::write_test_file(Archive(), WriteMonitoredFileArchive(pointers));
  m_app.UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  EXPECT_FALSE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_TRUE(Keys().empty());
}

TEST_F(MonitoredFilesTest, LoginNamesThatLeaveTheFolderNameNoArchive) {
  const std::string copy = Copy("a.dwg");
  const fs::path appData = platform::fs::atelion_folder();
  fs::create_directories(appData / "MonitorFiles_x");
  for (const char* login : {"../zhang", "x/y", "x\\y", "c:zhang", ".", ".."}) {
    SCOPED_TRACE(login);
    EXPECT_FALSE(MonitoredFileArchivePath(appData.native() + "/", login));
    m_app.UpdateSession([&](SessionValues& session) { session.m_strLoginName = login; });
    {
      CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
      monitored->push_back(Record("a.dwg", copy, 1));
    }
    ASSERT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
    EXPECT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
    EXPECT_TRUE(Keys().empty());
  }
  // Nothing was written anywhere beside or above the folder.
  std::vector<fs::path> written;
  for (const auto& entry : fs::recursive_directory_iterator(appData.parent_path()))
    if (entry.is_regular_file())
      written.push_back(entry.path());
  EXPECT_TRUE(written.empty()) << written.front();
  EXPECT_TRUE(MonitoredFileArchivePath("/a/", "zhang.li"));
}

TEST_F(MonitoredFilesTest, ArchiveThatCannotBeOpenedIsNeitherReadNorWrittenAndTheSaveSaysSo) {
  fs::create_directories(Archive());  // a folder in the file's place
  {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    monitored->push_back(Record("a.dwg", Copy("a.dwg"), 1));
  }
  platform::Result<void> saved = m_app.m_MonitoredFiles.SaveMonitoredFiles();
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().message.find(Archive().string()), std::string::npos)
      << saved.error().message;
  EXPECT_EQ(Keys(), (std::vector<std::string>{"a.dwg*"}));  // still there to be uploaded
  EXPECT_TRUE(fs::is_directory(Archive()));
  EXPECT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  EXPECT_TRUE(Keys().empty());
  EXPECT_TRUE(fs::is_directory(Archive()));
}

// A list that follows its archive: a write that failed at a change is the save's answer
// until one succeeds.
TEST_F(MonitoredFilesTest, AFollowedArchiveThatFellBehindIsTheSavesAnswerUntilItCatchesUp) {
  const std::string copy = Copy("a.dwg");
  ASSERT_TRUE(m_app.m_MonitoredFiles.LoadMonitoredFiles().ok());
  fs::create_directories(Archive());
  {
    CMonitoredFileService::LockedList monitored(m_app.m_MonitoredFiles);
    monitored->push_back(Record("a.dwg", copy, 1));
  }
  EXPECT_TRUE(m_app.m_MonitoredFiles.KeepMonitoredFileArchive());
  platform::Result<void> saved = m_app.m_MonitoredFiles.SaveMonitoredFiles();
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().message.find("修改过的文件列表无法保存"), std::string::npos);
  fs::remove(Archive());
  EXPECT_TRUE(m_app.m_MonitoredFiles.SaveMonitoredFiles().ok());
  EXPECT_EQ(ArchivedKeys(), (std::vector<std::string>{"a.dwg*"}));
}

TEST_F(MonitoredFilesTest, DiffTempPathsAreNewFilesInTheTemporaryFolder) {
  const std::string first = m_app.GetDiffTempPath(1);
  const std::string second = m_app.GetDiffTempPath(2);
  const fs::path folder = platform::fs::temp_folder() / "Atelion";
  for (const std::string& path : {first, second}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(fs::path(path).parent_path(), folder);
    EXPECT_EQ(fs::path(path).filename().string().rfind("DIF", 0), 0u);
    const std::string tmp = path.substr(0, path.rfind('-'));
    EXPECT_EQ(tmp.substr(tmp.size() - 4), ".tmp");
    EXPECT_TRUE(fs::exists(tmp));
  }
  EXPECT_EQ(first.substr(first.size() - 6), "-1.dwg");
  EXPECT_NE(first.substr(0, first.rfind('-')), second.substr(0, second.rfind('-')));
  // A file where the folder should be: no name.
  fs::remove_all(folder);
  std::ofstream(folder) << "in the way";
  EXPECT_EQ(m_app.GetDiffTempPath(1), "");
}

// The change filter with a main window and a sync dialog of the test's own.
TEST_F(MonitoredFilesTest, ChangeFilterFlagsListedDrawingsAndTellsWhoWaits) {
  int mainFrameCalls = 0;
  int syncNotices = 0;
  win::CreateParams params;
  m_app.m_hMainWnd = win::create_window(params,
                                        [&](win::Hwnd, win::Uint message, win::WParam,
                                            win::LParam) -> win::LResult {
                                          mainFrameCalls += message == kMonitorFileChangedMessage;
                                          return 0;
                                        })
                         .value();
  struct SyncWindow : platform::ui::Window {
    int* notices = nullptr;
    platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam w,
                                       platform::win::LParam l) override {
      *notices += message == kSyncFileChangedMessage;
      return Window::window_proc(message, w, l);
    }
  } sync;
  sync.notices = &syncNotices;
  ASSERT_TRUE(sync.create(params).ok());
  const std::string plan = Copy("sub/plan.dwg");
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("sub/plan.dwg", plan));
  m_app.m_MonitoredFiles.AddMonitoredFile(Record("plan", Copy("plan")));
  for (const char* name : {"plan.bak", "plan.dwl", "plan.DWL", "plan.dwl2", "plan.TMP"})
    m_app.m_MonitoredFiles.AddMonitoredFile(Record(name, Copy(name)));
  auto pump = [] {
    win::Msg msg;
    while (win::peek_message(&msg, win::PM_REMOVE))
      win::dispatch_message(msg);
  };
  struct Change {
    const char* key;
    bool with_dialog;
    int main_frame_calls;  // so far
    int sync_notices;      // so far
  } changes[] = {
      {"plan.bak", true, 0, 0},      {"plan.dwl", true, 0, 0},
      {"plan.DWL", true, 0, 0},      {"plan.dwl2", true, 0, 0},
      {"plan.TMP", true, 0, 0},      {"plan", true, 0, 0},
      {"other.dwg", true, 0, 0},     {"SUB/PLAN.dwg", false, 1, 0},
      {"sub/plan.dwg", false, 1, 0},  // already reported and modified: nothing new
      {"sub/plan.dwg", true, 1, 1},   // but the dialog hears of it
  };
  // Made writable and given its time again, as a download does: no change.
  fs::permissions(plan, fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(plan, fs::perms::owner_write, fs::perm_options::add);
  fs::last_write_time(plan, fs::last_write_time(plan));
  m_app.m_DirectoryChangeHandler.OnMonitoredFileChanged("sub/plan.dwg");
  EXPECT_EQ(Keys()[0], "sub/plan.dwg");
  EXPECT_EQ(mainFrameCalls, 0);
  int saves = 0;
  for (const Change& change : changes) {
    // Each notice follows a save of the copies it may name.
    std::ofstream(plan, std::ios::app) << ++saves;
    SCOPED_TRACE(change.key);
    m_app.m_MonitoredFiles.SetSyncDialog(change.with_dialog ? sync.hwnd() : win::kNoWindow);
    m_app.m_DirectoryChangeHandler.OnMonitoredFileChanged(change.key);
    pump();
    EXPECT_EQ(mainFrameCalls, change.main_frame_calls);
    EXPECT_EQ(syncNotices, change.sync_notices);
  }
  EXPECT_EQ(m_app.m_MonitoredFiles.GetChangedFile(), plan);
  EXPECT_EQ(Keys()[0], "sub/plan.dwg*");
  // A second notice of a save already seen tells nobody again (the dialog still runs).
  m_app.m_DirectoryChangeHandler.OnMonitoredFileChanged("sub/plan.dwg");
  EXPECT_EQ(syncNotices, 1);
  // After a synchronisation the next change is news again.
  m_app.m_MonitoredFiles.m_bChangeReported = 0;
  std::ofstream(plan, std::ios::app) << ++saves;
  m_app.m_DirectoryChangeHandler.OnMonitoredFileChanged("sub/plan.dwg");
  EXPECT_EQ(mainFrameCalls, 2);
  m_app.m_MonitoredFiles.EndSyncDialog(sync.hwnd());
  (void)win::destroy_window(m_app.m_hMainWnd);  // clean-up only: the checks are above
}

TEST_F(MonitoredFilesTest, WatchStartsFromASecondThreadAndStopsForTheNamedFolder) {
  m_app.UpdateSession([&](SessionValues& session) { session.m_strWorkFolder = m_work.native(); });
  std::thread renderer([&] { m_app.m_MonitoredFiles.StartFolderWatch(); });
  renderer.join();
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
  EXPECT_TRUE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(m_work));
  m_app.m_MonitoredFiles.StartFolderWatch();  // watching already: nothing
  EXPECT_EQ(m_app.m_MonitoredFiles.MonitorKeyOf((m_work / "sub" / "a.dwg").native()), "sub/a.dwg");

  m_app.m_MonitoredFiles.StopFolderWatch();
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 0);
  EXPECT_FALSE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(m_work));
  // A user's folder that a first login does not find yet is made and watched.
  m_app.UpdateSession(
      [&](SessionValues& session) { session.m_strWorkFolder = (m_work / "first-login").native(); });
  m_app.m_MonitoredFiles.StartFolderWatch();
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 1);
  EXPECT_TRUE(m_app.m_MonitoredFiles.m_DirectoryWatcher.is_watched(m_work / "first-login"));
  m_app.m_MonitoredFiles.StopFolderWatch();
  // One that cannot be made (a file stands in its path) is not watched, without a message.
  std::ofstream(m_work / "plain-file") << "x";
  m_app.UpdateSession([&](SessionValues& session) {
    session.m_strWorkFolder = (m_work / "plain-file" / "user").native();
  });
  m_app.m_MonitoredFiles.StartFolderWatch();
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 0);
  m_app.UpdateSession([](SessionValues& session) { session.m_strWorkFolder.clear(); });
  m_app.m_MonitoredFiles.StartFolderWatch();
  EXPECT_EQ(m_app.m_MonitoredFiles.m_bWatchingWorkFolder, 0);
}

}  // namespace
