// The browser control's sender and the CAD palette in two processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "control/frame/work_operate.h"
#include "tests/handoff/expected_records.h"
#include "tests/handoff/palette_fixture.h"

namespace win = platform::win;

namespace handoff::testing {
namespace {

using control::CWorkOperate;

using ::testing::HasSubstr;

class ControlPaletteTest : public PaletteFixture {
 protected:
  void SetUp() override { MakeFrame("VistrelXFrame"); }
};

TEST_F(ControlPaletteTest, TheThreeCommandsArriveByteForByte) {
  testkit::ChildProcess palette = StartPalette({"--expect", "control"});
  // The control's host window is the palette that holds it; found here by its title.
  win::Hwnd hHost = win::kNoWindow;
  for (win::Hwnd hwnd :
       win::enum_child_windows(win::find_window(std::nullopt, "Acorel ATELION-STANDARD")))
    if (win::get_window_text(hwnd) == "(RIROVOZOZU)")
      hHost = hwnd;
  ASSERT_NE(hHost, win::kNoWindow);

  CWorkOperate op(hHost, frame_);
  EXPECT_TRUE(op.OpenDwgPath(kPathUtf8));
  EXPECT_TRUE(op.InsertLibBlock(kPathUtf8));
  EXPECT_TRUE(op.InsertLibBlock(""));
  EXPECT_TRUE(op.SendStdAtlas(kAtlasCode, kAtlasNameUtf8));
  EXPECT_EQ(ClosePalette(palette, hHost), 0);

  const auto records = LogLines("RECORD");
  ASSERT_EQ(records.size(), ExpectedControlRecords().size());
  for (const auto& line : records)
    EXPECT_THAT(line, HasSubstr(" OK sender=" + std::to_string(frame_))) << line;
}

}  // namespace
}  // namespace handoff::testing
