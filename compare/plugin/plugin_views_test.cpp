// After a comparison answered Yes: the two drawings tiled and recoloured, and their views
// following each other, driven by window messages to the drawing views and by typed ZOOMs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "compare/plugin/plugin_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/input.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace ui = platform::ui;
namespace win = platform::win;

namespace {

constexpr win::Uint kWmMouseMove = 0x0200;
constexpr win::Uint kWmLButtonUp = 0x0202;
constexpr win::Uint kWmMButtonDown = 0x0207;
constexpr win::Uint kWmMButtonUp = 0x0208;
constexpr win::Uint kWmMouseWheel = 0x020A;
// What 2-decimal corners leave of a world window.
constexpr double kCornerTolerance = 0.011;

struct Corners {
  cad::Point3d upper_left;
  cad::Point3d lower_right;
};

Corners WorldWindow(const cad::Document& document) {
  const win::Rect client = document.view_client();
  return {cad::pixel_to_world(document.view(), client, 0, 0),
          cad::pixel_to_world(document.view(), client, client.right, client.bottom)};
}

void ExpectSameWindow(const cad::Document& a, const cad::Document& b) {
  const Corners ca = WorldWindow(a);
  const Corners cb = WorldWindow(b);
  EXPECT_NEAR(ca.upper_left.x, cb.upper_left.x, kCornerTolerance);
  EXPECT_NEAR(ca.upper_left.y, cb.upper_left.y, kCornerTolerance);
  EXPECT_NEAR(ca.lower_right.x, cb.lower_right.x, kCornerTolerance);
  EXPECT_NEAR(ca.lower_right.y, cb.lower_right.y, kCornerTolerance);
}

class PluginViewsTest : public compare::testing::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    StartHost();
    a_ = Pair("a.dwg");
    b_ = Pair("b.dwg");
    other_ = (work_ / "other.dxf").string();
    cad::testing::make_drawing(other_);
    ASSERT_TRUE(host_->documents().open(other_).ok());
  }
  // TLDIFFBTT answered Yes; drawing 1 is then the document the user works in.
  void Compare(const std::string& path1, const std::string& path2) {
    ui::ScopedUser scoped(&user_);
    user_.answer_containing("是否立即打开对比文件进行浏览", ui::IDYES);
    host_->type("TLDIFFBTT " + path1 + " " + path2 + "\n");
    doc1_ = Open(path1);
    doc2_ = Open(path2);
    ASSERT_NE(doc1_, nullptr) << host_->transcript();
    ASSERT_NE(doc2_, nullptr);
    host_->documents().activate(doc1_);
  }
  void Pump() {
    while (host_->pump_one_message()) {
    }
  }
  void Wheel(cad::Document* document, int notches) {
    const win::Rect client = document->view_client();
    const win::LParam at = (client.right / 2) | ((client.bottom / 2) << 16);
    ASSERT_TRUE(win::post_message(document->view_window(), kWmMouseWheel,
                                  static_cast<win::WParam>(notches * 120) << 16, at)
                    .ok());
  }
  void Release(cad::Document* document) {
    ASSERT_TRUE(win::post_message(document->view_window(), kWmLButtonUp, 0, 0).ok());
  }
  // A view no propagation would send.
  void Mark(cad::Document* document) {
    cad::ViewState marked = document->view();
    marked.center = {1234.5, -987.25};
    host_->documents().set_view(*document, marked);
  }
  bool Marked(const cad::Document* document) const {
    return document->view().center.x == 1234.5 && document->view().center.y == -987.25;
  }
  // TLDIFFTBLL: checks the rows named in `rows`, sets "是否同步浏览", OK.
  void ChooseSynced(const std::vector<std::string>& rows, bool sync) {
    chosen_rows_ = rows;
    chosen_sync_ = sync;
    if (!sync_dialog_scripted_) {
      // The rule stays with the user: it reads what this call left in the members.
      user_.on_dialog(202, [this](const ui::DialogShown& shown) {
        auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
        auto* list = dialog->item_as<ui::ListView>(215);
        for (int row = 0; row < list->item_count(); ++row) {
          bool wanted = false;
          for (const std::string& name : chosen_rows_)
            wanted = wanted || name == list->item_text(row, 0);
          list->set_check(row, wanted);
        }
        dialog->item_as<ui::Button>(216)->set_check(chosen_sync_ ? ui::BST_CHECKED
                                                                 : ui::BST_UNCHECKED);
        ui::click_item(shown.hwnd, ui::IDOK);
      });
      sync_dialog_scripted_ = true;
    }
    ui::ScopedUser scoped(&user_);
    host_->type("TLDIFFTBLL\n");
  }

  std::vector<std::string> chosen_rows_;
  bool chosen_sync_ = true;
  bool sync_dialog_scripted_ = false;
  std::string a_, b_, other_;
  cad::Document* doc1_ = nullptr;
  cad::Document* doc2_ = nullptr;
};

}  // namespace

