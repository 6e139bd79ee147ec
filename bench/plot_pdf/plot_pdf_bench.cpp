// Plots an A3 title frame filled with entities (lines, circles, Chinese texts, wide
// polylines) to PDF, to a 150 dpi PNG, to DWF and to PLT, and prints the time and the file
// sizes of each, for each count given, then how the time grew from the smallest count to the
// largest. The first plot of a process pays for loading the fonts; it is timed apart, on the
// empty frame, so that the figures of each count are those of a warm process.
// Usage: plot_pdf_bench [entity count...]   (default: 1000 10000 100000)
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

struct Output {
  plot::PlotFormat format;
  const char* file;
  const char* name;
};
constexpr Output kOutputs[] = {{plot::PlotFormat::kPdf, "frame.pdf", "PDF"},
                               {plot::PlotFormat::kPng, "frame.png", "PNG 150 dpi"},
                               {plot::PlotFormat::kDwf, "frame.dwf", "DWF (SVG)"},
                               {plot::PlotFormat::kPlt, "frame.plt", "PLT"}};
constexpr size_t kOutputCount = sizeof(kOutputs) / sizeof(kOutputs[0]);

plot::PlotRequest frame_request() {
  plot::PlotRequest request;
  request.settings.plot_type = plot::PlotType::kWindow;
  request.settings.window_min = {1000, 500};
  request.settings.window_max = {1420, 797};
  request.media =
      *plot::find_media(plot::iso_file_plotter_media(), "ISO_full_bleed_A3_(420.00_x_297.00_MM)");
  return request;
}

// Plots `db` to `output` in the folder; the seconds it took, or a negative number on failure.
double plot_once(const Database& db, const Output& output, const std::filesystem::path& folder,
                 std::uintmax_t* bytes, size_t* entities) {
  plot::PlotRequest request = frame_request();
  request.format = output.format;
  request.output = folder / output.file;
  auto start = std::chrono::steady_clock::now();
  auto result = plot::plot_layout(db, request);
  double took = seconds_since(start);
  if (!result.ok()) {
    std::printf("plot failed: %s\n", result.error().message.c_str());
    return -1;
  }
  *bytes = std::filesystem::file_size(request.output);
  *entities = result.value().entities_plotted;
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i)
    counts.push_back(std::max(0, std::atoi(argv[i])));
  if (counts.empty())
    counts = {1000, 10000, kDefaultEntityCount * 10};
  platform::fs::ScratchFolder scratch("plot-bench");
  std::filesystem::path folder = scratch.path();
  std::string command = "PATH=\"$(getconf PATH)\" python3 '" + std::string(ATELION_SOURCE_DIR) +
                        "/platform/cad/plot/testdata/make_plot_fixtures.py' '" + folder.string() +
                        "'";
  if (std::system(command.c_str()) != 0)
    return 1;

  std::uintmax_t bytes = 0;
  size_t entities = 0;
  {
    Database frame;
    if (!frame.read_dxf_file(folder / "frame_a3.dxf").ok())
      return 1;
    double first = plot_once(frame, kOutputs[0], folder, &bytes, &entities);
    double second = plot_once(frame, kOutputs[0], folder, &bytes, &entities);
    if (first < 0 || second < 0)
      return 1;
    std::printf("start-up: the empty frame's first PDF %.3f s, the next %.3f s\n", first, second);
  }
  std::vector<std::array<double, kOutputCount>> times;
  for (int count : counts) {
    Database db;
    if (!db.read_dxf_file(folder / "frame_a3.dxf").ok())
      return 1;
    fill(db, count);
    std::array<double, kOutputCount> row{};
    for (size_t o = 0; o < kOutputCount; ++o) {
      row[o] = plot_once(db, kOutputs[o], folder, &bytes, &entities);
      if (row[o] < 0)
        return 1;
      std::printf("%s: %zu entities plotted in %.3f s, %ju bytes\n", kOutputs[o].name, entities,
                  row[o], bytes);
    }
    times.push_back(row);
  }
  if (counts.size() > 1 && counts.front() > 0) {
    double grown = static_cast<double>(counts.back()) / counts.front();
    for (size_t o = 0; o < kOutputCount; ++o) {
      std::printf("%s: %gx the entities took %.1fx the time\n", kOutputs[o].name, grown,
                  times.front()[o] > 0 ? times.back()[o] / times.front()[o] : 0.0);
    }
  }
  std::filesystem::remove_all(folder);
  return 0;
}
