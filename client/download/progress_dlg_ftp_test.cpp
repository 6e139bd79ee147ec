#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/download/progress_dlg.h"
#include "client/download/progress_hf_dlg.h"
#include "client/download/testing/progress_fixture.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/testing/transfer_fixture.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file_info.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/ui/paint/visual_manager.h"
#include "platform/ui/windows/render.h"
#include "platform/win/timer_watch.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
using download::testing::Base64;
using download::testing::CProgressTest;
using download::testing::CStoppingUser;
using download::testing::FolderNames;
using download::testing::Pattern;
using download::testing::PendingFileExists;
using nsFTP::testing::CTransferFixture;
using nsFTP::testing::EServer;
using nsFTP::testing::PatternBytes;
using platform::fs::read_test_file;
using platform::fs::write_test_file;

class ProgressDlgFtpTest : public CProgressTest {
 public:
  // Starts the server; false when it is not here (pure-ftpd outside CI).
  bool Start(EServer server, const std::vector<std::string>& faults = {}) {
    return Start(m_ftp, server, faults);
  }
  static bool Start(CTransferFixture& ftp, EServer server,
                    const std::vector<std::string>& faults = {}) {
    std::string why;
    if (ftp.Start(server, why, faults))
      return true;
    if (server == EServer::kPureFtpd && !nsFTP::testing::OnCi())
      return false;
    ADD_FAILURE() << "the FTP server did not start: " << why;
    return false;
  }
  OSSFileInfo Record(const std::string& remote, const std::string& local,
                     const std::string& editTime = "", const std::string& readOnly = "") const {
    return Record(m_ftp, remote, local, editTime, readOnly);
  }
  static OSSFileInfo Record(const CTransferFixture& ftp, const std::string& remote,
                            const std::string& local, const std::string& editTime = "",
                            const std::string& readOnly = "") {
    OSSFileInfo record;
    record.m_nTransferType = kTransferFtp;
    record.m_strServer = ServerText::AsSent(platform::text::Base64Text(Base64("127.0.0.1")));
    record.m_strUserId = ServerText::AsSent(platform::text::Base64Text(Base64(ftp.m_peer->user)));
    record.m_strPassword =
        ServerText::AsSent(platform::text::Base64Text(Base64(ftp.m_peer->password)));
    record.m_nServerPort = ftp.m_peer->port;
    record.m_strRemotePath = remote;
    record.m_strLocalPath = local;
    record.m_strEditTime = editTime;
    record.m_strMakeReadOnly = readOnly;
    record.m_bNeedDownload = 1;
    return record;
  }

  CTransferFixture m_ftp;
};

