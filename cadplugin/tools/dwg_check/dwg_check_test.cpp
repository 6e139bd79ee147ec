// The drawing check's pieces: the column set, the frame collection over two drawings,
// the layer and font checks and the results file.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "cadplugin/tools/dwg_check/check_columns.h"
#include "cadplugin/tools/dwg_check/check_results.h"
#include "cadplugin/tools/dwg_check/frame_collection.h"
#include "cadplugin/tools/dwg_check/standard_checks.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/selection.h"
#include "platform/fs/attributes.h"
#include "platform/fs/file.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "testkit/file_bytes.h"
#include "testkit/file_size_limit.h"

namespace cad = platform::cad;
namespace profile = platform::profile;

namespace {

// Each pair is written by its own call, so a second call with another section adds to the same
// file. A fatal assertion leaves this helper but not the test that called it.
void WriteIni(const std::filesystem::path& file, const char* section,
              std::initializer_list<std::pair<const char*, const char*>> keys) {
  for (const auto& [key, value] : keys)
    ASSERT_TRUE(profile::write_string(file, section, key, value).ok()) << key;
}

// The cases differ in the widths and the required flags alone. When a count does not fit, no
// column is taken and the message gives the counts; the signature codes sit in a section of their
// own and are read either way.
TEST(CheckColumnsTest, ASetIsTakenOnlyWhenItsCountsAgree) {
  platform::fs::ScratchFolder scratch;
  const struct {
    const char* name;
    const char* codes;
    const char* widths;
    // Written to ArMust and ArFeild alike, so a short list shortens both. The message has no count
    // for them: in the third case its four numbers are all 3 although the set is refused.
    const char* musts;
    size_t columns;
    const char* message;
  } cases[] = {
      {"taken", "DRAWNAME|DRAWCODE|", "20|0|8", "1|1|0", 3, ""},
      {"a width missing", "DRAWNAME|DRAWCODE|", "20|0", "1|1|0", 0,
       "配置发生错误:\r名称：3   宽度：2   标签：3   显示：3"},
      {"musts short", "DRAWNAME|DRAWCODE|", "20|0|8", "1|1", 0,
       "配置发生错误:\r名称：3   宽度：3   标签：3   显示：3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = scratch.path() / (std::string(c.name) + ".ini");
    WriteIni(file, "DwgCheck",
             {{"ArName", "图名|图号|比例"},
              {"ArCode", c.codes},
              {"ArWidth", c.widths},
              {"ArMark", "图名|图号|比例"},
              {"ArShow", "1|1|0"},
              {"ArMust", c.musts},
              {"ArFeild", c.musts}});
    WriteIni(file, "SignPara", {{"SnLabel", "设计|校对"}, {"SnCode", "SJ|JD"}});
    std::string message;
    const CheckColumns set = ReadCheckColumns(file, &message);
    EXPECT_EQ(set.columns.size(), c.columns);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(set.signCodes.size(), 2u);
    if (c.columns == 3) {
      EXPECT_EQ(set.drawNameKey, "图名");
      EXPECT_EQ(set.drawCodeKey, "图号");
      // A width from the file is multiplied by ten, 20 giving 200, and a width of 0 gives 100
      // instead.
      EXPECT_EQ(set.columns[0].widthPx, 200);
      EXPECT_EQ(set.columns[1].widthPx, 100);
      EXPECT_EQ(set.columns[2].position, 5);
      EXPECT_FALSE(set.columns[2].shown);
      EXPECT_TRUE(set.columns[1].required);
    }
  }
}

// With two fields between underscores the second holds the size, with three or more the third
// does. TK_A1_H gives nothing because its third field is H. A fifth field of two characters or
// more is appended, so A3 and +1/4 make A3+1/4, while a lone plus is left out.
TEST(FrameCollectionTest, SheetSizesFromBlockNames) {
  const struct {
    const char* block;
    const char* size;
  } cases[] = {
      {"TK_A1_H", ""},      {"TK_A2", "A2"}, {"T_K_A1+", "A1"}, {"T_K_A3_Y_+1/4", "A3+1/4"},
      {"T_K_A3_Y_+", "A3"}, {"TK", ""},      {"TK_B5", ""}};
  for (const auto& c : cases)
    EXPECT_EQ(SheetSizeOfBlock(c.block), c.size) << c.block;
}

TEST(CheckResultsTest, TheSummaryTemplate) {
  // In order: FILENUM 2, DWGNUM 5, WARNNUM 0, ERRORNUM 1, LAYERNUM 3, FONTNUM 4. No two are equal,
  // so a swapped pair would show.
  CheckCounts counts{2, 5, 0, 1, 3, 4};
  // The template holds backslashes followed by letters, and the summary has a real carriage return
  // and line feed in their place. A placeholder that occurs twice is filled in both times.
  EXPECT_EQ(MakeCheckSummary("文件{FILENUM}\\r\\n错误{ERRORNUM}，{FILENUM}", counts),
            "文件2\r\n错误1，2");
  EXPECT_EQ(MakeCheckSummary("{DWGNUM}{WARNNUM}{LAYERNUM}{FONTNUM}", counts), "5034");
}

// Gives each test generated drawings, a running host and a column set built by hand instead of
// read from an ini file. FrameCollector keeps references to columns_ and settings_, so both must
// outlive it, and a test can still adjust them before it collects.
class DwgCheckHostTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/cadplugin/tools/dwg_check/testdata/make_check_drawings.py' '" +
        work_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    cad::HostOptions options;
    options.install_folder = install_;
    options.load_registered = false;
    host_ = std::make_unique<cad::CadHost>(options);
    // The third value of an entry says whether the column is required, the last is its position in
    // the row. 图名 alone is required, at position 3, so an empty name appears as red cell 3.
    columns_.columns = {{"图名", "图名", true, 100, true, 3},
                        {"图号", "图号", false, 100, true, 4},
                        {"比例", "比例", false, 100, true, 5}};
    columns_.drawNameKey = "图名";
    columns_.drawCodeKey = "图号";
    columns_.signCodes = {{"设计", "SJ"}};
    settings_.blockName = "TK_";
    settings_.refName = "REF";
    settings_.scaleTag = "比例";
  }
  cad::Document* Open(const char* name) {
    platform::Result<cad::Document*> opened = host_->documents().open(work_ / name);
    EXPECT_TRUE(opened.ok());
    return opened.ok() ? opened.value() : nullptr;
  }

