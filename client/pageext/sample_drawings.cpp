// sample_drawings FOLDER: writes the sample drawings that the pages' runCAD opens,
// "tmp.dwg" (an empty sheet with its border) and "tztest.dwg" (a sheet with a title
// block), into FOLDER (made when missing). The build runs it beside the client program.
// Like every drawing this system writes, they are DXF text under their drawing names.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/object_factory.h"

namespace {

namespace cad = platform::cad;

// An A3 sheet in millimetres, its border 10 mm in, the title block in its corner.
constexpr double kSheetWidthMm = 420;
constexpr double kSheetHeightMm = 297;
constexpr double kBorderMm = 10;
constexpr double kTitleWidthMm = 180;
constexpr double kTitleHeightMm = 40;
constexpr double kTitleTextMm = 5;

std::unique_ptr<cad::Entity> Line(double x0, double y0, double x1, double y1) {
  return cad::new_entity("LINE", {{100, "AcDbEntity"},
                                  {8, "0"},
                                  {100, "AcDbLine"},
                                  cad::dxf::real_tag(10, x0),
                                  cad::dxf::real_tag(20, y0),
                                  cad::dxf::real_tag(30, 0),
                                  cad::dxf::real_tag(11, x1),
                                  cad::dxf::real_tag(21, y1),
                                  cad::dxf::real_tag(31, 0)});
}

std::unique_ptr<cad::Entity> Text(double x, double y, const std::string& text) {
  return cad::new_entity("TEXT", {{100, "AcDbEntity"},
                                  {8, "0"},
                                  {100, "AcDbText"},
                                  cad::dxf::real_tag(10, x),
                                  cad::dxf::real_tag(20, y),
                                  cad::dxf::real_tag(30, 0),
                                  cad::dxf::real_tag(40, kTitleTextMm),
                                  {1, text},
                                  {100, "AcDbText"}});
}

bool Rectangle(cad::Database& db, double x0, double y0, double x1, double y1) {
  const double corners[][4] = {
      {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
  for (const auto& c : corners)
    if (!db.append_entity(Line(c[0], c[1], c[2], c[3])).ok())
      return false;
  return true;
}

bool Write(const std::filesystem::path& path, bool with_title) {
  std::unique_ptr<cad::Database> db = cad::Database::create_default();
  if (!Rectangle(*db, 0, 0, kSheetWidthMm, kSheetHeightMm) ||
      !Rectangle(*db, kBorderMm, kBorderMm, kSheetWidthMm - kBorderMm, kSheetHeightMm - kBorderMm))
    return false;
  if (with_title) {
    const double right = kSheetWidthMm - kBorderMm;
    const double left = right - kTitleWidthMm;
    if (!Rectangle(*db, left, kBorderMm, right, kBorderMm + kTitleHeightMm) ||
        !db->append_entity(Text(left + kTitleTextMm, kBorderMm + kTitleHeightMm / 2, "测试图纸"))
             .ok())
      return false;
  }
  auto saved = db->save_as(path);
  if (!saved.ok()) {
    std::fprintf(stderr, "sample_drawings: %s: %s\n", path.c_str(), saved.error().message.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_drawings FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "sample_drawings: %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  return Write(folder / "tmp.dwg", false) && Write(folder / "tztest.dwg", true) ? 0 : 1;
}
