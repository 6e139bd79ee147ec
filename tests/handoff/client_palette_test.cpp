// The client and the CAD palette in two processes: discovery, every command record
// byte for byte, the questions, the notices back, crossed questions, refused records
// and a receiver that dies.
#include <signal.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/handoff/cad_windows.h"
#include "client/handoff/pump_messages.h"
#include "client/handoff/work_operate.h"
#include "common/handoff/work_operate_data.h"
#include "tests/handoff/expected_records.h"
#include "tests/handoff/palette_fixture.h"

namespace win = platform::win;

namespace handoff::testing {
namespace {

using handoff::CWorkOperate;

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Plays the client's side: a frame of the client's window class sends the commands and receives
// the notices, while the palette runs in another process and writes what it gets to a log that the
// tests read.
class ClientPaletteTest : public PaletteFixture {
 protected:
  void SetUp() override {
    MakeFrame("AtelionMainFrame");
    // The frame's reply to a question from the palette; the crossed questions look for it in the
    // CROSS lines.
    answer_ = kClientSpecialtyAnswer;
  }
};

TEST_F(ClientPaletteTest, EveryMethodArrivesByteForByteAndTheAnswersComeBack) {
  // The calls below follow the order of ExpectedClientRecords(). A call added or moved here needs
  // the same change there.
  testkit::ChildProcess palette = StartPalette({"--expect", "client"});
  const win::Hwnd hPalette = GetCadCommandWindow();
  ASSERT_NE(hPalette, win::kNoWindow);
  EXPECT_EQ(win::get_window_text(hPalette), "(RIROVOZOZU)");

  CWorkOperate op(hPalette, frame_);
  EXPECT_EQ(op.QueryState(41), 1);
  EXPECT_EQ(op.QueryState(42), kPlotBusyAnswer);
  EXPECT_EQ(op.QueryState(45), 1);
  EXPECT_TRUE(op.EditTitleBlocks());
  EXPECT_TRUE(op.BindXrefs(kPathUtf8));
  EXPECT_TRUE(op.BatchPlot());
  EXPECT_TRUE(op.CheckDrawings());
  EXPECT_EQ(op.ViewDwg(12, 34, kPathUtf8), 0);
  // The three numbers are the file, project and directory ids, in that order. The next call leaves
  // out the view text, and its record keeps that field all zero.
  EXPECT_TRUE(op.OpenDwg(kPathUtf8, 5, 6, 7, kViewText));
  EXPECT_TRUE(op.OpenDwg(kPathUtf8, 5, 6, 7));
  EXPECT_EQ(op.GetDwgDirId(), kPaletteDirId);
  EXPECT_TRUE(op.CompareDwg(kPathUtf8, kSecondPathUtf8));
  EXPECT_TRUE(op.InsertBlock(kPathUtf8));
  // The numbers land in different fields: project 1, directory 2, file 3, parameter 4, and the
  // last one as the text "7".
  EXPECT_TRUE(op.RefDwg(kPathUtf8, 1, 2, 3, 4, 7));

  // The notices were posted while this thread waited in its sends; they wait in its queue.
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        PumpMessages();
        return notices_.size() >= 3;
      },
      kNoticeTimeoutMs));
  EXPECT_THAT(notices_, ElementsAre(PLUGIN_NOTIFY_XREF_SAVED, PLUGIN_NOTIFY_CHECK_DONE,
                                    PLUGIN_NOTIFY_DWG_CLOSED));
  EXPECT_EQ(ClosePalette(palette, hPalette), 0);

  const auto records = LogLines("RECORD");
  // The count is checked before the loop, since a log without records would pass the loop
  // untested.
  ASSERT_EQ(records.size(), ExpectedClientRecords().size());
  for (const auto& line : records)
    EXPECT_THAT(line, HasSubstr(" OK sender=" + std::to_string(frame_))) << line;
}