  std::unique_ptr<cad::CadHost> host_;
  CheckColumns columns_;
  FrameSettings settings_;
};

// One collector goes over both drawings, two frames in each, so that a frame of B can repeat one
// of A. The list keeps the reading order: 0 and 1 are from A, 2 and 3 from B.
TEST_F(DwgCheckHostTest, FramesOfTwoDrawingsWithADuplicateAndAnEmptyRequiredValue) {
  FrameCollector collector(*host_, columns_, settings_);
  ASSERT_NE(Open("A.dxf"), nullptr);
  collector.CollectFrames("11");
  ASSERT_NE(Open("B.dxf"), nullptr);
  collector.CollectFrames("12");
  const auto& frames = collector.frames();
  ASSERT_EQ(frames.size(), 4u);
  const CPlotNode& first = *frames[0].node;
  EXPECT_EQ(first.m_strDrawName, "总平面图");
  EXPECT_EQ(first.m_strFileName, "总平面图-S-01");
  EXPECT_EQ(first.m_strPageSize, "A1");
  EXPECT_EQ(first.m_strLayout, "Model");
  EXPECT_EQ(first.m_strExtents, "0.0000,0.0000,841.0000,594.0000");
  // The REF definition is 100 high and settings_.refHeight keeps its default of 1, so the scale is
  // 100 / 1. The scale text comes from the 比例 attribute instead.
  EXPECT_EQ(first.m_dScale, 100);
  EXPECT_EQ(first.m_strScaleText, "1:100");
  // The texts inside the block are run together without a separator, special characters included.
  EXPECT_EQ(first.m_strTexts, "A&B<1>x=2");
  EXPECT_EQ(first.m_strDwgKey, "11");
  // The earlier of the pair carries the error; the later is marked and shown red.
  EXPECT_EQ(first.m_strRepeat, "重复");
  EXPECT_EQ(first.m_nError, 1);
  EXPECT_FALSE(frames[0].allRed);
  EXPECT_EQ(frames[2].node->m_strRepeat, "重复");
  EXPECT_EQ(frames[2].node->m_nError, 0);
  EXPECT_TRUE(frames[2].allRed);
  // The second frame's signature field, relative to its frame at (1000, 0).
  EXPECT_EQ(frames[1].node->m_mapSign.at("设计"), "50.5000,20.0000,0.0000,2.5000");
  // The empty required name.
  EXPECT_EQ(frames[3].node->m_nError, 1);
  EXPECT_EQ(frames[3].redCells, std::set<int>{3});
  // One for the earlier frame of the pair and one for the empty name.
  EXPECT_EQ(collector.errors(), 2);
}