TEST_F(ProgressDlgFtpTest, AListOfThreeFromEachServer) {
  for (EServer server : {EServer::kPyftpdlib, EServer::kPureFtpd}) {
    SCOPED_TRACE(server == EServer::kPyftpdlib ? "pyftpdlib" : "pure-ftpd");
    CTransferFixture ftp;
    const std::string big = PatternBytes(300000, 3);
    ftp.Seed("项目/平面图.dwg", big);
    ftp.Seed("项目/empty.dwg", "");
    ftp.Seed("项目/note.txt", "a note");
    if (!Start(ftp, server))
      continue;
    stdfs::remove_all(Local());
    stdfs::create_directories(Local());
    write_test_file(L("平面图.dwg"), "old copy");
    ASSERT_TRUE(platform::fs::set_read_only(L("平面图.dwg"), true).ok());
    std::vector<OSSFileInfo> records = {
        Record(ftp, "/项目/平面图.dwg", L("平面图.dwg"), "2024-03-04T05:06:07"),
        Record(ftp, "/项目/empty.dwg", L("empty.dwg"), "2023-12-31T23:59:59"),
        // A day February never has: the copy keeps the time of its download.
        Record(ftp, "/项目/note.txt", L("sub/note.txt"), "2024-02-30T10:00:00", "1"),
    };
    platform::win::TimerWatch timers;
    CProgressDlg dlg;
    EXPECT_EQ(dlg.DownloadFiles(records), 1);
    EXPECT_TRUE(BoxTexts().empty());
    // The first file starts on timer 111, each later one on timer 1, all after 500 ms.
    for (platform::win::Uint id : {kFirstStepTimer, kNextStepTimer, kNextStepTimer}) {
      auto setting = timers.wait_for(id, std::chrono::milliseconds(0));
      ASSERT_TRUE(setting.has_value()) << id;
      EXPECT_EQ(setting->interval_ms, 500u);
    }
    EXPECT_FALSE(timers.wait_for(kNextStepTimer, std::chrono::milliseconds(0)).has_value());
    EXPECT_EQ(read_test_file(L("平面图.dwg")), big);
    EXPECT_TRUE(platform::fs::is_read_only(L("平面图.dwg")));
    EXPECT_EQ(platform::fs::last_write_time_text(L("平面图.dwg")).value(), "2024-03-04 05:06:07");
    EXPECT_TRUE(stdfs::exists(L("empty.dwg")));
    EXPECT_EQ(read_test_file(L("empty.dwg")), "");
    EXPECT_EQ(platform::fs::last_write_time_text(L("empty.dwg")).value(), "2023-12-31 23:59:59");
    EXPECT_EQ(read_test_file(L("sub/note.txt")), "a note");
    EXPECT_TRUE(platform::fs::is_read_only(L("sub/note.txt")));
    auto age = stdfs::file_time_type::clock::now() - stdfs::last_write_time(L("sub/note.txt"));
    EXPECT_LT(age, std::chrono::minutes(5));
    EXPECT_EQ(FolderNames(Local()), (std::vector<std::string>{"empty.dwg", "sub", "平面图.dwg"}));
    EXPECT_EQ(dlg.BarRanges(), (std::vector<int>{3000, 0, 0}));
    const std::vector<std::string>& texts = dlg.StatusTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "正在连接服务：127.0.0.1...");
    EXPECT_EQ(texts[1], "正在下载[平面图.dwg]...");
    // The first progress text comes after 51 blocks of at most 2048 bytes (the socket may hand
    // over a block short), its percentage from the bytes it counts.
    int kb = 0;
    int percent = 0;
    ASSERT_EQ(std::sscanf(texts[2].c_str(), "文件大小：%dKB  已完成：%d%%", &kb, &percent), 2)
        << texts[2];
    EXPECT_LE(kb, 51 * 2048 / 1024) << texts[2];
    EXPECT_GE(percent, static_cast<int>(kb * 1024LL * 100 / 300000)) << texts[2];
    EXPECT_LE(percent, static_cast<int>((kb * 1024LL + 1023) * 100 / 300000)) << texts[2];
    EXPECT_EQ(texts.back(), "正在下载[note.txt]...");
  }
}