TEST_F(PluginViewsTest, AYesTilesThePairMinimisesTheRestAndRecoloursBoth) {
  Compare(a_, b_);
  const win::Rect r1 = win::get_window_rect(doc1_->frame_window());
  const win::Rect r2 = win::get_window_rect(doc2_->frame_window());
  EXPECT_FALSE(win::is_iconic(doc1_->frame_window()));
  EXPECT_FALSE(win::is_iconic(doc2_->frame_window()));
  EXPECT_TRUE(r1.right <= r2.left || r2.right <= r1.left);  // side by side
  EXPECT_EQ(r1.right - r1.left, r2.right - r2.left);
  EXPECT_TRUE(win::is_iconic(Open(other_)->frame_window()));

  const cad::Color grey = cad::Color::from_rgb(127, 127, 127);
  for (cad::Document* document : {doc1_, doc2_}) {
    const cad::Database& db = document->database();
    for (cad::ObjectId id : db.layer_table()->records())
      EXPECT_EQ(db.object_as<cad::LayerTableRecord>(id)->color(), grey);
  }
  auto color_of = [](cad::Document* document, const std::string& handle) {
    const cad::Database& db = document->database();
    return db.object_as<cad::Entity>(db.get_object_id(handle).value())->color();
  };
  for (const compare::testing::FixtureCase& c : compare::testing::ReadCases("cases.txt")) {
    SCOPED_TRACE(c.handle + " " + c.expected + " " + c.property);
    if (c.expected == "changed") {
      EXPECT_EQ(color_of(doc1_, c.handle), cad::Color::from_rgb(0, 255, 0));
      EXPECT_EQ(color_of(doc2_, c.handle), cad::Color::from_rgb(0, 255, 0));
    } else if (c.expected == "only1") {
      EXPECT_EQ(color_of(doc1_, c.handle), cad::Color::from_rgb(0, 0, 255));
    } else if (c.expected == "only2") {
      EXPECT_EQ(color_of(doc2_, c.handle), cad::Color::from_rgb(255, 0, 0));
    }
  }
  // In memory only: the files are as ezdxf wrote them.
  EXPECT_EQ(compare::testing::ReadLines(a_),
            compare::testing::ReadLines(compare::testing::PairFixture("a.dwg")));
}

// Paths relative to the working folder open the drawings and reach them with the mark
// commands; one file as both drawings gets both passes.
TEST_F(PluginViewsTest, RelativePathsAndOneFileForBothAreRecoloured) {
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(work_);
  Compare("a.dwg", "b.dwg");
  std::filesystem::current_path(before);
  EXPECT_EQ(doc1_->file_name(), std::filesystem::path(a_));
  const cad::Database& db = doc2_->database();
  const cad::ObjectId layer0 = db.layer_table()->get_at("0");
  EXPECT_EQ(db.object_as<cad::LayerTableRecord>(layer0)->color(),
            cad::Color::from_rgb(127, 127, 127));
}