TEST_F(ClientPaletteTest, ActivationRestoresAutoCADOrBringsThePaletteForward) {
  {
    testkit::ChildProcess palette = StartPalette({});
    // The window that is found belongs to the palette's side and its parent is AutoCAD, which
    // starts minimized. Activation has to restore and raise the parent, yet it returns the
    // palette's own window.
    const win::Hwnd hSet = FindCadMainWindow();
    const win::Hwnd hAcad = win::get_parent(hSet);
    ASSERT_NE(hAcad, win::kNoWindow);
    EXPECT_TRUE(win::is_iconic(hAcad));
    const win::Hwnd hPalette = ActivateCadCommandWindow();
    EXPECT_EQ(hPalette, GetCadCommandWindow());
    EXPECT_FALSE(win::is_iconic(hAcad));
    EXPECT_EQ(win::get_foreground_window(), hAcad);
    EXPECT_EQ(ClosePalette(palette, hPalette), 0);
  }
  // The first palette was closed above, so the search finds the one without a parent. With no
  // AutoCAD window to restore, the found window itself has to come to the front.
  testkit::ChildProcess palette = StartPalette({"--no-owner"});
  const win::Hwnd hSet = FindCadMainWindow();
  EXPECT_EQ(win::get_parent(hSet), win::kNoWindow);
  const win::Hwnd hPalette = ActivateCadCommandWindow();
  ASSERT_NE(hPalette, win::kNoWindow);
  EXPECT_EQ(win::get_foreground_window(), hSet);
  EXPECT_EQ(win::enum_windows().front(), hSet);
  EXPECT_EQ(ClosePalette(palette, hPalette), 0);
}

// The title is compared with regard to case. The main window is still found, but without the
// palette activation gives up and leaves AutoCAD minimized.
TEST_F(ClientPaletteTest, APaletteTitledInOtherLettersIsNotFound) {
  testkit::ChildProcess palette = StartPalette({"--palette-title", "(rirovozozu)"});
  EXPECT_NE(FindCadMainWindow(), win::kNoWindow);
  EXPECT_EQ(GetCadCommandWindow(), win::kNoWindow);
  EXPECT_EQ(ActivateCadCommandWindow(), win::kNoWindow);
  EXPECT_TRUE(win::is_iconic(win::get_parent(FindCadMainWindow())));
}

TEST_F(ClientPaletteTest, QuestionsCrossingEachOtherDoNotDeadlock) {
  // Whether two questions really cross depends on timing, so the exchange is repeated.
  constexpr int kRounds = 50;
  testkit::ChildProcess palette = StartPalette({});
  const win::Hwnd hPalette = GetCadCommandWindow();
  ASSERT_NE(hPalette, win::kNoWindow);
  CWorkOperate op(hPalette, frame_);
  for (int i = 0; i < kRounds; ++i) {
    // The palette asks this frame while this thread asks the palette.
    ASSERT_TRUE(win::post_message(hPalette, WM_TEST_ASK_CLIENT, 0, 0).ok());
    // Both sides may now be waiting in a send. Each has to answer the other's question during its
    // own wait, or neither send would return.
    ASSERT_EQ(op.GetDwgDirId(), kPaletteDirId);
  }
  EXPECT_TRUE(testkit::WaitFor(
      [&] {
        // The palette's last questions may still be open after the loop; they are answered when
        // this thread takes its messages.
        PumpMessages();
        return LogLines("CROSS").size() == kRounds;
      },
      kNoticeTimeoutMs));
  for (const auto& line : LogLines("CROSS"))
    EXPECT_EQ(line, "CROSS " + std::to_string(kClientSpecialtyAnswer));
  EXPECT_EQ(ClosePalette(palette, hPalette), 0);
}

TEST_F(ClientPaletteTest, TheMainThreadAndTheRendererThreadAskAtTheSameTime) {
  constexpr int kRounds = 100;
  testkit::ChildProcess palette = StartPalette({});
  const win::Hwnd hPalette = GetCadCommandWindow();
  ASSERT_NE(hPalette, win::kNoWindow);
  // Each thread writes its own counter, and this one is read after join(), so no lock is needed.
  int renderer_answers = 0;
  std::thread renderer([&] {
    // The page's direct question comes from the browser's renderer thread.
    for (int i = 0; i < kRounds; ++i)
      if (CWorkOperate(hPalette, frame_).GetDwgDirId() == kPaletteDirId)
        ++renderer_answers;
  });
  int main_answers = 0;
  for (int i = 0; i < kRounds; ++i)
    if (CWorkOperate(hPalette, frame_).QueryState(45) == 1)
      ++main_answers;
  renderer.join();
  EXPECT_EQ(renderer_answers, kRounds);
  EXPECT_EQ(main_answers, kRounds);
  EXPECT_EQ(ClosePalette(palette, hPalette), 0);
}

