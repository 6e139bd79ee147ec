// Pairs in which one entity alone moved, one pair per kind whose geometry lies beyond what
// a compare reads first: a hatch's loops, a spline's control frame, kinds the host does not
// model, ACIS bodies as ezdxf writes them, shapes drawn from their shape file. Each
// comparison finds that one difference, and TLDIFFNEXT zooms both drawings onto it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>

#include "compare/plugin/plugin_test_fixture.h"
#include "platform/ui/dialogs/input.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

// How far make_moved_alone.py moves the entity in drawing 2.
constexpr double kMoveX = 7;
constexpr double kMoveY = 3;
// What 2-decimal corners leave of a world window.
constexpr double kCornerTolerance = 0.011;

struct Moved {
  std::string kind;
  std::string handle;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // its box in drawing 1
};

struct Window {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double center_x() const { return (x1 + x2) / 2; }
  double center_y() const { return (y1 + y2) / 2; }
};

Window WorldWindow(const cad::Document& document) {
  const platform::win::Rect client = document.view_client();
  const cad::Point3d upper_left = cad::pixel_to_world(document.view(), client, 0, 0);
  const cad::Point3d lower_right =
      cad::pixel_to_world(document.view(), client, client.right, client.bottom);
  return {upper_left.x, lower_right.y, lower_right.x, upper_left.y};
}

class MovedAloneTest : public compare::testing::PluginFixture {
 protected:
  void SetUp() override {
    PluginFixture::SetUp();
    StartHost();
    const auto made = compare::testing::RunFixtureScript("make_moved_alone.py", {work_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // One shape file lies beside its drawings, the other only in the host's Fonts.
    std::filesystem::rename(work_ / "flagfont.shx", install_ / "Fonts" / "flagfont.shx");
    std::ifstream listed(work_ / "moved_alone.txt");
    for (std::string kind, handle, box; listed >> kind >> handle >> box;) {
      Moved row{kind, handle};
      ASSERT_EQ(std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &row.x1, &row.y1, &row.x2, &row.y2), 4);
      moved_.push_back(row);
    }
    user_.answer_containing("是否立即打开对比文件进行浏览", ui::IDYES);
  }
  void Pump() {
    while (host_->pump_one_message()) {
    }
  }
  bool Highlighted(cad::Document* document, const std::string& handle) {
    auto id = document->database().get_object_id(handle);
    auto* entity = id.ok() ? document->database().object_as<cad::Entity>(id.value()) : nullptr;
    return entity != nullptr && host_->is_highlighted(*entity);
  }

  std::vector<Moved> moved_;
};

}  // namespace

TEST_F(MovedAloneTest, EachPairFindsTheOneMovedEntityAndZoomsBothViewsOntoIt) {
  ASSERT_EQ(moved_.size(), 9u);
  for (const Moved& row : moved_) {
    SCOPED_TRACE(row.kind + " " + row.handle);
    const std::string path1 = (work_ / (row.kind + "1.dwg")).string();
    const std::string path2 = (work_ / (row.kind + "2.dwg")).string();
    ui::ScopedUser scoped(&user_);
    host_->type("TLDIFFBTT " + path1 + " " + path2 + "\n");
    const std::vector<std::string> boxes = user_.message_lines();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("\n文件1与文件2的实体有(1)处不同的地方"), std::string::npos)
        << boxes.back();
    cad::Document* doc1 = Open(path1);
    cad::Document* doc2 = Open(path2);
    ASSERT_TRUE(doc1 != nullptr && doc2 != nullptr) << host_->transcript();
    host_->documents().activate(doc1);
    Pump();

    host_->type("TLDIFFNEXT\n");
    Pump();
    EXPECT_TRUE(Highlighted(doc1, row.handle));
    EXPECT_TRUE(Highlighted(doc2, row.handle));
    const Window shown1 = WorldWindow(*doc1);
    const Window shown2 = WorldWindow(*doc2);
    EXPECT_NEAR(shown1.center_x(), (row.x1 + row.x2) / 2, kCornerTolerance);
    EXPECT_NEAR(shown1.center_y(), (row.y1 + row.y2) / 2, kCornerTolerance);
    EXPECT_NEAR(shown2.center_x() - shown1.center_x(), kMoveX, 2 * kCornerTolerance);
    EXPECT_NEAR(shown2.center_y() - shown1.center_y(), kMoveY, 2 * kCornerTolerance);
    // The window is the box grown by half; the view holds it, filling one direction.
    const double wanted_w = 1.5 * (row.x2 - row.x1);
    const double wanted_h = 1.5 * (row.y2 - row.y1);
    const double width = shown1.x2 - shown1.x1;
    const double height = shown1.y2 - shown1.y1;
    EXPECT_GE(width, wanted_w - 2 * kCornerTolerance);
    EXPECT_GE(height, wanted_h - 2 * kCornerTolerance);
    EXPECT_TRUE(std::fabs(width - wanted_w) < 3 * kCornerTolerance ||
                std::fabs(height - wanted_h) < 3 * kCornerTolerance)
        << width << " x " << height << " for " << wanted_w << " x " << wanted_h;
    host_->documents().close(doc2);
    host_->documents().close(doc1);
  }
}
