// The control's download dialog against the test platform over loopback: names, replies
// that go wrong, the progress it shows, a stop in the middle, and what stays on disk.
#include "control/download/progress_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "control/module/vistrel_app.h"
#include "platform/fs/test_folder.h"
#include "platform/net/session.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/ui/windows/render.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "testkit/file_bytes.h"
#include "testpeers/platform/platform_server.h"

namespace control {
namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
using testpeers::test_platform::Fault;
using testpeers::test_platform::PlatformServer;
using testpeers::test_platform::Reply;

constexpr const char* kCaption = CVistrelApp::kAppName;
// Upper bound on the stopper thread's polling in the stop test. If no transfer gets under way in
// that time, the thread ends without a click and the test fails on its expectations instead of
// hanging.
constexpr auto kStopWaitMs = std::chrono::milliseconds(60000);
// The stall limit of the long-download test, and the whole-request limit of short
// requests with it.
constexpr std::chrono::milliseconds kTestStallLimitMs{1000};

// The Internet layer's stall limit and short-request limit, both `limit` while it lives.
class CShortTransferLimits {
 public:
  // Saves the process-wide defaults before changing them, so every option other than the two
  // limits keeps its value in the copy that is installed.
  explicit CShortTransferLimits(std::chrono::milliseconds limit)
      : m_saved(platform::net::default_session_options()) {
    platform::net::SessionOptions options = m_saved;
    options.receive_timeout = limit;
    options.request_timeout = limit;
    platform::net::set_default_session_options(options);
  }
  // Puts the saved defaults back, also when a fatal assertion leaves the test early; otherwise
  // later tests would run with the short limits.
  ~CShortTransferLimits() { platform::net::set_default_session_options(m_saved); }
  // A copy would write the saved options back a second time, perhaps over newer ones, so copying
  // is ruled out.
  CShortTransferLimits(const CShortTransferLimits&) = delete;
  CShortTransferLimits& operator=(const CShortTransferLimits&) = delete;

 private:
  platform::net::SessionOptions m_saved;
};

// A folder that can't be opened gives an empty list, because the iterator reports through `ec` and
// starts at its end.
std::vector<std::string> FolderNames(const stdfs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : stdfs::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  // Directory order is unspecified. Sorting lets callers compare by position, and puts "X.tmp"
  // before "X.tmp.dwg".
  std::sort(names.begin(), names.end());
  return names;
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // Multiplying by 7 runs through all 256 byte values before repeating, and the i / 1024 term
  // shifts each KiB by one. Byte 0 is 0, while byte 1024 is (7168 + 1) & 0xFF = 1, so a KiB lost,
  // doubled or swapped with its neighbour shows up in a comparison.
  for (size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 7 + i / 1024) & 0xFF);
  return bytes;
}

// The whole text of the fetch-failed box for one address. The address stands in it exactly as the
// dialog was given it, query included.
std::string FetchFailed(const std::string& url) {
  return "获取文件[" + url +
         "]失败！\r\r解决办法：\r1）请检查是否将当前站点加入信任站点；\r2）请检查文件是否存在!";
}

// The dialog as the extension runs it, recording the transfer line and bar range it showed.
class CRecordingDlg : public CProgressDlg {
 public:
  std::string m_strLastLine;
  // Stays -1 if the download never ran or the dialog had no bar, which no expected range matches.
  int m_nRangeUpper = -1;

 protected:
  // Runs the real download first, then reads the controls, so the recorded values are the last
  // ones the transfer left on screen. The dialog's behaviour is otherwise unchanged.
  void DownloadHttpFile() override {
    CProgressDlg::DownloadHttpFile();
    m_strLastLine = item_text(IDC_PROGRESS_TRANSFER);
    if (auto* bar = item_as<ui::ProgressBar>(IDC_PROGRESS_BAR))
      m_nRangeUpper = bar->upper();
  }
};