TEST_F(PluginViewsTest, AWheelStepIsFollowedAndNotEchoedAndATypedZoomToo) {
  Compare(a_, b_);
  Wheel(doc1_, 2);
  ASSERT_TRUE(host_->pump_one_message());  // the wheel step: drawing 1 zooms
  const cad::ViewState zoomed = doc1_->view();
  Pump();  // the button-up the hook posted: drawing 2 follows
  ExpectSameWindow(*doc1_, *doc2_);
  EXPECT_EQ(doc1_->view(), zoomed);  // nothing came back

  // A ZOOM typed after the mouse propagation is followed as well.
  host_->type("ZOOM\nE\n");
  Pump();
  EXPECT_FALSE(doc1_->view() == zoomed);
  ExpectSameWindow(*doc1_, *doc2_);
  // A middle-button pan of drawing 1 (the hook sees the release before the view does, as
  // WH_GETMESSAGE does: it is released where the mouse last moved).
  const win::Hwnd view1 = doc1_->view_window();
  ASSERT_TRUE(win::post_message(view1, kWmMButtonDown, 0, 100 | (100 << 16)).ok());
  ASSERT_TRUE(win::post_message(view1, kWmMouseMove, 0, 160 | (130 << 16)).ok());
  ASSERT_TRUE(win::post_message(view1, kWmMButtonUp, 0, 160 | (130 << 16)).ok());
  const cad::ViewState before_pan = doc2_->view();
  Pump();
  EXPECT_FALSE(doc2_->view() == before_pan);
  ExpectSameWindow(*doc1_, *doc2_);
  // And a lower-case one, whose command name the host reports as "ZOOM".
  Wheel(doc1_, -1);
  Pump();
  host_->type("zoom\ne\n");
  Pump();
  ExpectSameWindow(*doc1_, *doc2_);
}

TEST_F(PluginViewsTest, NothingFollowsWhereThereIsNothingToFollow) {
  Compare(a_, b_);
  // A release over drawing 2's view while drawing 1's is the current one.
  Mark(doc1_);
  Release(doc2_);
  Pump();
  EXPECT_TRUE(Marked(doc1_));
  // A release over a view that has not moved since its last propagation.
  Release(doc1_);
  Pump();
  Mark(doc2_);
  Release(doc1_);
  Pump();
  EXPECT_TRUE(Marked(doc2_));
  // Synchronising switched off: the documents stay tiled, no view follows.
  ChooseSynced({a_, b_}, false);
  Mark(doc2_);
  Wheel(doc1_, 1);
  Pump();
  EXPECT_TRUE(Marked(doc2_));
  EXPECT_FALSE(win::is_iconic(doc2_->frame_window()));
  // One row checked: nothing is synchronised any more.
  ChooseSynced({a_}, true);
  Wheel(doc1_, 1);
  Pump();
  EXPECT_TRUE(Marked(doc2_));
  // Both again, synchronised: followed.
  ChooseSynced({a_, b_}, true);
  Wheel(doc1_, 1);
  Pump();
  ExpectSameWindow(*doc1_, *doc2_);
}

// The dialog pre-checks a row only for a name of the same letter case.
TEST_F(PluginViewsTest, TheSyncDialogPreChecksNamesOfTheSameCase) {
  Compare(a_, b_);
  std::vector<std::pair<std::string, bool>> rows;
  ui::ScopedUser scoped(&user_);
  user_.on_dialog(202, [&](const ui::DialogShown& shown) {
    auto* dialog = ui::Dialog::from_hwnd(shown.hwnd);
    auto* list = dialog->item_as<ui::ListView>(215);
    for (int row = 0; row < list->item_count(); ++row)
      rows.emplace_back(list->item_text(row, 0), list->check(row));
    EXPECT_EQ(dialog->item_as<ui::Button>(216)->check(), ui::BST_CHECKED);
    ui::click_item(shown.hwnd, ui::IDCANCEL);
  });
  host_->type("TLDIFFTBLL\n");
  const std::vector<std::pair<std::string, bool>> expected = {
      {other_, false}, {a_, true}, {b_, true}};
  EXPECT_EQ(rows, expected);
}

