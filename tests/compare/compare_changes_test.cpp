// What a reviewer of two drawings must be told, through the cadhost program with the compare
// plug-in, driven over its control socket as another program drives it: a pair of ezdxf
// drawings per change, each change found as the one difference, which TLDIFFNEXT prints with
// the changed property in the blocks of both drawings; pairs a person takes for one drawing
// (a byte copy, an ezdxf re-save, also as another DXF version, the host's own SAVEAS) compare
// equal; and the notice that the count is incomplete comes only when a difference was left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "compare/engine/test_support.h"
#include "platform/cad/host/host_test_support.h"
#include "testkit/child_process.h"
#include "testkit/file_bytes.h"

namespace cad = platform::cad;

namespace {

constexpr int kHostStartTimeoutMs = 30000;
constexpr int kHostExitTimeoutMs = 30000;

constexpr const char* kSeparator = "\n\n=======================\n";
constexpr const char* kTruncatedNotice = "注意：差异超过列出上限，以下数量不完整。";

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// The property lines of the dump's blocks for drawing 1 and drawing 2 in `printed`, each
// without its header; nullopt when the two blocks are not there.
std::optional<std::pair<std::string, std::string>> DumpedBlocks(const std::string& printed) {
  std::vector<std::string> blocks;
  for (size_t at = printed.find(kSeparator); at != std::string::npos;) {
    const size_t start = at + std::string(kSeparator).size();
    const size_t next = printed.find(kSeparator, start);
    // The block's lines begin with "==" (or a tab, going on with a line); what follows
    // them (the ZOOM's prompts) is not its own.
    std::istringstream lines(
        printed.substr(start, next == std::string::npos ? next : next - start));
    std::string block;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && !line.starts_with("==") && !line.starts_with("\t"))
        break;
      block += line + "\n";
    }
    blocks.push_back(block);
    at = next;
  }
  if (blocks.size() != 2 || blocks[0].find("(1):") == std::string::npos ||
      blocks[1].find("(2):") == std::string::npos)
    return std::nullopt;
  // "\n==KIND(N):ID==\n" heads each block.
  auto properties = [](const std::string& block) {
    return block.substr(block.find("==\n", 3) + 3);
  };
  return std::make_pair(properties(blocks[0]), properties(blocks[1]));
}

class CompareChangesTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    add_entries({{"Kelvane", COMPARE_PLUGIN, 2, false}});
    socket_ = work_ / "cadhost.sock";
    testkit::ChildOptions options;
    options.input = testkit::ChildInput::kNull;
    options.error_file = work_ / "cadhost.stderr";
    auto started = testkit::ChildProcess::Start(CADHOST, {"--control", socket_.string()}, options);
    ASSERT_TRUE(started.ok());
    host_.emplace(std::move(started).value());
    ASSERT_TRUE(
        testkit::WaitFor([&] { return std::filesystem::exists(socket_); }, kHostStartTimeoutMs));
  }
  void TearDown() override {
    if (host_) {
      cad::testing::send_control(socket_, cad::testing::kQuitDiscardingChanges);
      EXPECT_EQ(host_->Wait(kHostExitTimeoutMs), 0);
    }
    HostFixture::TearDown();
  }

  // Compares the pair, steps to its first difference and closes both drawings again (the
  // comparison opened them, recoloured in memory only: closing asks nothing); answers what
  // the host printed meanwhile. Nobody is at a terminal: the closing question of the
  // comparison takes its default, Yes.
  std::string CompareAndWalk(const std::filesystem::path& path1,
                             const std::filesystem::path& path2) {
    const std::string printed = cad::testing::send_control(
        socket_, "TLDIFFBTT " + path1.string() + " " + path2.string() + "\nTLDIFFNEXT\n");
    EXPECT_EQ(Count(printed, "Regenerating model."), 2u) << printed;
    const std::string closed = cad::testing::send_control(socket_, "CLOSEALL\n");
    EXPECT_EQ(closed.find("Save changes"), std::string::npos) << closed;
    return printed;
  }
  // The comparisons' closing questions so far, from the host's standard error.
  size_t SameQuestions() const {
    return Count(testkit::ReadFileBytes(work_ / "cadhost.stderr"), "文件1与文件2的实体完全相同！");
  }

  std::filesystem::path socket_;
  std::optional<testkit::ChildProcess> host_;
};

}  // namespace

