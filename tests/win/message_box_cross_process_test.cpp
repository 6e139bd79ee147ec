// A message box that waits for its answer still serves what another process hands its
// thread: a post, and a record sent as WM_COPYDATA whose answer the sender gets back.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/ui/users/message_box.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/messages.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace win = platform::win;
namespace ui = platform::ui;

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// copy_data_sender.cpp defines this number for itself. The two must stay equal, or the note is not
// recorded and the box is not answered.
constexpr win::Uint WM_PEER_NOTE = win::WM_USER + 5;
// Differs from the 0 returned for other messages, so the sender's log proves that the answer came
// from the WM_COPYDATA branch.
constexpr win::LResult kRecordAnswer = 4321;
constexpr win::Uint kLookTimerId = 1;
constexpr win::Uint kLookIntervalMs = 10;

TEST(MessageBoxCrossProcessTest, ARecordArrivingWhileABoxWaitsIsDeliveredAndAnswered) {
  win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser installed(&user);
  const auto log = desktop.folder() / "sender.log";
  const std::string question = "对方程序尚未回复，继续等待？";
  const std::string record_text = "图纸已同步 plan.dwg";

  std::vector<std::string> events;
  std::string sender_said;
  ui::ShownMessageBox* box = nullptr;
  // Declared before it is assigned because the window's own procedure captures it by reference for
  // kill_timer.
  win::Hwnd hwnd = win::kNoWindow;
  hwnd =
      win::create_window(win::CreateParams{},
                         [&](win::Hwnd, win::Uint message, win::WParam wparam,
                             win::LParam lparam) -> win::LResult {
                           if (message == WM_PEER_NOTE)
                             events.push_back("note " + std::to_string(wparam));
                           if (message == win::WM_COPYDATA) {
                             auto* record = reinterpret_cast<const win::CopyDataStruct*>(lparam);
                             // The sender sets cbData to the text's size without a terminating
                             // null, so the string is built from pointer and length.
                             events.push_back("record " + std::to_string(record->dwData) + " " +
                                              std::string(static_cast<const char*>(record->lpData),
                                                          record->cbData));
                             return kRecordAnswer;
                           }
                           if (message == win::WM_TIMER && wparam == kLookTimerId) {
                             // The person answers once the sender has its answer and the post was
                             // seen.
                             std::ifstream in(log);
                             // The log gets its final name only once it is complete, so getline
                             // fails until the sender has its answer. The count of 2 also waits
                             // for the post, which may be handled after the sent record.
                             if (std::getline(in, sender_said) && events.size() == 2) {
                               // Stopped before the click, so that no later tick clicks a box that
                               // has already been answered.
                               win::kill_timer(hwnd, kLookTimerId);
                               box->click(ui::IDYES);
                             }
                           }
                           return 0;
                         })
          .value();

  std::optional<testkit::ChildProcess> sender;
  // Starting the sender from this callback means the box is already up when the post and the
  // record arrive. The box pointer is set before the timer whose handler uses it.
  user.answer_later(question, [&](ui::ShownMessageBox& shown) {
    box = &shown;
    auto started =
        testkit::ChildProcess::Start(COPY_DATA_SENDER, {std::to_string(hwnd), record_text, log});
    ASSERT_TRUE(started.ok());
    sender.emplace(std::move(started).value());
    ASSERT_NE(win::set_timer(hwnd, kLookTimerId, kLookIntervalMs), 0u);
  });

  EXPECT_EQ(ui::message_box(hwnd, question, "Atelion", ui::MB_YESNO), ui::IDYES);
  // Unordered because the note is queued while the record is sent, so either may be handled first.
  // 26 is the sender's kRecordKind.
  EXPECT_THAT(events, UnorderedElementsAre("note 7", "record 26 " + record_text));
  EXPECT_EQ(sender_said, "ANSWER " + std::to_string(kRecordAnswer));
  ASSERT_TRUE(sender);
  EXPECT_EQ(sender->Wait(20000), 0);
  EXPECT_THAT(user.message_lines(), ElementsAre("Atelion|" + question + "|0x4|"));
}

}  // namespace
