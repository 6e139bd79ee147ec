/*
 * Checks the parsing of entries and sheet texts on plain strings, then the recogniser on a drawing
 * opened in a host. The fixture has a Python script write the drawing, puts a small configuration
 * beside it and opens the drawing; the host tests then pick frames by block name and hand them to
 * RecognizeFrame. Outputs start as "old", which tells a text that was set to empty from one that
 * was left untouched.
 */
#include "cadplugin/tools/frame_finder/title_frame_finder.h"

#include <gtest/gtest.h>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/profile/profile.h"

namespace cad = platform::cad;

namespace {

// The height is the third field and x2 the sixth, so a reader that skipped or swapped a field
// would show up in one of them. In the second row "tail" follows the seventh ";" and is ignored,
// while the fourth row has seven fields but ends without the terminator and is refused.
TEST(TitleFrameEntryTest, EntriesOfTheConfiguration) {
  const struct {
    const char* value;
    bool kept;
    double height, x2;
  } cases[] = {
      {"TZMC;图名;3.5;10;5;80;-5;", true, 3.5, 80}, {"TZBH;图号;2.5;5;-2;40;3;tail", true, 2.5, 40},
      {"TZYH;张次;x;1;2;3;4;", true, 0, 3},       // no number reads 0
      {"TZMC;图名;3.5;10;5;80;-5", false, 0, 0},  // the last ";" missing
      {"TZXX;图名;3.5;10;5;80;-5;", false, 0, 0},   {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    CEmCls entry;
    EXPECT_EQ(ParseEmEntry(c.value, &entry), c.kept);
    // The zeros in the refused rows are fillers; what a refused entry holds is left open.
    if (c.kept) {
      EXPECT_EQ(entry.dLabelHeight, c.height);
      EXPECT_EQ(entry.x2, c.x2);
    }
  }
}

// The pair is ordered by value, not as text: "12" sorts before "3" as a string, yet both orders
// must give 3 and 12. A blank inside a part, as in "1 2", refuses the whole text.
TEST(TitleFrameEntryTest, SheetNumbersSmallerFirst) {
  const struct {
    const char* text;
    const char* num;
    const char* max;
  } cases[] = {{"3\r12", "3", "12"}, {"12\r3", "3", "12"}, {"A\r3", "", ""},
               {"3\r", "", ""},      {"312", "", ""},      {"3\r1 2", "", ""}};
  for (const auto& c : cases) {
    // Both outputs start filled, so a refused text has to clear them; leaving them alone would
    // fail the test.
    std::string num = "old", max = "old";
    // The expected answer follows from the row itself: true exactly when a smaller number is
    // listed.
    EXPECT_EQ(SplitSheetNumbers(c.text, &num, &max), *c.num != '\0') << c.text;
    EXPECT_EQ(num, c.num) << c.text;
    EXPECT_EQ(max, c.max) << c.text;
  }
}

class TitleFrameFinderTest : public cad::testing::HostFixture {
 protected:
  // The assertions here are fatal, so a failed step ends the set-up before later lines use its
  // result.
  void SetUp() override {
    HostFixture::SetUp();
    drawing_ = work_ / "frames.dxf";
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/frame_finder/testdata/make_title_frames.py' '" +
        drawing_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    config_ = work_ / "TKConfig.ini";
    // The third entry is the first without its final ";". EMNums still counts it, so the file says
    // 3 while the finder ends up with 2 entries.
    const char* entries[] = {"TZMC;图名;3.5;10;5;80;-5;", "TZBH;图号;2.5;5;-2;40;3;",
                             "TZMC;图名;3.5;10;5;80;-5"};
    ASSERT_TRUE(platform::profile::write_string(config_, "EM", "EMNums", "3").ok());
    // The keys are numbered from 1: entries[0] is written as EM1 and entries[2] as EM3.
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(
          platform::profile::write_string(config_, "EM", "EM" + std::to_string(i + 1), entries[i])
              .ok());
    cad::HostOptions options;
    options.install_folder = install_;
    options.load_registered = false;
    host_ = std::make_unique<cad::CadHost>(options);
    platform::Result<cad::Document*> opened = host_->documents().open(drawing_);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    document_ = opened.value();
  }
  // Gives the first live model-space reference of that block name, or null when there is none. The
  // pointer belongs to the open drawing.
  const cad::BlockReference* Frame(const std::string& block) {
    const cad::Database& db = document_->database();
    for (cad::ObjectId id : db.model_space()->live_entities()) {
      const auto* reference = db.object_as<cad::BlockReference>(id);
      if (reference != nullptr && reference->block_name() == block)
        return reference;
    }
    return nullptr;
  }

  std::filesystem::path drawing_, config_;
  std::unique_ptr<cad::CadHost> host_;
  // Borrowed from the host's document manager, so it must not be used after host_ is gone or the
  // drawing is closed.
  cad::Document* document_ = nullptr;
};

TEST_F(TitleFrameFinderTest, LabelsGiveTheirWindowsTexts) {
  const struct {
    const char* block;
    bool found;
    const char* code;
    const char* name;
  } cases[] = {
      {"TKA", true, "S-01", "总平面图"},  // the number's label after the designer's
      {"TKB", true, "S-02", ""},          // ... and before it
      {"TKC", true, "", ""},              // a label with an empty window
      {"TKD", true, "", "竖排"},          // a turned label turns its window
  };
  // One finder reads the four frames in turn, so nothing may carry over between calls: TKC comes
  // after TKB and must give an empty number, not S-02. LoadEntries is not called here, which
  // leaves the reading of the file to the first RecognizeFrame.
  CTitleFrameFinder finder(*host_, config_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    const cad::BlockReference* frame = Frame(c.block);
    ASSERT_NE(frame, nullptr);
    std::string code = "old", name = "old", num = "old", max = "old";
    EXPECT_EQ(finder.RecognizeFrame(*frame, &code, &name, &num, &max), c.found);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(name, c.name);
    // No TZYH entry is configured, yet a found frame sets the sheet number too, to an empty text.
    EXPECT_EQ(num, "");
  }
  // The entry without its last ";" was left out.
  EXPECT_EQ(finder.entries().size(), 2u);
}

TEST_F(TitleFrameFinderTest, TheWindowOfAScaledLabelAndAMissingConfiguration) {
  CTitleFrameFinder finder(*host_, config_);
  ASSERT_TRUE(finder.LoadEntries());
  // The label of height 7 doubles the window of an entry made for height 3.5.
  std::string out;
  // The entry's window 10, 5, 80, -5 times 7 / 3.5 = 2 is 20, 10, 160, -10. Around a label at
  // (100, 200) that spans x 120 to 260 and y 210 to 190, the corners given here.
  EXPECT_EQ(finder.CollectTextsInWindow("", {120, 210, 0}, {260, 210, 0}, {260, 190, 0},
                                        {120, 190, 0}, &out),
            1);
  EXPECT_EQ(out, "总平面图");

  CTitleFrameFinder none(*host_, work_ / "missing.ini");
  EXPECT_FALSE(none.LoadEntries());
  std::string code = "old", name = "old", num = "old", max = "old";
  // With no entries no label can match, so the call answers false and the outputs keep their old
  // texts.
  EXPECT_FALSE(none.RecognizeFrame(*Frame("TKA"), &code, &name, &num, &max));
  EXPECT_EQ(code, "old");
}

// Entries whose label height reads 0 ("0", or no number) beside a valid one: a label of
// theirs scales no window and finds nothing, while the valid entry reads every frame.
TEST_F(TitleFrameFinderTest, AnEntryOfLabelHeightZeroMatchesNothing) {
  const std::filesystem::path config = work_ / "TKConfigZero.ini";
  // Both height-0 entries carry the label 图号, one under TZBH and one under TZYH, so neither the
  // number nor the sheet output may be filled through them.
  const char* entries[] = {"TZBH;图号;0;5;-2;40;3;", "TZMC;图名;3.5;10;5;80;-5;",
                           "TZYH;图号;none;5;-2;40;3;"};
  ASSERT_TRUE(platform::profile::write_string(config, "EM", "EMNums", "3").ok());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(
        platform::profile::write_string(config, "EM", "EM" + std::to_string(i + 1), entries[i])
            .ok());
  const struct {
    const char* block;
    bool found;
    const char* code;
    const char* name;
  } cases[] = {
      {"TKA", true, "", "总平面图"},  // its number's labels are of the height-0 entries
      {"TKB", false, "old", "old"},   // only those labels: no frame recognised
      {"TKC", true, "", ""},
      {"TKD", true, "", "竖排"},
  };
  CTitleFrameFinder finder(*host_, config);
  ASSERT_TRUE(finder.LoadEntries());
  // A height of 0 does not refuse an entry when it is read; all three are kept, and the zero takes
  // effect only in the matching.
  ASSERT_EQ(finder.entries().size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    const cad::BlockReference* frame = Frame(c.block);
    ASSERT_NE(frame, nullptr);
    std::string code = "old", name = "old", num = "old", max = "old";
    EXPECT_EQ(finder.RecognizeFrame(*frame, &code, &name, &num, &max), c.found);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(name, c.name);
    // The sheet outputs follow the answer alone: emptied for a found frame, untouched for TKB.
    EXPECT_EQ(num, c.found ? "" : "old");
    EXPECT_EQ(max, c.found ? "" : "old");
  }
}

}  // namespace