// TLDIFFNEXT over a pair holding every kind the host keeps beyond the common ones, one of
// each moved by (7, 3) in drawing 2: each step highlights one more changed entity and
// zooms both drawings onto it, the window grown by half about its centre.
TEST_F(PluginViewsTest, EachKindWalkedToIsZoomedToInBothDrawings) {
  const cad::testing::ScriptRun made = cad::testing::run_python_script(
      ATELION_SOURCE_DIR "/platform/cad/testdata/make_every_kind.py", {work_.string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  struct Row {
    std::string kind;
    bool has_box = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };
  std::map<std::string, Row> changed;  // by handle
  std::ifstream listed(work_ / "every_kind.txt");
  for (std::string handle, expected, kind, box; listed >> handle >> expected >> kind >> box;) {
    if (expected != "changed")
      continue;
    Row row{kind};
    row.has_box = box != "-" && std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &row.x1, &row.y1,
                                            &row.x2, &row.y2) == 4;
    changed[handle] = row;
  }
  ASSERT_GE(changed.size(), 24u);
  Compare((work_ / "kinds1.dwg").string(), (work_ / "kinds2.dwg").string());
  Pump();
  auto center = [](const cad::Document& document) {
    const Corners c = WorldWindow(document);
    return cad::Point2d{(c.upper_left.x + c.lower_right.x) / 2,
                        (c.upper_left.y + c.lower_right.y) / 2};
  };
  std::set<std::string> walked;
  for (size_t step = 0; step < changed.size(); ++step) {
    host_->type("TLDIFFNEXT\n");
    Pump();
    std::string handle;
    for (const auto& [h, row] : changed) {
      auto id = doc1_->database().get_object_id(h);
      auto* entity = id.ok() ? doc1_->database().object_as<cad::Entity>(id.value()) : nullptr;
      if (entity != nullptr && host_->is_highlighted(*entity) && !walked.count(h))
        handle = h;
    }
    ASSERT_FALSE(handle.empty()) << "step " << step << " highlighted nothing new";
    walked.insert(handle);
    const Row& row = changed.at(handle);
    SCOPED_TRACE(row.kind + " " + handle);
    const cad::Point2d c1 = center(*doc1_);
    const cad::Point2d c2 = center(*doc2_);
    // The same place in both, the moved one moved.
    EXPECT_NEAR(c2.x - c1.x, 7, 2 * kCornerTolerance);
    EXPECT_NEAR(c2.y - c1.y, 3, 2 * kCornerTolerance);
    if (!row.has_box)
      continue;
    // A dimension's text is boxed by an estimate.
    const double slack = row.kind.find("DIMENSION") != std::string::npos ? 2.0 : kCornerTolerance;
    EXPECT_NEAR(c1.x, (row.x1 + row.x2) / 2, slack);
    EXPECT_NEAR(c1.y, (row.y1 + row.y2) / 2, slack);
    const Corners shown = WorldWindow(*doc1_);
    const double width = shown.lower_right.x - shown.upper_left.x;
    const double height = shown.upper_left.y - shown.lower_right.y;
    // The window is the box grown by half; the view holds it, filling one direction.
    const double wanted_w = 1.5 * (row.x2 - row.x1);
    const double wanted_h = 1.5 * (row.y2 - row.y1);
    EXPECT_GE(width, wanted_w - 2 * slack);
    EXPECT_GE(height, wanted_h - 2 * slack);
    EXPECT_TRUE(std::fabs(width - wanted_w) < 2 * slack + 0.01 ||
                std::fabs(height - wanted_h) < 2 * slack + 0.01)
        << width << " x " << height << " for " << wanted_w << " x " << wanted_h;
  }
  EXPECT_EQ(walked.size(), changed.size());
}
