// Compiled shape files beyond what a drawing's fixture shows: a fractional arc, shapes that
// call themselves without end, and files that are no shape files at all.
#include "platform/cad/entities/shape_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace platform::cad {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A "AutoCAD-86 shapes 1.1" file of {number: (name, codes)}.
std::string Shx(const std::map<int, std::pair<std::string, std::string>>& shapes) {
  auto u16 = [](int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  };
  std::string index, records;
  for (const auto& [number, shape] : shapes) {
    const std::string record = shape.first + std::string(1, '\0') + shape.second;
    index += u16(number) + u16(static_cast<int>(record.size()));
    records += record;
  }
  return "AutoCAD-86 shapes 1.1\r\n\x1a" + u16(shapes.begin()->first) +
         u16(shapes.rbegin()->first) + u16(static_cast<int>(shapes.size())) + index + records +
         "EOF";
}

std::string Codes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes)
    out += static_cast<char>(b);
  return out;
}

struct Box {
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
};

Box BoxOf(const std::vector<Point2d>& points) {
  Box b;
  for (const Point2d& p : points) {
    b.x1 = std::fmin(b.x1, p.x);
    b.y1 = std::fmin(b.y1, p.y);
    b.x2 = std::fmax(b.x2, p.x);
    b.y2 = std::fmax(b.y2, p.y);
  }
  return b;
}

// A fractional arc of radius 3 from 55 to 120 degrees, counter-clockwise: the offsets are
// 56 (of 256ths of 45 degrees) into octant 1 and 170 into octant 2, which it spans.
TEST(ShapeFileTest, AFractionalArcRunsFromItsStartToItsEndOffset) {
  const std::optional<ShapeFile> file =
      ShapeFile::parse(Shx({{130, {"ARC", Codes({11, 56, 170, 0, 3, 0x12, 0})}}}));
  ASSERT_TRUE(file.has_value());
  const std::optional<std::vector<Point2d>> points = file->stroke_points("arc");
  ASSERT_TRUE(points.has_value());
  const double start = (45 + 56 * 45.0 / 256) * kPi / 180;
  const double end = (90 + 170 * 45.0 / 256) * kPi / 180;
  // The shape starts on the arc at its start angle.
  const Point2d center{-3 * std::cos(start), -3 * std::sin(start)};
  const Box box = BoxOf(*points);
  EXPECT_NEAR(box.x1, center.x + 3 * std::cos(end), 1e-9);
  EXPECT_NEAR(box.x2, 0, 1e-9);
  EXPECT_NEAR(box.y1, 0, 1e-9) << "it ends higher than it starts";
  EXPECT_NEAR(box.y2, center.y + 3, 1e-9) << "through 90 degrees";
}

TEST(ShapeFileTest, ShapesThatCallEachOtherWithoutEndStop) {
  // Each draws a step and calls itself and the other fifty times each: followed to the
  // depth subshapes may nest, that would be 100^8 calls.
  std::string a = Codes({0x10});
  std::string b = Codes({0x14});
  for (int i = 0; i < 50; ++i) {
    a += Codes({7, 130, 7, 131});
    b += Codes({7, 131, 7, 130});
  }
  const std::optional<ShapeFile> file =
      ShapeFile::parse(Shx({{130, {"A", a + Codes({0})}}, {131, {"B", b + Codes({0})}}}));
  ASSERT_TRUE(file.has_value());
  const std::optional<std::vector<Point2d>> points = file->stroke_points("A");
  ASSERT_TRUE(points.has_value());
  EXPECT_FALSE(points->empty());
}

TEST(ShapeFileTest, OtherFilesAreNoShapeFiles) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"the host's stand-in font", "; shape font of the CAD host stand-in\r\n"},
      {"a big font", "AutoCAD-86 bigfont 1.0\r\n\x1a"},
      {"empty", ""},
      {"a signature without its end mark", "AutoCAD-86 shapes 1.0"},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(ShapeFile::parse(c.bytes).has_value()) << c.what;
  // Cut short: what is there is read, nothing beyond.
  std::string cut = Shx({{130, {"LINE", Codes({0xA0, 0})}}});
  cut.resize(cut.size() - 6);
  const std::optional<ShapeFile> file = ShapeFile::parse(cut);
  ASSERT_TRUE(file.has_value());
  EXPECT_FALSE(file->stroke_points("LINE").has_value());
}

}  // namespace
}  // namespace platform::cad