// Frames read one at a time, names read from the windows' texts where the frame leaves
// them out: a frame repeats every earlier one of its code, or, without a code, of its
// name, and each earlier one counts once per frame that repeats it. Between the steps a
// text is erased, and one is moved into a window, which the collection is told of.
TEST_F(DwgCheckHostTest, FramesReadInStepsRepeatEveryEarlierFrameOfTheirCodeOrName) {
  // Seven frames stand 1000 apart. The corner definitions span a window from 600 to 800 across and
  // 40 to 80 up in each, and a frame's own texts start at 650, 50 and go up by ten. 己 begins far
  // outside every window.
  const cad::testing::CommandRun made = cad::testing::run_python_code(
      "import ezdxf, sys\n"
      "doc = ezdxf.new('R2010')\n"
      "block = doc.blocks.new('TK_A1')\n"
      "block.add_lwpolyline([(0, 0), (841, 0), (841, 594), (0, 594)], close=True)\n"
      "for tag in ('图名', '图号', '比例'):\n"
      "    block.add_attdef(tag, (700, 30), dxfattribs={'height': 5})\n"
      "for tag, at in (('LT', (600, 80)), ('RT', (800, 80)), ('LB', (600, 40)),\n"
      "                ('RB', (800, 40))):\n"
      "    block.add_attdef(tag, at, dxfattribs={'height': 2})\n"
      "msp = doc.modelspace()\n"
      "frames = [('甲', 'S-1', []), ('乙', 'S-1', []), ('丙', 'S-1', []), ('', '', ['甲']),\n"
      "          ('甲', 'S-2', []), ('', 'S-3', ['一', '丁']), ('', 'S-4', ['戊'])]\n"
      "for f, (name, code, texts) in enumerate(frames):\n"
      "    ref = msp.add_blockref('TK_A1', (f * 1000, 0))\n"
      "    ref.add_auto_attribs({'图名': name, '图号': code, '比例': '1:100'})\n"
      "    for i, text in enumerate(texts):\n"
      "        msp.add_text(text, dxfattribs={'insert': (f * 1000 + 650, 50 + 10 * i)})\n"
      "msp.add_text('己', dxfattribs={'insert': (99999, 0)})\n"
      "doc.saveas(sys.argv[1])\n",
      {(work_ / "named.dxf").string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  settings_.dnGetType = 1;
  settings_.dnLT = "LT";
  settings_.dnRT = "RT";
  settings_.dnLB = "LB";
  settings_.dnRB = "RB";
  FrameCollector collector(*host_, columns_, settings_);
  cad::Document* document = Open("named.dxf");
  ASSERT_NE(document, nullptr);
  cad::Database& db = document->database();
  auto text = [&](const char* string) {
    for (cad::ObjectId id : cad::select_entities(db, cad::SelectMode::kAll, {}, {{0, "TEXT"}})) {
      if (db.object_as<cad::Text>(id)->text_string() == string)
        return db.object_as<cad::Text>(id);
    }
    return static_cast<cad::Text*>(nullptr);
  };
  ASSERT_NE(text("一"), nullptr);
  ASSERT_NE(text("己"), nullptr);
  // A time already past: one frame per step.
  const auto past = std::chrono::steady_clock::time_point();
  collector.BeginFrames("21");
  for (int step = 0; step < 5; ++step)
    ASSERT_TRUE(collector.CollectMoreFrames(past));
  // The fourth frame needed its window, so the texts by place were gathered while 一 was still
  // there. DrawingMayHaveChanged is not called after the erase: the sixth frame must leave 一 out
  // all the same and be named 丁.
  ASSERT_TRUE(db.erase(text("一")->object_id()).ok());
  ASSERT_TRUE(collector.CollectMoreFrames(past));
  // The seventh frame starts at 6000, so 6650, 60 lies in its window, above 戊 at 50, and the name
  // becomes 己戊 with the upper text first. The texts kept by place still have 己 at its old
  // position, hence the call that drops them.
  text("己")->set_position({6650, 60, 0});
  collector.DrawingMayHaveChanged();
  EXPECT_FALSE(collector.CollectMoreFrames(past));
  // The required name attribute is empty in the fourth, sixth and seventh frames yet raises no
  // error, because the name found in the window takes its place before the check.
  const struct {
    const char* name;
    bool repeated, error, red;
  } expected[] = {
      {"甲", true, true, false},   {"乙", true, true, true},
      {"丙", true, false, true},   {"甲", true, false, true},  // by its name, from its texts
      {"甲", false, false, false},                             // its code is its own
      {"丁", false, false, false}, {"己戊", false, false, false},
  };
  const std::vector<CheckedFrame>& frames = collector.frames();
  ASSERT_EQ(frames.size(), std::size(expected));
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].node->m_strDrawName, expected[i].name);
    EXPECT_EQ(frames[i].node->m_strRepeat, expected[i].repeated ? "重复" : "");
    EXPECT_EQ(frames[i].node->m_nError, expected[i].error ? 1 : 0);
    EXPECT_EQ(frames[i].allRed, expected[i].red);
  }
  EXPECT_EQ(collector.errors(), 4);  // 乙 of 甲; 丙 of 甲 and 乙; the fourth of the first

  // Another drawing active in between ends the reading of this one.
  collector.BeginFrames("21");
  // Reading the drawing again adds its first frame as an eighth, since BeginFrames keeps the
  // frames listed before.
  ASSERT_TRUE(collector.CollectMoreFrames(past));
  ASSERT_NE(Open("A.dxf"), nullptr);
  // Even without a time limit nothing is read, as the references were listed for a drawing that is
  // not the active one now.
  EXPECT_FALSE(collector.CollectMoreFrames(std::chrono::steady_clock::time_point::max()));
  EXPECT_EQ(collector.frames().size(), 8u);
}

