// Plots an A3 title frame filled up to 10,000 entities (lines, circles, Chinese texts,
// wide polylines) to PDF and to a 150 dpi PNG, and prints the time and the file sizes.
// Usage: plot_pdf_bench [entity count]
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/cad/db/object_factory.h"
#include "platform/cad/plot/plot_engine.h"
#include "platform/fs/test_folder.h"

namespace {

namespace dxf = platform::cad::dxf;
using platform::cad::Database;
namespace plot = platform::cad::plot;

constexpr int kDefaultEntityCount = 10000;

std::vector<dxf::Tag> head(const char* subclass) {
  return {{100, "AcDbEntity"}, {8, "0"}, {100, subclass}};
}

void add(Database& db, const char* type, std::vector<dxf::Tag> tags) {
  // Appending to model space fails only for an owner that is no block.
  (void)db.append_entity(platform::cad::new_entity(type, std::move(tags)));
}

void fill(Database& db, int count) {
  // A grid of cells inside the frame at (1000, 500) - (1420, 797).
  for (int i = 0; i < count; ++i) {
    double x = 1030 + (i % 100) * 3.8, y = 510 + ((i / 100) % 70) * 4.0;
    std::vector<dxf::Tag> t;
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5:
        t = head("AcDbLine");
        t.insert(t.end(), {dxf::real_tag(10, x), dxf::real_tag(20, y), dxf::real_tag(11, x + 3),
                           dxf::real_tag(21, y + 2)});
        add(db, "LINE", t);
        break;
      case 6:
      case 7:
        t = head("AcDbCircle");
        t.insert(t.end(),
                 {dxf::real_tag(10, x + 1.5), dxf::real_tag(20, y + 1.5), dxf::real_tag(40, 1.2)});
        add(db, "CIRCLE", t);
        break;
      case 8:
        t = head("AcDbText");
        t.insert(t.end(), {dxf::real_tag(10, x),
                           dxf::real_tag(20, y),
                           dxf::real_tag(40, 1.5),
                           {1, "图" + std::to_string(i)}});
        t.push_back({100, "AcDbText"});
        add(db, "TEXT", t);
        break;
      default:
        t = head("AcDbPolyline");
        t.insert(t.end(), {dxf::integer_tag(90, 2), dxf::integer_tag(70, 0), dxf::real_tag(43, 0.5),
                           dxf::real_tag(10, x), dxf::real_tag(20, y), dxf::real_tag(10, x + 3),
                           dxf::real_tag(20, y)});
        add(db, "LWPOLYLINE", t);
        break;
    }
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : kDefaultEntityCount;
  platform::fs::ScratchFolder scratch("plot-bench");
  std::filesystem::path folder = scratch.path();
  std::string command = "PATH=\"$(getconf PATH)\" python3 '" + std::string(ATELION_SOURCE_DIR) +
                        "/platform/cad/plot/testdata/make_plot_fixtures.py' '" + folder.string() +
                        "'";
  if (std::system(command.c_str()) != 0)
    return 1;
  Database db;
  if (!db.read_dxf_file(folder / "frame_a3.dxf").ok())
    return 1;
  fill(db, count);

  plot::PlotRequest request;
  request.settings.plot_type = plot::PlotType::kWindow;
  request.settings.window_min = {1000, 500};
  request.settings.window_max = {1420, 797};
  request.media =
      *plot::find_media(plot::iso_file_plotter_media(), "ISO_full_bleed_A3_(420.00_x_297.00_MM)");
  struct Output {
    plot::PlotFormat format;
    const char* file;
    const char* name;
  };
  for (const Output& output : {Output{plot::PlotFormat::kPdf, "frame.pdf", "PDF"},
                               Output{plot::PlotFormat::kPng, "frame.png", "PNG 150 dpi"},
                               Output{plot::PlotFormat::kDwf, "frame.dwf", "DWF (SVG)"},
                               Output{plot::PlotFormat::kPlt, "frame.plt", "PLT"}}) {
    request.format = output.format;
    request.output = folder / output.file;
    auto start = std::chrono::steady_clock::now();
    auto result = plot::plot_layout(db, request);
    double took = seconds_since(start);
    if (!result.ok()) {
      std::printf("plot failed: %s\n", result.error().message.c_str());
      return 1;
    }
    std::printf("%s: %zu entities plotted in %.3f s, %ju bytes\n", output.name,
                result.value().entities_plotted, took,
                static_cast<std::uintmax_t>(std::filesystem::file_size(request.output)));
  }
  std::filesystem::remove_all(folder);
  return 0;
}