// Each test gets its own desktop folder, scripted user and loopback server. A test sets a reply
// with Serve, runs the dialog modally with Run, then checks the result code, the boxes in the
// user's transcript and the names and bytes left in Folder().
class ControlProgressDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgressResources();
    stdfs::create_directories(Folder());
    auto server = PlatformServer::start();
    // A fatal failure in SetUp keeps the test body from running, so tests may dereference m_server
    // without checking it.
    ASSERT_TRUE(server.ok()) << server.error().message;
    m_server.emplace(std::move(server).value());
  }
  // The name holds a space, so every path the dialog builds here has one too.
  stdfs::path Folder() const { return m_desktop.folder() / "temp folder"; }
  void Serve(const std::string& path, const Reply& reply) {
    // ASSERT inside a helper returns only from the helper. The test is marked failed but carries
    // on.
    ASSERT_TRUE(m_server->set_reply("GET", path, reply).ok());
  }
  // Runs the dialog on `url` into the folder (given with or without its separator).
  int Run(CRecordingDlg& dialog, const std::string& url, bool with_separator = false) {
    dialog.m_nMode = 0;
    dialog.m_strUrl = url;
    dialog.m_strFolder = Folder().string() + (with_separator ? "/" : "");
    return dialog.do_modal();
  }
  // Lists every message box since the fixture was made, as "caption|text". Nothing clears the
  // transcript, so a test that runs several dialogs must drop the earlier entries itself.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> lines;
    for (const auto& box : m_user.transcript())
      if (box.kind == "message")
        lines.push_back(box.caption + "|" + box.text);
    return lines;
  }

  // Members are destroyed in reverse order: the server first, then the installed user, then the
  // user it points to, and the desktop last. m_installed must therefore stay declared after
  // m_user.
  platform::win::testing::TestDesktop m_desktop;
  ui::ScriptedUser m_user;
  ui::ScopedUser m_installed{&m_user};
  std::optional<PlatformServer> m_server;
};