TEST_F(ProgressDlgFtpTest, EachFailureShowsOnceAndEndsWith2) {
  m_ftp.Seed("there.dwg", "x");
  // SIZE of a sparse file larger than any free space here.
  m_ftp.Seed("huge.dwg", "");
  stdfs::resize_file(m_ftp.Root() / "huge.dwg", std::uintmax_t{8} << 40);
  ASSERT_TRUE(Start(EServer::kPyftpdlib));
  const std::string missingDrive = (platform::fs::drive_folder('q') / "项目" / "a.dwg").string();
  struct Case {
    const char* name;
    std::string remote;
    std::string local;
    bool badPassword;
    std::string text;
  };
  const Case cases[] = {
      {"a missing remote file", "/missing.dwg", L("a.dwg"), false, "服务器文件missing.dwg不存在！"},
      {"a refused logon, with the server's reply", "/there.dwg", L("a.dwg"), true,
       "登录文件服务器失败127.0.0.1，请检查服务器是否正常！\n" + m_ftp.m_peer->passwordRefusal},
      {"a missing drive", "/there.dwg", missingDrive, false,
       "本地文件:" + missingDrive + "所在磁盘不存在！"},
      {"no room for the file", "/huge.dwg", L("a.dwg"), false,
       "磁盘" + Local().string() + "空间不足，无法下载文件！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ScriptedUser user;
    user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    user.answer(c.text, ui::IDOK);
    ui::ScopedUser installed(&user);
    OSSFileInfo record = Record(c.remote, c.local);
    if (c.badPassword)
      record.m_strPassword = ServerText::AsSent(platform::text::Base64Text(Base64("wrong")));
    CProgressDlg dlg;
    EXPECT_EQ(dlg.DownloadFiles({record}), 2);
    EXPECT_EQ(user.message_lines().size(), 1u);
    EXPECT_TRUE(FolderNames(Local()).empty());
  }
}

// A SIZE reply that is no number is a size that cannot be read (679): the copy stays, and
// no empty file takes its place.
TEST_F(ProgressDlgFtpTest, ASizeThatIsNoNumberKeepsTheCopy) {
  m_ftp.Seed("a.dwg", "");
  ASSERT_TRUE(Start(EServer::kPyftpdlib, {"--size-reply", "213 -5"}));
  write_test_file(L("a.dwg"), "the user's copy");
  m_user.answer("服务器文件a.dwg不存在！", ui::IDOK);
  CProgressDlg dlg;
  EXPECT_EQ(dlg.DownloadFiles({Record("/a.dwg", L("a.dwg"))}), 2);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(read_test_file(L("a.dwg")), "the user's copy");
  EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"a.dwg"});
}

// Another host that finds the dialog's data port (active mode) connects before the server
// does, with a drawing of the served file's length: its bytes are refused, the user is
// told who connected, and the copy stays.
TEST_F(ProgressDlgFtpTest, ADataConnectionFromAThirdHostIsRefusedAndTheCopyStays) {
  const std::string forged = "a forged drawing of the same length";
  m_ftp.Seed("a.dwg", PatternBytes(forged.size(), 7));
  ASSERT_TRUE(
      Start(EServer::kPyftpdlib, {"--third-host", "127.0.0.2", "--third-host-sends", forged}));
  write_test_file(L("a.dwg"), "the user's copy");
  m_user.answer("拒绝了来自[127.0.0.2]的数据连接：只有文件服务器[127.0.0.1]可以连接，传输已停止！",
                ui::IDOK);
  CProgressDlg dlg;
  EXPECT_EQ(dlg.DownloadFiles({Record("/a.dwg", L("a.dwg"))}), 2);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(read_test_file(L("a.dwg")), "the user's copy");
  EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"a.dwg"});
}

TEST_F(ProgressDlgFtpTest, StopYesKeepsTheOldCopyAndStartsNoLaterFile) {
  const std::string big = PatternBytes(400000, 5);
  m_ftp.Seed("a.dwg", big);
  m_ftp.Seed("b.dwg", "later");
  // The server pauses after its first block, while Stop is clicked.
  ASSERT_TRUE(Start(EServer::kPyftpdlib, {"--stall-data", "1"}));
  for (int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer == ui::IDYES ? "yes" : "no");
    stdfs::remove_all(Local());
    stdfs::create_directories(Local());
    write_test_file(L("a.dwg"), "the user's copy");
    // The engine fetches the file into a hidden file beside the copy; the server's pause
    // after the first block keeps the file from ending meanwhile.
    const stdfs::path target = L("a.dwg");
    CStoppingUser person(answer, [target] { return PendingFileExists(target); });
    CProgressDlg dlg;
    const int result =
        dlg.DownloadFiles({Record("/a.dwg", L("a.dwg")), Record("/b.dwg", L("b.dwg"))});
    EXPECT_TRUE(person.m_stopper.Clicked());
    EXPECT_EQ(person.m_user.message_lines().size(), 1u);  // the question, and no second box
    if (answer == ui::IDYES) {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(read_test_file(L("a.dwg")), "the user's copy");
      EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"a.dwg"});
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(read_test_file(L("a.dwg")), big);
      EXPECT_EQ(read_test_file(L("b.dwg")), "later");
    }
  }
}

