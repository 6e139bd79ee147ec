// FIFOs where the plug-in's host reads files from outside: the client's hand-off file and
// settings file, and the drawings that command records name. Each is refused at once: the
// host goes on answering, and the sender of a record is never held. The host is a child
// process with time-outs, and so is each record's sender (record_sender), so that a fault
// fails the test instead of holding it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "client/handoff/cad_windows.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace cad = platform::cad;
namespace win = platform::win;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;
constexpr int kRecordTimeoutMs = 30000;
// The palette reads the hand-off file at its first-page timer, 2 s after start.
constexpr auto kFirstPageRead = std::chrono::milliseconds(3000);
// A record to open or view a drawing runs after 500 ms.
constexpr auto kDeferredRecord = std::chrono::milliseconds(700);
// The insert commands of records 6 and 46 ask for the point before they read the drawing.
constexpr const char* kAskInsertionPoint = "1、请指定插入点，按ESC键取消退出:";

class AcorelFifoTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    add_entries({{"Acorel", ACOREL_PLUGIN, 2, false}});
    const std::filesystem::path handoff = platform::fs::atelion_folder();
    std::filesystem::create_directories(handoff);
    for (const char* name : {kTmpDwgGetMsgDataIni, "ClientUser.ini"})
      ASSERT_EQ(::mkfifo((handoff / name).c_str(), 0644), 0) << name;
    win::CreateParams params;
    params.class_name = "AtelionMainFrame";
    params.title = "Nimbrel";
    frame_ = win::create_window(params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) {
               return win::LResult{0};
             }).value();
  }
  void TearDown() override {
    (void)win::destroy_window(frame_);  // cleanup: the checks are done
    HostFixture::TearDown();
  }

  // Waits until the host prints `text` after what was waited for before.
  bool WaitForOutput(const std::string& text) {
    const bool found = PumpUntil(
        [&] {
          for (;;) {
            platform::Result<std::string> line = host_->ReadLine(std::chrono::milliseconds(0));
            if (!line.ok())
              break;
            output_ += line.value() + "\n";
          }
          return output_.find(text, seen_) != std::string::npos;
        },
        kRecordTimeoutMs);
    if (found)
      seen_ = output_.find(text, seen_) + text.size();
    return found;
  }

  // Whether the host answers a typed command (a host held in an open answers nothing).
  bool Answers() {
    const std::string reply = cad::testing::send_control(socket_, "TILEMODE\n\n");
    return reply.find("<timed out>") == std::string::npos &&
           reply.find("<no connection>") == std::string::npos;
  }

  std::filesystem::path socket_;
  win::Hwnd frame_ = win::kNoWindow;
  std::optional<testkit::ChildProcess> host_;
  std::string output_;
  size_t seen_ = 0;
};

TEST_F(AcorelFifoTest, FifosInPlaceOfSettingsAndDrawingsAreRefusedAtOnce) {
  const auto plan = work_ / "plan.dwg";
  cad::testing::make_drawing(plan);
  const auto rules = work_ / "user.rules";
  std::ofstream(rules) << "box 图库控件没有注册成功，请手动重新注册！ => IDOK\n";
  socket_ = work_ / "cadhost.sock";
  ::setenv("CADHOST_CONTROL", socket_.c_str(), 1);
  testkit::ChildOptions options;
  options.pipe_output = true;
  auto started = testkit::ChildProcess::Start((install_ / "acad.exe").string(),
                                              {"--user", rules.string(), plan.string()}, options);
  ::unsetenv("CADHOST_CONTROL");
  ASSERT_TRUE(started.ok());
  host_.emplace(std::move(started).value());
  // The plug-in loads past its settings file.
  ASSERT_TRUE(PumpUntil(
      [&] { return GetCadCommandWindow() != win::kNoWindow && std::filesystem::exists(socket_); },
      kHostStartTimeoutMs));
  // And its palette past the hand-off file.
  std::this_thread::sleep_for(kFirstPageRead);
  ASSERT_TRUE(Answers()) << "the hand-off file held the host";

  const auto pipe = work_ / "pipe.dwg";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  for (int code : {WORK_CMD_OPEN_DWG, WORK_CMD_INSERT_BLOCK, WORK_CMD_VIEW_DWG,
                   WORK_CMD_INSERT_LIBBLOCK, WORK_CMD_BIND_XREF}) {
    SCOPED_TRACE(code);
    auto sender =
        testkit::ChildProcess::Start(RECORD_SENDER, {std::to_string(code), pipe.string()});
    ASSERT_TRUE(sender.ok());
    // The host runs an insert inside its record, so its sender waits for the point, angle,
    // scale and explosion to be given too.
    if (code == WORK_CMD_INSERT_BLOCK || code == WORK_CMD_INSERT_LIBBLOCK) {
      ASSERT_TRUE(WaitForOutput(kAskInsertionPoint)) << output_.substr(seen_);
      cad::testing::send_control(socket_, "0,0\n\n\n\n");
    }
    EXPECT_EQ(sender.value().Wait(kRecordTimeoutMs), 0) << "the record's sender was held";
    std::this_thread::sleep_for(kDeferredRecord);
    ASSERT_TRUE(Answers()) << "the record's drawing held the host";
  }
  cad::testing::send_control(socket_, "QUIT\n");
  EXPECT_EQ(host_->Wait(kHostExitTimeoutMs), 0);
}

}  // namespace