// Runs one table of replies through the same steps: empty the folder, serve the reply, run the
// dialog, then compare result, box and folder names. An expected empty folder proves that a failed
// download left no part file behind.
TEST_F(ControlProgressDlgTest, DownloadsAndNamesTheFileOrFailsWithItsBoxLeavingNothingHalfWritten) {
  const std::string drawing = Pattern(3000);
  struct Case {
    const char* name;
    const char* path;  // on the server; the address adds the query below
    const char* query;
    Reply reply;
    bool with_separator;
    int result;
    std::string box;                       // the error box's text, "" for none
    std::vector<std::string> files_after;  // the folder's names ("*" stands for HTTP<hex>)
  };
  Reply plain;
  plain.body = drawing;
  Reply missing;
  missing.status = 404;
  missing.body = "<html><body>Not Found</body></html>";
  Reply chunked;
  chunked.fault = Fault::kNoLength;
  chunked.headers = {{"Transfer-Encoding", "chunked"}};
  // One chunk of 5 bytes and the closing zero chunk: a well-formed body, so the missing length
  // alone is what makes this case fail.
  chunked.body = "5\r\nhello\r\n0\r\n\r\n";
  Reply short_body;
  short_body.body = drawing;
  short_body.fault = Fault::kShortBody;
  // Half of the 3,000 bytes arrive, so the connection delivers data before it falls short.
  short_body.short_bytes = 1500;
  Reply error_page;
  // The expected box quotes "42", the characters right after the =ERROR marker. The next case
  // expects "7x", so a code need not be a number.
  error_page.body = "=ERROR42 conversion refused";
  Reply later_error_page;
  later_error_page.body = "<p>code:=ERROR7x</p>";
  Reply share_point;
  // Without the =ERROR marker there is nothing to quote, and the expected box ends right after its
  // colon.
  share_point.body = "<html>SharePointError</html>";
  Reply impossible;
  impossible.body = drawing;
  // The body is still only 3,000 bytes. The refusal has to come from the announced length.
  impossible.announced_length = 1'000'000'000'000'000;
  // A chunked body says nothing of the Content-Length beside it: it may run past it.
  Reply overrun;
  overrun.headers = {{"Content-Length", "100"}, {"Transfer-Encoding", "chunked"}};
  // bb8 is 3,000 in hexadecimal, the size of the drawing, against the 100 bytes the Content-Length
  // header gives.
  overrun.body = "bb8\r\n" + drawing + "\r\n0\r\n\r\n";
  const Case cases[] = {
      {"a plain name in lower case", "/lib/Door.DWG", "", plain, false, ui::IDOK, "", {"door.dwg"}},
      {"a folder that ends in its separator gets no second one",
       "/lib/Door.DWG",
       "",
       plain,
       true,
       ui::IDOK,
       "",
       {"door.dwg"}},
      {"a script address goes to a temporary name",
       "/GetFile.aspx",
       "?id=3",
       plain,
       false,
       ui::IDOK,
       "",
       {"*.tmp", "*.tmp.dwg"}},
      {"404 with a body is no file", "/lib/gone.dwg", "", missing, false, ui::IDCANCEL, "668", {}},
      {"a chunked reply has no length",
       "/lib/chunked.dwg",
       "",
       chunked,
       false,
       ui::IDCANCEL,
       "668",
       {}},
      {"a body shorter than its length",
       "/lib/short.dwg",
       "",
       short_body,
       false,
       ui::IDCANCEL,
       "668",
       {}},
      {"a short body under a temporary name leaves neither name",
       "/x.jsp",
       "",
       short_body,
       false,
       ui::IDCANCEL,
       "668",
       {}},
      {"an error page names its code",
       "/lib/err.dwg",
       "",
       error_page,
       false,
       ui::IDCANCEL,
       "在线转换天正图纸失败，错误代码：42",
       {}},
      {"the code follows the marker anywhere in the first block",
       "/lib/err7.dwg",
       "",
       later_error_page,
       false,
       ui::IDCANCEL,
       "在线转换天正图纸失败，错误代码：7x",
       {}},
      {"a SharePoint error page has no code",
       "/lib/sp.dwg",
       "",
       share_point,
       false,
       ui::IDCANCEL,
       "在线转换天正图纸失败，错误代码：",
       {}},
      {"a length no disk holds is refused before a byte is written",
       "/lib/huge.dwg",
       "",
       impossible,
       false,
       ui::IDCANCEL,
       "磁盘" + Folder().string() + "空间不足，无法下载文件！",
       {}},
      {"a body past its length", "/lib/overrun.dwg", "", overrun, false, ui::IDCANCEL, "668", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts every case with an empty folder, so the names found afterwards come from this case
    // alone.
    stdfs::remove_all(Folder());
    stdfs::create_directories(Folder());
    Serve(c.path, c.reply);
    // The reply is registered under the path alone; the query is added only to the address the
    // dialog gets.
    const std::string url = m_server->url(c.path) + c.query;
    const size_t boxes_before = Boxes().size();
    CRecordingDlg dialog;
    EXPECT_EQ(Run(dialog, url, c.with_separator), c.result);
    std::vector<std::string> boxes = Boxes();
    // Keeps only this case's boxes, since the transcript still holds those of the earlier cases.
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(boxes_before));
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      // Fatal, because the next check reads boxes[0].
      ASSERT_EQ(boxes.size(), 1u);
      // "668" in the table is shorthand for the fetch-failed text. That text contains the address,
      // which is known only once the server has its port.
      EXPECT_EQ(boxes[0],
                std::string(kCaption) + "|" + (c.box == "668" ? FetchFailed(url) : c.box));
    }
    std::vector<std::string> names = FolderNames(Folder());
    // The loop below indexes files_after by position in names, so a difference in count must end
    // the test here.
    ASSERT_EQ(names.size(), c.files_after.size()) << ::testing::PrintToString(names);
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& expected = c.files_after[i];
      if (expected[0] == '*') {
        EXPECT_EQ(names[i].rfind("HTTP", 0), 0u) << names[i];
        // substr(1) drops the star: "*.tmp.dwg" asks for a name that starts with HTTP and ends in
        // ".tmp.dwg".
        EXPECT_TRUE(names[i].ends_with(expected.substr(1))) << names[i];
      } else {
        EXPECT_EQ(names[i], expected);
      }
    }
    if (c.result == ui::IDOK) {
      EXPECT_EQ(dialog.GetResultPath().rfind(Folder().string() + "/", 0), 0u);
      // Catches a doubled separator when the folder was given with its own.
      EXPECT_EQ(dialog.GetResultPath().find("//"), std::string::npos);
      EXPECT_EQ(testkit::ReadFileBytes(dialog.GetResultPath()), drawing);
      if (c.files_after.size() == 2) {  // the temporary name: empty ".tmp" beside it
        // Cutting the last 4 characters, ".dwg", from the result path gives the name of the file
        // beside it: "HTTP1A.tmp.dwg" becomes "HTTP1A.tmp".
        EXPECT_EQ(testkit::ReadFileBytes(
                      dialog.GetResultPath().substr(0, dialog.GetResultPath().size() - 4)),
                  "");
      }
    }
  }
}