TEST_F(CompareChangesTest, EachChangeIsTheOneDifferenceAndTheWalkShowsIt) {
  const auto folder = work_ / "changes";
  std::filesystem::create_directories(folder);
  const auto made =
      compare::testing::RunFixtureScript("make_pairs.py", {"--changes", folder.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  std::istringstream listed(testkit::ReadFileBytes(folder / "changes.txt"));
  size_t same = 0;
  for (std::string name, expected, shown; listed >> name >> expected >> shown;) {
    SCOPED_TRACE(name);
    const std::string printed =
        CompareAndWalk(folder / (name + "1.dwg"), folder / (name + "2.dwg"));
    if (expected == "same") {
      EXPECT_EQ(printed.find("处不同"), std::string::npos) << printed;
      EXPECT_EQ(SameQuestions(), ++same);
      continue;
    }
    EXPECT_NE(printed.find("\n第1/1处不同：变化项\n"), std::string::npos) << printed;
    const auto blocks = DumpedBlocks(printed);
    if (shown != "shown") {
      // Found but not shown: a text whose style changed prints the same lines, the style's
      // name; a kind whose properties the walk does not print, its kind alone or nothing.
      if (blocks)
        EXPECT_EQ(blocks->first, blocks->second) << printed;
      continue;
    }
    if (!blocks) {
      ADD_FAILURE() << "no block for each drawing in\n" << printed;
      continue;
    }
    // The changed property is printed for each drawing with its own value.
    EXPECT_FALSE(blocks->first.empty()) << printed;
    EXPECT_NE(blocks->first, blocks->second) << printed;
  }
  EXPECT_GT(same, 0u);
}

TEST_F(CompareChangesTest, APairAPersonTakesForOneDrawingComparesEqual) {
  const std::string drawing = compare::testing::PairFixture("a.dwg");
  const std::string surfaces = compare::testing::PairFixture("surfaces1.dwg");
  auto resave = [&](const std::string& from, const std::string& to,
                    const std::vector<std::string>& options) {
    std::vector<std::string> args = {"--resave", from, (work_ / to).string()};
    args.insert(args.end(), options.begin(), options.end());
    const auto made = compare::testing::RunFixtureScript("make_pairs.py", args);
    EXPECT_EQ(made.exit_code, 0) << made.output;
    return work_ / to;
  };
  const auto copy = work_ / "copy.dwg";
  std::filesystem::copy_file(drawing, copy);
  const auto surfaces_copy = work_ / "surfaces_copy.dwg";
  std::filesystem::copy_file(surfaces, surfaces_copy);
  // The host's own save of a copy of its own, opened and closed again.
  const auto opened = work_ / "opened.dwg";
  std::filesystem::copy_file(drawing, opened);
  const auto saved = work_ / "saved.dwg";
  const std::string saving = cad::testing::send_control(
      socket_, "OPEN\n" + opened.string() + "\nSAVEAS\n\n" + saved.string() + "\nCLOSE\n");
  ASSERT_TRUE(std::filesystem::exists(saved)) << saving;

  struct Pair {
    std::string name;
    std::filesystem::path path1, path2;
  };
  std::vector<Pair> pairs = {
      {"a byte copy", drawing, copy},
      {"an ezdxf re-save", drawing, resave(drawing, "resaved.dwg", {})},
      {"the host's SAVEAS", drawing, saved},
      {"a byte copy of surfaces", surfaces, surfaces_copy},
      {"an ezdxf re-save of surfaces", surfaces, resave(surfaces, "surfaces_resaved.dwg", {})},
  };
  // ezdxf saves the drawing as another DXF version (R2013 is the newest this host reads).
  // What the file of that version does not hold is left out of both drawings of the pair,
  // the first then an ezdxf re-save of its own version (equal, above).
  const struct {
    const char* name;
    std::string drawing;
    const char* version;
    const char* without;
  } versions[] = {
      // R2000 has no large radial dimension and no light: ezdxf writes none.
      {"a", drawing, "R2000", "LARGE_RADIAL_DIMENSION"},
      {"a", drawing, "R2010", nullptr},
      // From R2013 ACIS bodies are binary data, which ezdxf cannot make of the text it
      // read: its solids and surfaces are left without a body.
      {"a", drawing, "R2013", "3DSOLID"},
      {"surfaces", surfaces, "R2000", "LIGHT"},
      {"surfaces", surfaces, "R2010", nullptr},
      {"surfaces", surfaces, "R2013", "EXTRUDEDSURFACE"},
  };
  for (const auto& v : versions) {
    const std::string stem = std::string(v.name) + "_" + v.version;
    std::vector<std::string> without;
    if (v.without != nullptr)
      without = {"--without", v.without};
    std::vector<std::string> as = {"--as", v.version};
    as.insert(as.end(), without.begin(), without.end());
    pairs.push_back({"an ezdxf re-save of " + std::string(v.name) + " as " + v.version,
                     without.empty() ? std::filesystem::path(v.drawing)
                                     : resave(v.drawing, stem + "_own.dwg", without),
                     resave(v.drawing, stem + ".dwg", as)});
  }
  size_t same = SameQuestions();
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.name);
    const std::string printed = CompareAndWalk(pair.path1, pair.path2);
    EXPECT_EQ(printed.find("处不同"), std::string::npos) << printed;
    // Counted afresh, so that one pair's failure does not fail the pairs after it.
    const size_t before = same;
    same = SameQuestions();
    EXPECT_EQ(same, before + 1) << testkit::ReadFileBytes(work_ / "cadhost.stderr");
  }
}

TEST_F(CompareChangesTest, TheCountIsCalledIncompleteOnlyWhenADifferenceWasLeftOut) {
  const struct {
    const char* circles;
    bool incomplete;
  } cases[] = {{"1001", false}, {"1002", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.circles);
    const auto many1 = work_ / (std::string("many") + c.circles + "a.dwg");
    const auto many2 = work_ / (std::string("many") + c.circles + "b.dwg");
    const auto made = compare::testing::RunFixtureScript(
        "make_many.py", {many1.string(), many2.string(), c.circles, "0", "0"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::string printed = CompareAndWalk(many1, many2);
    EXPECT_EQ(printed.find(kTruncatedNotice) != std::string::npos, c.incomplete) << printed;
    EXPECT_NE(printed.find("\n第1/1001处不同：变化项\n"), std::string::npos) << printed;
  }
}