// A required page column whose attribute the frames lack raises nothing: only a value
// read empty counts, as for any other column.
TEST_F(DwgCheckHostTest, ARequiredPageColumnWithoutItsAttributeRaisesNothing) {
  columns_.columns.push_back({"页码", "页码", true, 60, true, 6});
  columns_.pageNumKey = "页码";
  FrameCollector collector(*host_, columns_, settings_);
  ASSERT_NE(Open("A.dxf"), nullptr);
  collector.CollectFrames("11");
  ASSERT_EQ(collector.frames().size(), 2u);
  for (const CheckedFrame& frame : collector.frames()) {
    SCOPED_TRACE(frame.node->m_strDrawName);
    EXPECT_EQ(frame.node->m_nError, 0);
    EXPECT_TRUE(frame.redCells.empty());
    EXPECT_EQ(frame.cells.count(6), 0u);
    EXPECT_EQ(frame.node->m_strPageNum, "");
  }
  EXPECT_EQ(collector.errors(), 0);
}

TEST_F(DwgCheckHostTest, LayersAgainstTheStandardAndMissingFonts) {
  cad::Document* a = Open("A.dxf");
  ASSERT_NE(a, nullptr);
  const std::filesystem::path layersIni = work_ / "TmpLayersInfo.ini";
  // Count covers N0 to N3 but three layers are loaded, so not every listed name is taken. N2 has
  // no linetype key, and N3 has neither a colour nor a linetype key.
  WriteIni(layersIni, "Layers",
           {{"Count", "4"},
            {"N0", "WALL"},
            {"C0", "1"},
            {"S0", ""},
            {"N1", "X|REF"},
            {"C1", "7"},
            {"N2", "Defpoints"},
            {"C2", "1"},
            {"N3", "EMPTY"}});
  const StandardLayers standard = LoadStandardLayers(layersIni);
  EXPECT_EQ(standard.size(), 3u);
  const std::vector<LayerFinding> layers = CheckLayers(a->database(), standard);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].name, "WALL");
  EXPECT_EQ(layers[0].colour, "7");
  EXPECT_EQ(layers[0].standardColour, "1");
  EXPECT_EQ(layers[0].standardLinetype, "");
  EXPECT_EQ(layers[1].name, "ROOF");  // not in the list
  EXPECT_EQ(layers[1].standardColour, "");

  const std::vector<FontFinding> fonts = CollectMissingFontStyles(*host_, a->database());
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0].style, "BAD");
  EXPECT_EQ(fonts[0].font, "missing_font.shx");
  EXPECT_EQ(fonts[0].bigFontAnswer, "否");
}