// A download ends at a stall or a stop, never for its total time: with the stall limit and
// the short requests' limit at a second, a body that keeps coming for three seconds ends
// whole; one that stops coming fails with 668 and keeps the older file.
TEST_F(ControlProgressDlgTest, ALongDownloadEndsWholeAndOnlyAStallEndsItEarly) {
  // Must be in place before the first dialog runs, and holds for both cases.
  CShortTransferLimits limits(kTestStallLimitMs);
  const std::string drawing = Pattern(512 * 1024);
  struct Case {
    const char* name;
    int pause_ms;  // after each 32 KiB piece of the body
    int result;
  };
  // 512 KiB in 32 KiB pieces makes 16 pieces. At 200 ms each the body takes about 3.2 seconds,
  // past the one-second limit in total but with every gap well inside it. A 30-second pause
  // exceeds the limit after the first piece.
  const Case cases[] = {
      {"a body that keeps coming", 200, ui::IDOK},
      {"a body that stops coming", 30000, ui::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply;
    reply.body = drawing;
    reply.chunk_bytes = 32 * 1024;
    reply.chunk_delay_ms = c.pause_ms;
    Serve("/lib/long.dwg", reply);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog starts. The second case overwrites the drawing the first one left.
    std::ofstream(Folder() / "long.dwg", std::ios::binary) << "the older file";
    const std::string url = m_server->url("/lib/long.dwg");
    const size_t boxes_before = Boxes().size();
    CRecordingDlg dialog;
    EXPECT_EQ(Run(dialog, url), c.result);
    // Compared inside EXPECT_TRUE, so a mismatch does not print half a megabyte of bytes.
    EXPECT_TRUE(testkit::ReadFileBytes(Folder() / "long.dwg") ==
                (c.result == ui::IDOK ? drawing : "the older file"));
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"long.dwg"});
    std::vector<std::string> boxes = Boxes();
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<long>(boxes_before));
    if (c.result == ui::IDOK)
      EXPECT_TRUE(boxes.empty());
    else
      EXPECT_EQ(boxes, std::vector<std::string>{std::string(kCaption) + "|" + FetchFailed(url)});
  }
}

TEST_F(ControlProgressDlgTest, AnAddressOtherThanHttpFailsBeforeAnyRequest) {
  // Empties the server's record, so the check for no requests below speaks of this dialog alone.
  ASSERT_TRUE(m_server->clear_requests().ok());
  // Points at the live server's own port, so a request sent in spite of the scheme could reach it
  // and be recorded.
  const std::string url = "ftp://127.0.0.1:" + std::to_string(m_server->port()) + "/Door.dwg";
  CRecordingDlg dialog;
  EXPECT_EQ(Run(dialog, url), ui::IDCANCEL);
  EXPECT_EQ(Boxes(), std::vector<std::string>{std::string(kCaption) + "|" + FetchFailed(url)});
  auto requests = m_server->requests();
  ASSERT_TRUE(requests.ok());
  EXPECT_TRUE(requests.value().empty());
  EXPECT_TRUE(FolderNames(Folder()).empty());
}

TEST_F(ControlProgressDlgTest, TenThousandBytesShowNineKilobytesOnAHundredStepBar) {
  Reply reply;
  reply.body = Pattern(10000);
  Serve("/lib/ten.dwg", reply);
  CRecordingDlg dialog;
  EXPECT_EQ(Run(dialog, m_server->url("/lib/ten.dwg")), ui::IDOK);
  EXPECT_EQ(dialog.m_nRangeUpper, 100);
  // Ten blocks: the line was last written after the tenth, with the whole file done.
  EXPECT_EQ(dialog.m_strLastLine.rfind("文件大小:9KB  已完成:100%  传输速度: ", 0), 0u)
      << dialog.m_strLastLine;
  EXPECT_EQ(testkit::ReadFileBytes(Folder() / "ten.dwg"), reply.body);
  // Under 1,024 bytes the size is given in bytes.
  Reply tiny;
  tiny.body = Pattern(1000);
  Serve("/lib/tiny.dwg", tiny);
  CRecordingDlg small;
  EXPECT_EQ(Run(small, m_server->url("/lib/tiny.dwg")), ui::IDOK);
  // The range follows the size of the file: 10 for these 1,000 bytes, 100 for the 10,000 above.
  EXPECT_EQ(small.m_nRangeUpper, 10);
  EXPECT_EQ(testkit::ReadFileBytes(Folder() / "tiny.dwg"), tiny.body);
}

