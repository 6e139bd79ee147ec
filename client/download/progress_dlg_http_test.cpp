/*
 * Runs the download dialog against a test HTTP server and checks what the user ends up with: the
 * result code, the boxes shown, the status texts and the files in the local folder. A typical test
 * serves a reply under a path, puts an old copy at the target, runs a dialog and compares. The
 * download call returns only when the modal dialog has ended, so whatever must happen during a
 * transfer, such as a click on Stop or an answer to a box, is arranged before the call. Two tests
 * need no server and check how local names and extensions are derived from addresses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/app/atelion_app.h"
#include "client/download/progress_dlg.h"
#include "client/download/progress_hf_dlg.h"
#include "client/download/testing/progress_fixture.h"
#include "client/download/testing/served_progress_fixture.h"
#include "client/sysutil/system_utils.h"
#include "client/transfer/oss_file_info.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/file_info.h"
#include "platform/fs/test_folder.h"
#include "platform/text/format.h"
#include "platform/win/windows.h"
#include "testpeers/platform/platform_server.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;

// The stall limit of these tests, and the whole-request limit of short requests with it.
constexpr std::chrono::milliseconds kTestStallLimitMs{1000};
// A body that keeps coming for about three times that: 16 pieces, 200 ms apart.
constexpr size_t kSlowBodyBytes = 512 * 1024;
constexpr int kSlowPieceBytes = 32 * 1024;
// With 512 KiB in 32 KiB pieces this gives 16 pieces and about 3.2 s in all, over the 1 s limit as
// a total, while each single gap is only a fifth of it and so no stall.
constexpr int kSlowPieceDelayMs = 200;
// A server that stops sending stops for far longer than any limit.
constexpr int kStallDelayMs = 30000;
using download::testing::Base64;
using download::testing::CHesitatingUser;
using download::testing::CShortTransferLimits;
using download::testing::CStoppingUser;
using download::testing::FolderNames;
using download::testing::Pattern;
using download::testing::PendingFileHasData;
using download::testing::ShowsConnecting;
using platform::fs::read_test_file;
using platform::fs::write_test_file;
using testpeers::test_platform::Fault;
using testpeers::test_platform::Reply;

using ProgressDlgHttpTest = download::testing::CServedProgressTest;

// The default options include bReprotectReadOnly, so the old copy's read-only flag must not
// prevent the replacement and must be back on the new file afterwards.
TEST_F(ProgressDlgHttpTest, DownloadsOverAReadOnlyCopyWithTheServerTime) {
  const std::string body = Pattern(1048576);
  Serve("/files/plan.dwg", body);
  write_test_file(L("plan.dwg"), "old copy");
  ASSERT_TRUE(platform::fs::set_read_only(L("plan.dwg"), true).ok());
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  // The time is applied because it is not empty; DownloadHttpFile sets it on the target after the
  // whole body has arrived.
  EXPECT_EQ(
      dlg.DownloadFile(m_server->url("/files/plan.dwg"), L("plan.dwg"), "2024-05-06 07:08:09"), 1);
  EXPECT_EQ(read_test_file(L("plan.dwg")), body);
  EXPECT_TRUE(platform::fs::is_read_only(L("plan.dwg")));
  EXPECT_EQ(platform::fs::last_write_time_text(L("plan.dwg")).value(), "2024-05-06 07:08:09");
  // A single name in the folder also shows that the hidden file used during the transfer has taken
  // the target's name and left nothing beside it.
  EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"plan.dwg"});
  // The range counts units of kBarUnitBytes: 1048576 / 100 = 10485, the remainder dropped.
  EXPECT_EQ(dlg.BarRanges(), std::vector<int>{10485});
  // A 1 MiB file changes its text every 20 blocks: 51 times after the connecting text.
  const std::vector<std::string>& texts = dlg.StatusTexts();
  ASSERT_EQ(texts.size(), 52u);
  EXPECT_EQ(texts[0], "正在连接服务：...");
  // Twenty blocks of 1 KiB are 20 KB, and 20 * 100 / 1024 = 1.95 is cut to 1%.
  EXPECT_EQ(texts[1], "文件大小：20KB  已完成：1%");
  // The 51st change comes at block 1020, and 1020 * 100 / 1024 = 99.6 is cut to 99%. The last four
  // blocks do not fill another step, so no text ever says 100%.
  EXPECT_EQ(texts[51], "文件大小：1020KB  已完成：99%");
  auto requests = m_server->requests();
  ASSERT_TRUE(requests.ok());
  ASSERT_FALSE(requests.value().empty());
  // The agent is the application's name because DownloadHttpFile constructs its transport with it.
  EXPECT_EQ(requests.value().back().header("User-Agent"), TheApp().m_strAppName);
  EXPECT_TRUE(BoxTexts().empty());
}

// The dialog, reading its status line as each later file's timer comes: what a person
// sees between two files.
class CLineReadingDlg : public CProgressDlg {
 public:
  // Holds one entry per later file, so a list of two files leaves exactly one.
  std::vector<std::string> m_linesBetweenFiles;

 protected:
  // The line must be read before the base class handles the timer, since that starts the next
  // file, whose own texts then replace it. The first file comes with kFirstStepTimer and is not
  // recorded, as no file has ended by then.
  void on_timer(platform::win::Uint id) override {
    if (id == kNextStepTimer)
      m_linesBetweenFiles.push_back(item_text(IDC_PROGRESS_STATUS));
    CProgressDlg::on_timer(id);
  }
};

// Steps that come faster than the line is written are all taken, and the line shows the
// file's last one once it has arrived.
TEST_F(ProgressDlgHttpTest, TheStatusLineEndsAFileOnItsLastStepHoweverFastTheStepsCame) {
  // Two records are the fewest that give a moment between files, and both are 1 MiB so that each
  // has 51 steps to push through the line's 100 ms interval.
  std::vector<OSSFileInfo> records(2);
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string name = "/files/part" + std::to_string(i) + ".dwg";
    Serve(name, Pattern(1048576));
    records[i].m_nTransferType = kTransferHttp;
    // DownloadFiles takes only records with this flag set.
    records[i].m_bNeedDownload = 1;
    records[i].m_strRemotePath = m_server->url(name);
    records[i].m_strLocalPath = L("part" + std::to_string(i) + ".dwg");
  }
  CLineReadingDlg dlg;
  EXPECT_EQ(dlg.DownloadFiles(records), 1);
  // The last step may fall inside the interval and be held back as pending; it must still reach
  // the line before the next file starts.
  EXPECT_EQ(dlg.m_linesBetweenFiles, std::vector<std::string>{"文件大小：1020KB  已完成：99%"});
  // Each file adds 52 texts, as in the single-file test. The interval holds back only writes to
  // the window, never entries in this list.
  EXPECT_EQ(dlg.StatusTexts().size(), 2 * 52u);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ProgressDlgHttpTest, TheDialogIsCentredOnTheDesktop) {
  Serve("/files/a.pdf", "pdf");
  platform::win::Rect shown;
  // The rectangle is taken while the dialog is up, because its window is gone once DownloadFile
  // returns.
  m_user.on_dialog(IDD_PROGRESS, [&](const platform::ui::DialogShown& dialog) {
    shown = platform::win::get_window_rect(dialog.hwnd);
  });
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  EXPECT_EQ(dlg.DownloadFile(m_server->url("/files/a.pdf"), L("a.pdf"), ""), 1);
  const platform::win::Rect screen = platform::win::screen_rect();
  // Without a real size the position checks below would prove nothing, for instance if the
  // callback had never run.
  ASSERT_GT(shown.width(), 0);
  ASSERT_GT(shown.height(), 0);
  // Half of the free width lies to the left: on a screen 1920 wide, a dialog 400 wide starts at
  // 760. Both sides use whole numbers, so an odd remainder rounds down.
  EXPECT_EQ(shown.left - screen.left, (screen.width() - shown.width()) / 2);
  EXPECT_EQ(shown.top - screen.top, (screen.height() - shown.height()) / 2);
}

// Four bytes fit in one block, which is short of the smallest step of ten, so only the connecting
// text appears; the bar's range is 4 / 100 = 0, and a zero range must not upset the download.
TEST_F(ProgressDlgHttpTest, SmallFilesUpdateEveryTenBlocksAndHaveABarOfZero) {
  Serve("/small.dwg", "tiny");
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  EXPECT_EQ(dlg.DownloadFile(m_server->url("/small.dwg"), L("small.dwg"), ""), 1);
  EXPECT_EQ(read_test_file(L("small.dwg")), "tiny");
  EXPECT_EQ(dlg.BarRanges(), std::vector<int>{0});
  EXPECT_EQ(dlg.StatusTexts().size(), 1u);
}

// A descriptor whose transfer type no transport of the dialog takes (one that did not
// read, an unknown number, object storage for the second dialog, which has none) moves
// nothing: the dialog ends at once and says why, and the copy stays as it was. A person
// who waited would press Stop once the dialog said it connects; it never says so.
TEST_F(ProgressDlgHttpTest, ATransferTypeNoTransportTakesEndsTheDialogAtOnce) {
  struct Case {
    const char* name;
    int type;
    // Selects CProgressHFDlg, whose options leave bObjectStorage off; the same type is carried by
    // the first dialog with its default options.
    bool second_dialog;
  };
  const Case cases[] = {
      {"no descriptor read", 0, false},
      {"an unknown type", 9, false},
      {"object storage in the second dialog", kTransferObjectStorage, true},
  };
  Serve("/files/plan.dwg", "the server's copy");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second case on, the copy is still read-only from the case before, and it has to be
    // writable again before its text can be rewritten.
    if (stdfs::exists(L("plan.dwg")))
      ASSERT_TRUE(platform::fs::set_read_only(L("plan.dwg"), false).ok());
    write_test_file(L("plan.dwg"), "the user's copy");
    // A started download would clear this flag first, so finding it still set at the end shows
    // that the type was refused before the file was touched.
    ASSERT_TRUE(platform::fs::set_read_only(L("plan.dwg"), true).ok());
    // This person clicks Stop as soon as the connecting text shows, which makes Clicked() the
    // proof below that the text never appeared.
    CStoppingUser person(ui::IDYES, [] { return ShowsConnecting(); });
    const std::string reason = platform::text::format(kUnknownTransferFormat, c.type);
    person.m_user.answer(reason, ui::IDOK);
    FileServerInfo server = HttpAddressServer();
    server.nTransferType = c.type;
    const std::string remote = m_server->url("/files/plan.dwg");
    int result = 0;
    if (c.second_dialog) {
      CProgressHFDlg dlg;
      dlg.SetServer(server);
      result = dlg.DownloadFile(remote, L("plan.dwg"), "");
    } else {
      CProgressDlg dlg;
      dlg.SetServer(server);
      result = dlg.DownloadFile(remote, L("plan.dwg"), "");
    }
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(person.m_stopper.Clicked());
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(person.m_user.message_lines().size(), 1u);
    EXPECT_NE(person.m_user.message_lines()[0].find(reason), std::string::npos);
    EXPECT_EQ(read_test_file(L("plan.dwg")), "the user's copy");
    EXPECT_TRUE(platform::fs::is_read_only(L("plan.dwg")));
    EXPECT_FALSE(Requested("/files/plan.dwg"));
  }
}

TEST(UrlLocalNameTest, NamesFromAddresses) {
  struct Case {
    const char* url;
    std::optional<std::string> name;
  };
  // The part after the last "/" is taken first, then the part after its last "=", and only then
  // are escapes decoded. So "f=a/../../etc/x.dwg" is already down to "x.dwg", while
  // "..%u002F..%u002Fx.dwg" decodes to "../../x.dwg" and is refused: the check for separators has
  // to follow the decoding. An address ending in "/" gives an empty name, which is not the same as
  // nullopt and makes no temporary file.
  const Case cases[] = {
      {"http://h/a/b.dwg", "b.dwg"},
      {"http://h/get?id=3&name=x.dwg", "x.dwg"},
      {"http://h/get?file=%u5E73%u9762.dwg", "平面.dwg"},
      {"http://h/get?x", std::nullopt},
      {"http://h/get?a&b", std::nullopt},
      {"http://h/get?f=a/../../etc/x.dwg", "x.dwg"},
      {"http://h/get?f=..%u002F..%u002Fx.dwg", std::nullopt},
      {"http://h/get?f=..", std::nullopt},
      {"http://h/get?f=.", std::nullopt},
      {"http://h/get?f=a\\b.dwg", std::nullopt},
      {"http://h/get?f=a%u005Cb.dwg", std::nullopt},
      {"http://h/get?f=%u002E%u002E", std::nullopt},
      {"http://h/dir/", ""},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlLocalName(c.url), c.name);
  }
}

TEST(RemoteExtensionTest, TheTextFromTheLastDotWithoutSeparators) {
  EXPECT_EQ(RemoteExtension("/项目/a.b/plan.dwg"), ".dwg");
  // The last dot stands inside the host, giving ".1:8080/get"; the slash in it shows that this is
  // no extension.
  EXPECT_EQ(RemoteExtension("http://127.0.0.1:8080/get"), "");
  EXPECT_EQ(RemoteExtension("/a.b\\c"), "");
  EXPECT_EQ(RemoteExtension("/readme"), "");
}

TEST_F(ProgressDlgHttpTest, DownloadUrlStoresInTheTemporaryFolder) {
  Serve("/get", "update bytes");
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  std::string local;
  // The file is served as "/get": the query only supplies the local name, whose two escapes decode
  // to the two characters expected below.
  EXPECT_EQ(dlg.DownloadUrl(m_server->url("/get?file=%u5E73%u9762.exe"), local), 1);
  EXPECT_EQ(local, TempProductFolder() + "平面.exe");
  EXPECT_EQ(read_test_file(local), "update bytes");

  // A name that would lead out of the folder becomes a temporary file in it.
  CProgressDlg second;
  second.SetServer(HttpAddressServer());
  EXPECT_EQ(second.DownloadUrl(m_server->url("/get?f=..%u002F..%u002Fx.exe"), local), 1);
  // parent_path() drops the closing slash that TempProductFolder() carries, so it is put back for
  // the comparison.
  EXPECT_EQ(stdfs::path(local).parent_path().string() + "/", TempProductFolder());
  // rfind with position 0 matches only at the very start, so this asks whether the name begins
  // with the first three letters of kTempFilePrefix.
  EXPECT_EQ(stdfs::path(local).filename().string().rfind("FIL", 0), 0u);
  EXPECT_EQ(read_test_file(local), "update bytes");
}

TEST_F(ProgressDlgHttpTest, EachFailureShowsOnceAndKeepsTheUsersCopy) {
  struct Case {
    const char* name;
    Reply reply;
    bool second;       // the second dialog
    std::string text;  // %s: the address
  };
  Reply noLength;
  noLength.body = "some bytes";
  noLength.fault = Fault::kNoLength;
  Reply missing;
  missing.status = 404;
  missing.body = "<html>not found</html>";
  // 50000 bytes are announced and 20000 sent; the connection's end must not pass for the file's
  // end.
  Reply shortBody;
  shortBody.body = Pattern(50000);
  shortBody.fault = Fault::kShortBody;
  shortBody.short_bytes = 20000;
  // The status is a success, so only the text gives the failure away. The box names its first
  // eight characters, which here are exactly "ab=ERROR".
  Reply errorPage;
  errorPage.body = "ab=ERROR: the store refused";
  // This page is recognised as an error too, but it lacks the mark that DownloadHttpFile looks for
  // when it picks a name, so the brackets in the box stay empty.
  Reply sharePoint;
  sharePoint.body = "<SharePointError>boom</SharePointError>";
  Reply impossible;
  impossible.body = Pattern(50000);
  impossible.announced_length = 1'000'000'000'000'000;
  // A chunked body says nothing of the Content-Length beside it: it may run past it.
  Reply overrun;
  // The body is written out in chunked form by hand: 1000 is hexadecimal for the 4096 bytes that
  // follow, far beyond the stated length of 100, and the chunk of size 0 closes it.
  overrun.headers = {{"Content-Length", "100"}, {"Transfer-Encoding", "chunked"}};
  overrun.body = "1000\r\n" + Pattern(4096) + "\r\n0\r\n\r\n";
  // A part of the file, though the request asked for no range: half a drawing is no file.
  Reply partial;
  // The 20000 bytes are complete as a reply, so a check of the length alone would accept them; the
  // status has to be looked at as well.
  partial.status = 206;
  partial.headers = {{"Content-Range", "bytes 0-19999/50000"}};
  partial.body = Pattern(20000);
  const std::string noRoom = "磁盘" + Local().string() + "空间不足，无法下载文件！";
  const std::string k668 =
      "获取文件[%s]"
      "失败！\r\r解决办法：\r1）请检查是否将当前站点加入信任站点；\r2）请检查文件是否存在!";
  const Case cases[] = {
      {"no length", noLength, false, k668},
      {"404", missing, false, k668},
      {"short body", shortBody, false, k668},
      {"an =ERROR page", errorPage, false, "找不到文件[ab=ERROR]！"},
      {"a SharePointError page", sharePoint, false, "找不到文件[]！"},
      {"a length no disk holds, before a byte is written", impossible, false, noRoom},
      {"a body past its length", overrun, false, k668},
      {"a 206 part of the file", partial, false, k668},
      {"no length, second dialog", noLength, true, "打开的文件是一个空文件.\n\n%s"},
      {"404, second dialog", missing, true, "打开的文件是一个空文件.\n\n%s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Serve("/bad.dwg", c.reply);
    write_test_file(L("bad.dwg"), "old copy");
    const std::string url = m_server->url("/bad.dwg");
    std::string text = c.text;
    // Only the texts that name the address hold the placeholder; the others are compared as they
    // stand.
    if (size_t at = text.find("%s"); at != std::string::npos)
      text.replace(at, 2, url);
    // A new scripted user for each case keeps the count of boxes at one per case and makes a
    // second or different box a test failure.
    ui::ScriptedUser user;
    user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    user.answer(text, ui::IDOK);
    ui::ScopedUser installed(&user);
    int result = 0;
    if (c.second) {
      CProgressHFDlg dlg;
      dlg.SetServer(HttpAddressServer());
      result = dlg.DownloadFile(url, L("bad.dwg"), "");
    } else {
      CProgressDlg dlg;
      dlg.SetServer(HttpAddressServer());
      result = dlg.DownloadFile(url, L("bad.dwg"), "");
    }
    EXPECT_EQ(result, 2);
    EXPECT_EQ(user.message_lines().size(), 1u);
    EXPECT_EQ(read_test_file(L("bad.dwg")), "old copy");
    // The failed transfers must also leave no hidden file behind, whether or not they had begun to
    // write.
    EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"bad.dwg"});
  }
}

TEST_F(ProgressDlgHttpTest, ACopyHeldOpenWithoutWriteSharingIsNotReplaced) {
  Serve("/held.dwg", "new bytes");
  write_test_file(L("held.dwg"), "open in CAD");
  // The handle allows other readers but no writers, and it stays open until the test ends, so it
  // covers the whole download and the checks after it.
  auto held = platform::fs::open_file(L("held.dwg"), platform::fs::GENERIC_READ,
                                      platform::fs::FILE_SHARE_READ,
                                      platform::fs::Disposition::kOpenExisting);
  ASSERT_TRUE(held.ok());
  m_user.answer("创建文件[" + L("held.dwg") + "]失败!", ui::IDOK);
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  EXPECT_EQ(dlg.DownloadFile(m_server->url("/held.dwg"), L("held.dwg"), ""), 2);
  EXPECT_EQ(read_test_file(L("held.dwg")), "open in CAD");
  EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"held.dwg"});
}

TEST_F(ProgressDlgHttpTest, AnAddressEndingInASlashCannotBeCreated) {
  // The address has to be served although nothing is stored: DownloadHttpFile opens it before it
  // looks at the target, and a failed opening would show the other box.
  Serve("/dir/", "a folder listing");
  m_user.answer("创建文件[" + TempProductFolder() + "]失败!", ui::IDOK);
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  std::string local;
  EXPECT_EQ(dlg.DownloadUrl(m_server->url("/dir/"), local), 2);
  EXPECT_EQ(local, TempProductFolder());
  EXPECT_EQ(BoxTexts().size(), 1u);

  // Nor can a name no Windows file could have: it would reach a program as two arguments.
  Serve("/get", "a drawing");
  // This is the name after decoding, where %u0022 is a quote and %u0020 a space. UrlLocalName lets
  // it through; LocalName::IsValid refuses it before a file is made.
  const std::string quoted = TempProductFolder() + "a\" \"--script\" \"x.scr\" \".dwg";
  m_user.answer("创建文件[" + quoted + "]失败!", ui::IDOK);
  CProgressDlg second;
  second.SetServer(HttpAddressServer());
  EXPECT_EQ(
      second.DownloadUrl(m_server->url("/get?f=a%u0022%u0020%u0022--script%u0022%u0020%u0022x.scr"
                                       "%u0022%u0020%u0022.dwg"),
                         local),
      2);
  // The caller gets the path even when the download fails, since it is filled in before the
  // transfer starts.
  EXPECT_EQ(local, quoted);
  EXPECT_FALSE(stdfs::exists(quoted));
  // Both dialogs of this test report to the same user, so the count includes the first box.
  EXPECT_EQ(BoxTexts().size(), 2u);
}

TEST_F(ProgressDlgHttpTest, EscapeAsksAsStopDoes) {
  Reply slow;
  // 64 pieces 20 ms apart take over a second, which leaves time for the key to arrive while data
  // is still coming.
  slow.body = Pattern(1024 * 1024);
  slow.chunk_bytes = 16 * 1024;
  slow.chunk_delay_ms = 20;
  Serve("/slow.dwg", slow);
  write_test_file(L("slow.dwg"), "the user's copy");
  const std::string target = L("slow.dwg");
  // The last argument makes this person send IDCANCEL, the command Escape gives a dialog, in place
  // of a click on Stop.
  CStoppingUser person(
      ui::IDYES, [target] { return PendingFileHasData(target); }, ui::IDCANCEL);
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  EXPECT_EQ(dlg.DownloadFile(m_server->url("/slow.dwg"), L("slow.dwg"), ""), 2);
  EXPECT_TRUE(person.m_stopper.Clicked());
  EXPECT_EQ(person.m_user.message_lines().size(), 1u);
  EXPECT_EQ(read_test_file(L("slow.dwg")), "the user's copy");
  EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"slow.dwg"});
}

TEST_F(ProgressDlgHttpTest, StopYesKeepsTheOldCopyAndStartsNoLaterFile) {
  for (int answer : {ui::IDYES, ui::IDNO}) {
    SCOPED_TRACE(answer == ui::IDYES ? "yes" : "no");
    Reply slow;
    // More than the hidden file gathers before its first write, so data shows there
    // while the rest is still coming.
    slow.body = Pattern(1024 * 1024);
    slow.chunk_bytes = 16 * 1024;
    slow.chunk_delay_ms = 20;
    Serve("/slow.dwg", slow);
    Serve("/later.dwg", "later");
    // Requested() below must see only what this pass asked for, so earlier entries are removed.
    ASSERT_TRUE(m_server->clear_requests().ok());
    stdfs::remove_all(Local());
    stdfs::create_directories(Local());
    write_test_file(L("slow.dwg"), "the user's copy");
    const std::string target = L("slow.dwg");
    // The click waits until the hidden file holds data, so the stop falls in the middle of the
    // transfer and there is something to discard.
    CStoppingUser person(answer, [target] { return PendingFileHasData(target); });
    std::vector<OSSFileInfo> records(2);
    records[0].m_strRemotePath = m_server->url("/slow.dwg");
    records[0].m_strLocalPath = L("slow.dwg");
    records[1].m_strRemotePath = m_server->url("/later.dwg");
    records[1].m_strLocalPath = L("later.dwg");
    for (OSSFileInfo& record : records) {
      record.m_nTransferType = kTransferHttp;
      record.m_bNeedDownload = 1;
    }
    CProgressDlg dlg;
    const int result = dlg.DownloadFiles(records);
    EXPECT_TRUE(person.m_stopper.Clicked());
    EXPECT_EQ(person.m_user.message_lines().size(), 1u);  // the question only
    if (answer == ui::IDYES) {
      EXPECT_EQ(result, 2);
      EXPECT_EQ(read_test_file(L("slow.dwg")), "the user's copy");
      EXPECT_EQ(FolderNames(Local()), std::vector<std::string>{"slow.dwg"});
      EXPECT_FALSE(Requested("/later.dwg"));
    } else {
      // After a No the same transfer goes on to its end and the list continues, so both files must
      // be there in full.
      EXPECT_EQ(result, 1);
      EXPECT_EQ(read_test_file(L("slow.dwg")), slow.body);
      EXPECT_EQ(read_test_file(L("later.dwg")), "later");
    }
  }
}

// A download ends at a stall or a stop, never for its total time: with the stall limit and
// the short requests' limit at a second, a body that keeps coming for three seconds, whose
// stop question also stays open for two, ends whole; one that stops coming fails with 668
// and keeps the old copy.
TEST_F(ProgressDlgHttpTest, ALongDownloadEndsWholeAndOnlyAStallEndsItEarly) {
  CShortTransferLimits limits(kTestStallLimitMs);
  Reply slow;
  slow.body = Pattern(kSlowBodyBytes);
  slow.chunk_bytes = kSlowPieceBytes;
  slow.chunk_delay_ms = kSlowPieceDelayMs;
  Serve("/long.dwg", slow);
  write_test_file(L("long.dwg"), "the user's copy");
  const std::string target = L("long.dwg");
  {
    // The question stays open for twice the stall limit. If that time counted as silence from the
    // server, the download would fail here. The inner block ends this person before the second
    // half, whose box is answered by m_user.
    CHesitatingUser person([target] { return PendingFileHasData(target); }, 2 * kTestStallLimitMs);
    CProgressDlg dlg;
    dlg.SetServer(HttpAddressServer());
    EXPECT_EQ(dlg.DownloadFile(m_server->url("/long.dwg"), target, ""), 1);
    EXPECT_TRUE(person.m_stopper.Clicked());
    EXPECT_GE(person.QuestionOpen(), 2 * kTestStallLimitMs);
    EXPECT_EQ(person.m_user.message_lines().size(), 1u);  // the question only
  }
  // The plain comparison keeps a failure from printing two strings of 512 KiB each.
  EXPECT_TRUE(read_test_file(target) == slow.body);

  // After the first 16 KiB nothing follows for 30 s, so the 1 s limit ends the transfer long
  // before the server would go on.
  Reply stalled;
  stalled.body = Pattern(64 * 1024);
  stalled.chunk_bytes = 16 * 1024;
  stalled.chunk_delay_ms = kStallDelayMs;
  Serve("/stalled.dwg", stalled);
  write_test_file(L("stalled.dwg"), "the user's copy");
  const std::string url = m_server->url("/stalled.dwg");
  m_user.answer("获取文件[" + url +
                    "]失败！\r\r解决办法：\r1）请检查是否将当前站点加入信任站点；\r2）"
                    "请检查文件是否存在!",
                ui::IDOK);
  CProgressDlg dlg;
  dlg.SetServer(HttpAddressServer());
  EXPECT_EQ(dlg.DownloadFile(url, L("stalled.dwg"), ""), 2);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(read_test_file(L("stalled.dwg")), "the user's copy");
  // The first name is the file completed in the first half; beyond it only the old copy may
  // remain.
  EXPECT_EQ(FolderNames(Local()), (std::vector<std::string>{"long.dwg", "stalled.dwg"}));
}

}  // namespace