// The second dialog's download is the first's with the options its settings give: the
// data connection's mode (CFtpDownload goes passive or active as told) and a copy that
// stays writable.
TEST_F(ProgressDlgFtpTest, SecondDialogGoesPassiveOnlyWithTheSetting) {
  m_ftp.Seed("viewer.dwg", "view me");
  ASSERT_TRUE(Start(EServer::kPyftpdlib));
  write_test_file(L("viewer.dwg"), "old");
  for (std::uint8_t passive : {std::uint8_t{1}, std::uint8_t{0}}) {
    SCOPED_TRACE(passive ? "FTPPassive=1" : "FTPPassive=0");
    ASSERT_TRUE(platform::fs::set_read_only(L("viewer.dwg"), true).ok());
    TheApp().m_bFtpPassive = passive;
    CProgressHFDlg dlg;
    EXPECT_EQ(dlg.Options().bPassiveFtp, passive != 0);
    EXPECT_FALSE(dlg.Options().bObjectStorage);
    dlg.SetServer({.nTransferType = kTransferFtp,
                   .strServer = "127.0.0.1",
                   .strUser = m_ftp.m_peer->user,
                   .strPassword = m_ftp.m_peer->password,
                   .nPort = m_ftp.m_peer->port});
    EXPECT_EQ(dlg.DownloadFile("/viewer.dwg", L("viewer.dwg"), ""), 1);
    EXPECT_EQ(read_test_file(L("viewer.dwg")), "view me");
    // A read-only copy stays writable after the second dialog's download.
    EXPECT_FALSE(platform::fs::is_read_only(L("viewer.dwg")));
  }
  TheApp().m_bFtpPassive = 1;
}

// Saves the dialog's picture once half of a file of `size` bytes has come.
class CPictureDlg : public CProgressDlg {
 public:
  CPictureDlg(stdfs::path png, std::int64_t size) : m_png(std::move(png)), m_nSize(size) {}
  ui::Image m_picture;

 protected:
  void OnBlockWritten(std::int64_t done) override {
    CProgressDlg::OnBlockWritten(done);
    if (m_picture.empty() && done * 2 >= m_nSize) {
      m_picture = ui::render_window(hwnd());
      EXPECT_TRUE(m_picture.save_png(m_png).ok());
    }
  }

 private:
  stdfs::path m_png;
  std::int64_t m_nSize;
};

TEST_F(ProgressDlgFtpTest, PictureMidDownloadShowsTheHeaderAndTheBar) {
  constexpr std::int64_t kSize = 2 << 20;
  m_ftp.Seed("图纸/总平面布置图-A01.dwg", PatternBytes(kSize, 9));
  ASSERT_TRUE(Start(EServer::kPyftpdlib));
  const char* dir = std::getenv("ATELION_UI_PNG_DIR");
  const stdfs::path png = dir ? stdfs::path(dir) / "progress_dialog.png" : Local() / "dialog.png";
  CPictureDlg dlg(png, kSize);
  dlg.SetServer({.nTransferType = kTransferFtp,
                 .strServer = "127.0.0.1",
                 .strUser = m_ftp.m_peer->user,
                 .strPassword = m_ftp.m_peer->password,
                 .nPort = m_ftp.m_peer->port});
  EXPECT_EQ(dlg.DownloadFile("/图纸/总平面布置图-A01.dwg", L("总平面布置图-A01.dwg"), ""), 1);
  ASSERT_FALSE(dlg.m_picture.empty());
  const ui::Image& picture = dlg.m_picture;
  // The picture is the client area: the header's band on top, its white text on it.
  const int top = 0;
  const ui::Colour face = ui::visual_manager().colours().face;
  EXPECT_NE(picture.pixel(2, top + 2), face);
  bool white = false;
  for (int x = 10; x < 300 && !white; ++x)
    for (int y = top + 5; y < top + 35 && !white; ++y)
      white = ui::red_of(picture.pixel(x, y)) > 240 && ui::blue_of(picture.pixel(x, y)) > 240;
  EXPECT_TRUE(white);
  EXPECT_TRUE(stdfs::exists(png));
}

}  // namespace