TEST_F(ClientPaletteTest, MalformedRecordsAreRefusedWithoutReadingPastThem) {
  testkit::ChildProcess palette = StartPalette({});
  const win::Hwnd hPalette = GetCadCommandWindow();
  ASSERT_NE(hPalette, win::kNoWindow);
  // Builds a record of any length: a constructed one is cut or extended with zeros to size, then
  // the bytes from fill_from up to fill_to become 'A'. The range must lie within size. A size of 0
  // sends a null pointer.
  auto send = [&](std::size_t size, std::size_t fill_from, std::size_t fill_to) {
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    WorkOperateData record;
    record.nCmd = WORK_CMD_OPEN_DWG;
    std::memcpy(bytes.get(), &record, std::min(size, sizeof record));
    if (size > sizeof record)
      std::memset(bytes.get() + sizeof record, 0, size - sizeof record);
    for (std::size_t i = fill_from; i < fill_to; ++i)
      bytes[i] = 'A';
    win::CopyDataStruct cds{WORK_CMD_OPEN_DWG, static_cast<uint32_t>(size),
                            size ? bytes.get() : nullptr};
    return win::send_message(hPalette, win::WM_COPYDATA, frame_,
                             reinterpret_cast<win::LParam>(&cds));
  };
  // The ranges fill a text field to its last byte and leave no room for a terminator: szPath is 12
  // to 2060, szArg 2092 to 2112 and szText 2112 to 4160. The error is the code expected in the
  // palette's log.
  struct Case {
    const char* name;
    std::size_t size, fill_from, fill_to;
    int error;
  } cases[] = {
      {"one byte short", 4159, 0, 0, kRecordWrongSize},
      {"too long", 8192, 0, 0, kRecordWrongSize},
      {"empty", 0, 0, 0, kRecordWrongSize},
      {"szPath unterminated", 4160, 12, 2060, kRecordTextUnterminated},
      {"szArg unterminated", 4160, 2092, 2112, kRecordTextUnterminated},
      {"szText unterminated", 4160, 2112, 4160, kRecordTextUnterminated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sender sees 0 whatever the reason; the reason is checked in the REFUSED lines after the
    // palette has closed.
    EXPECT_EQ(send(c.size, c.fill_from, c.fill_to), 0);
  }
  // The full szReserved (read by nobody) is no reason to refuse.
  EXPECT_EQ(send(4160, 2060, 2080), 0);
  EXPECT_EQ(ClosePalette(palette, hPalette), 0);
  const auto refused = LogLines("REFUSED");
  // Equal counts let the loop pair each line with the case at the same index, in the order of
  // sending.
  ASSERT_EQ(refused.size(), std::size(cases));
  for (std::size_t i = 0; i < refused.size(); ++i)
    EXPECT_THAT(refused[i], HasSubstr("REFUSED 1 " + std::to_string(cases[i].error) + " "))
        << cases[i].name;
  // The record with the full szReserved also returned 0, so this one line is the proof that it was
  // accepted.
  EXPECT_EQ(LogLines("RECORD").size(), 1u);
}

TEST_F(ClientPaletteTest, AKilledReceiverEndsTheWaitWithZero) {
  testkit::ChildProcess palette = StartPalette({"--hang-on", std::to_string(WORK_CMD_BIND_XREF)});
  const win::Hwnd hPalette = GetCadCommandWindow();
  ASSERT_NE(hPalette, win::kNoWindow);
  // The main thread is about to block in its send, so another thread has to end the palette. It
  // waits for the HANG line so that the kill comes while the record is being handled and not
  // before it arrives.
  std::thread killer([&] {
    // The palette is busy with the record: a live receiver, waited for without a time-out.
    ASSERT_TRUE(testkit::WaitFor([&] { return LogContains("HANG"); }, kPeerStartTimeoutMs));
    palette.Kill();
  });
  WorkOperateData record;
  record.nCmd = WORK_CMD_BIND_XREF;
  win::CopyDataStruct cds{WORK_CMD_BIND_XREF, kWorkOperateDataSize, &record};
  EXPECT_EQ(
      win::send_message(hPalette, win::WM_COPYDATA, frame_, reinterpret_cast<win::LParam>(&cds)),
      0);
  killer.join();
  // Its windows went with it; later sends answer 0 at once.
  EXPECT_FALSE(win::is_window(hPalette));
  EXPECT_EQ(FindCadMainWindow(), win::kNoWindow);
  EXPECT_EQ(CWorkOperate(hPalette, frame_).GetDwgDirId(), 0);
}

}  // namespace
}  // namespace handoff::testing