// The rows are plain pointers to nodes the collector owns, so it has to live until the last write.
// Errors count per drawing: the one frame of A with m_nError set keeps both frames of A out.
TEST_F(DwgCheckHostTest, TheResultsFileLeavesOutDrawingsWithSevereErrors) {
  FrameCollector collector(*host_, columns_, settings_);
  ASSERT_NE(Open("A.dxf"), nullptr);
  collector.CollectFrames("11");
  ASSERT_NE(Open("B.dxf"), nullptr);
  collector.CollectFrames("12");
  std::vector<CPlotNode*> rows;
  for (auto& frame : collector.frames()) {
    frame.node->m_nFrameCount = 2;
    rows.push_back(frame.node.get());
  }
  // A's first frame is the earlier of the duplicate pair: only B would be written, but B
  // has an empty required name too. Clear that one to see B written.
  rows[3]->m_nError = 0;
  // A scale of 0.5 gets no SB key, as SB1 shows below, while the 100 of B's first frame is
  // written.
  rows[3]->m_dScale = 0.5;
  const std::filesystem::path file = work_ / "TmpResultData.ini";
  WriteIni(file, "FDwgOld", {{"FCount", "9"}});
  // The old file is read-only and holds a section of its own: the write must replace it all the
  // same and leave nothing old in it.
  ASSERT_TRUE(platform::fs::set_read_only(file, true).ok());
  // The answer counts frames, not drawings: B alone is written, with two.
  EXPECT_EQ(WriteCheckResults(file, rows, columns_.signCodes).value(), 2);
  EXPECT_EQ(profile::get_string(file, "FDwgOld", "FCount", "none", 260), "none");
  EXPECT_EQ(profile::get_string(file, "FDwg11", "FCount", "none", 260), "none");
  EXPECT_EQ(profile::get_string(file, "FDwg12", "FCount", "", 260), "2");
  EXPECT_EQ(profile::get_string(file, "FDwg12", "DN0", "", 260), "剖面图");
  EXPECT_EQ(profile::get_string(file, "FDwg12", "SB0", "", 260), "100");
  EXPECT_EQ(profile::get_string(file, "FDwg12", "SB1", "none", 260), "none");
  // The frame's texts lose characters such as & < > and = on the way into the file.
  EXPECT_EQ(profile::get_string(file, "FDwg12", "KW0", "", 260), "AB1x2");
  // The tag 设计 is exchanged for its code SJ from signCodes; the position text goes in as it was
  // collected.
  EXPECT_EQ(profile::get_string(file, "FDwg12", "SG0", "", 260),
            "[{\"Code\":\"SJ\",\"Info\":\"50.5000,20.0000,0.0000,2.5000\"}]");
  EXPECT_EQ(profile::get_string(file, "FDwg12", "ED1", "", 260),
            "1000.0000,0.0000,1841.0000,594.0000");

  // No frame rows: the old file stays.
  EXPECT_EQ(WriteCheckResults(file, {}, columns_.signCodes).value(), 0);
  EXPECT_EQ(profile::get_string(file, "FDwg12", "FCount", "", 260), "2");
}

// A write that fails must leave the old file as it was, byte for byte, and no temporary file
// beside it. The same rows go through once the obstacle is gone.
TEST_F(DwgCheckHostTest, ResultsThatCannotBeWrittenWholeLeaveTheOldOnes) {
  const std::filesystem::path file = work_ / "TmpResultData.ini";
  CPlotNode node;
  node.m_strDwgKey = "5";
  node.m_nFrameCount = 1;
  // Long enough that the results cannot fit into the 64 bytes the first case allows.
  node.m_strDrawName = std::string(200, 'N');
  node.m_strExtents = "0.0000,0.0000,841.0000,594.0000";
  const std::vector<CPlotNode*> rows{&node};
  struct Case {
    const char* name;
    std::function<void()> during;  // the write happens while it runs
  };
  const Case cases[] = {
      {"the disk full after a few bytes",
       [&] {
         testkit::FileSizeLimit full(64);
         EXPECT_FALSE(WriteCheckResults(file, rows, {}).ok());
       }},
      {"another program holds it without write sharing",
       [&] {
         // Shared for reading alone, so a writer is turned away while the handle is open; it
         // closes when the case's function ends, before the bytes are compared.
         auto held = platform::fs::open_file(file, platform::fs::GENERIC_READ,
                                             platform::fs::FILE_SHARE_READ,
                                             platform::fs::Disposition::kOpenExisting);
         ASSERT_TRUE(held.ok());
         EXPECT_FALSE(WriteCheckResults(file, rows, {}).ok());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a newly written old file, whatever the one before did to it.
    std::filesystem::remove(file);
    WriteIni(file, "FDwgOld", {{"FCount", "9"}, {"DN0", "旧图"}});
    const std::string old = testkit::ReadFileBytes(file);
    c.during();
    EXPECT_EQ(testkit::ReadFileBytes(file), old);
    // The prefix is 17 characters long, so an entry that begins with it is a leftover of the
    // write.
    for (const auto& entry : std::filesystem::directory_iterator(work_))
      EXPECT_NE(entry.path().filename().string().substr(0, 17), ".TmpResultData.in")
          << "a temporary file is left: " << entry.path();
  }
  EXPECT_EQ(WriteCheckResults(file, rows, {}).value(), 1) << "with room again";
  EXPECT_EQ(profile::get_string(file, "FDwg5", "DN0", "", 260), node.m_strDrawName);
  EXPECT_EQ(profile::get_string(file, "FDwgOld", "FCount", "none", 260), "none");
}

}  // namespace