// A stop confirmed in the middle: IDCANCEL, no part file, and the older file of the same
// name is kept as it was.
TEST_F(ControlProgressDlgTest, AStopInTheMiddleKeepsTheOlderFileAndLeavesNoPart) {
  std::ofstream(Folder() / "big.dwg", std::ios::binary) << "the older copy";
  Reply slow;
  slow.body = Pattern(400 * 1024);
  // 50 pieces of 8 KiB, 20 ms apart, stretch the transfer to about a second. The stopper's 64 KiB
  // mark is reached after 8 pieces, some 160 ms in, which leaves most of the transfer for the
  // click to interrupt.
  slow.chunk_bytes = 8 * 1024;
  slow.chunk_delay_ms = 20;
  Serve("/lib/big.dwg", slow);
  // The answer and the dialog hook are set before Run, since do_modal holds this thread until the
  // dialog ends.
  m_user.answer(ui::load_string(IDS_STOP_QUESTION), ui::IDYES);
  // Written when the dialog is shown and read by the stopper thread, hence atomic.
  std::atomic<platform::win::Hwnd> shown{platform::win::kNoWindow};
  m_user.on_dialog(IDD_PROGRESS, [&](const ui::DialogShown& dialog) { shown = dialog.hwnd; });
  const char* png_dir = std::getenv("ATELION_UI_PNG_DIR");
  const stdfs::path png = png_dir ? stdfs::path(png_dir) / "control_download_dialog.png"
                                  : m_desktop.folder() / "dialog.png";
  // A person clicks Stop once part of the file has arrived (the hidden file holds data).
  std::atomic<bool> quit{false};
  // The click has to come from a second thread because Run blocks this one. It polls until the
  // dialog's window is known and the part file has grown to 64 KiB, then clicks once and ends.
  std::thread stopper([&] {
    const auto deadline = std::chrono::steady_clock::now() + kStopWaitMs;
    while (!quit && std::chrono::steady_clock::now() < deadline) {
      bool under_way = false;
      std::error_code ec;
      // The part file is recognised by its name, a dot, the final name and another dot:
      // ".big.dwg." and a suffix. The older big.dwg does not match.
      for (const auto& entry : stdfs::directory_iterator(Folder(), ec))
        if (entry.path().filename().string().rfind(".big.dwg.", 0) == 0 &&
            entry.file_size(ec) >= 64 * 1024)
          under_way = true;
      if (shown != platform::win::kNoWindow && under_way) {
        // Posted, not sent: the message waits in the dialog's queue and is handled on the dialog's
        // own thread, as a real click on the button would be.
        EXPECT_TRUE(platform::win::post_message(
                        shown, platform::win::WM_COMMAND,
                        ui::make_command_wparam(IDC_PROGRESS_STOP, ui::BN_CLICKED), 0)
                        .ok());
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  struct PictureDlg : CRecordingDlg {
    stdfs::path picture;
    bool made = false;
    // Takes the picture before the base class handles the command and asks its question, so the
    // dialog is caught with the transfer still showing. Once a picture is saved, later presses
    // take no other.
    bool on_command(int id, int notice) override {
      // The dialog mid-transfer, as the person saw it when pressing Stop.
      if (id == IDC_PROGRESS_STOP && !made) {
        made = ui::render_window(hwnd()).save_png(picture).ok();
      }
      return CRecordingDlg::on_command(id, notice);
    }
  } dialog;
  dialog.picture = png;
  EXPECT_EQ(Run(dialog, m_server->url("/lib/big.dwg")), ui::IDCANCEL);
  // Lets the stopper leave its loop at once if the dialog ended without its click; otherwise the
  // join could wait out the full minute.
  quit = true;
  stopper.join();
  EXPECT_TRUE(dialog.made);
  EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"big.dwg"});
  EXPECT_EQ(testkit::ReadFileBytes(Folder() / "big.dwg"), "the older copy");
  std::vector<std::string> boxes = Boxes();
  // Exactly one box, the question itself: a confirmed stop must not also show the fetch-failed
  // text.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(kCaption) + "|" + ui::load_string(IDS_STOP_QUESTION));
}

TEST(DownloadFileNameTest, NamesFromAddresses) {
  struct Case {
    const char* url;
    const char* name;  // "" for a temporary name
  };
  const Case cases[] = {
      {"http://h/lib/Door.DWG", "door.dwg"},
      {"http://h/GetFile.aspx?id=3", ""},
      {"http://h/a/get.asp", ""},
      {"http://h/a/x.jsp", ""},
      {"http://h/a/b&c.dwg", ""},
      {"http://h/a/b*c.dwg", ""},
      {"http://h/a/b|c.dwg", ""},
      {"http://h/a/b<c>.dwg", ""},
      {"http://h/a\\..", ""},
      {"http://h/a/..", ""},
      {"http://h/a/.", ""},
      {"http://h/a/", ""},
      {"http://h:8080", "8080"},
      {"http://h/平面图.DWG", "平面图.dwg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(DownloadFileName(c.url), c.name);
  }
  // 300 letters come back as 255, cut at the end and in lower case, and the long name is not
  // replaced by a temporary one.
  EXPECT_EQ(DownloadFileName("http://h/" + std::string(300, 'A')), std::string(255, 'a'));
}

}  // namespace
}  // namespace control
