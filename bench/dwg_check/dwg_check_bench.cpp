// The drawing check over generated drawings, per drawing: open, collect the frames, check
// layers and fonts, close; beside a plain read of the same file with the host's DXF reader
// (what cad_dxf_bench measures). Prints the medians in milliseconds.
// Usage: dwg_check_bench [DRAWINGS [FRAMES]]   (default 20 drawings of 10 frames)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "cadplugin/tools/dwg_check/check_columns.h"
#include "cadplugin/tools/dwg_check/frame_collection.h"
#include "cadplugin/tools/dwg_check/standard_checks.h"
#include "platform/cad/db/database.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/documents.h"
#include "platform/win/test_desktop.h"

namespace cad = platform::cad;

namespace {

constexpr int kDefaultDrawings = 20;
constexpr int kDefaultFrames = 10;

}  // namespace

int main(int argc, char** argv) {
  const int drawings = argc > 1 ? std::atoi(argv[1]) : kDefaultDrawings;
  const int frames = argc > 2 ? std::atoi(argv[2]) : kDefaultFrames;
  platform::win::testing::TestDesktop desktop;
  const std::filesystem::path folder = desktop.folder() / "drawings";
  std::filesystem::create_directories(folder);
  const std::string make = "PATH=\"$(getconf PATH)\" python3 '" ATELION_SOURCE_DIR
                           "/bench/dwg_check/make_bench_drawings.py' '" +
                           folder.string() + "' " + std::to_string(drawings) + " " +
                           std::to_string(frames);
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "the drawings could not be made\n");
    return 1;
  }
  cad::HostOptions options;
  options.load_registered = false;
  cad::CadHost host(options);
  CheckColumns columns;
  columns.columns = {{"图名", "图名", true, 100, true, 3},
                     {"图号", "图号", true, 100, true, 4},
                     {"比例", "比例", false, 100, true, 5}};
  columns.drawNameKey = "图名";
  columns.drawCodeKey = "图号";
  columns.signCodes = {{"设计", "SJ"}};
  FrameSettings settings;
  settings.blockName = "TK_";
  settings.scaleTag = "比例";
  const StandardLayers standard = {{"WALL", "1|Continuous"}, {"DOOR", "2|"}};
  FrameCollector collector(host, columns, settings);

  std::vector<double> checks, reads;
  size_t listed = 0;
  for (int d = 0; d < drawings; ++d) {
    const std::filesystem::path file = folder / ("D" + std::to_string(d) + ".dxf");
    auto start = bench::Clock::now();
    {
      cad::Database db;
      if (!db.read_dxf_file(file).ok())
        return 1;
    }
    reads.push_back(bench::Seconds(start) * 1000);

    start = bench::Clock::now();
    platform::Result<cad::Document*> opened = host.documents().open(file);
    if (!opened.ok())
      return 1;
    collector.CollectFrames(std::to_string(d));
    listed += CheckLayers(opened.value()->database(), standard).size();
    listed += CollectMissingFontStyles(host, opened.value()->database()).size();
    host.documents().close(opened.value());
    checks.push_back(bench::Seconds(start) * 1000);
  }
  std::printf("drawings %d, frames each %d, frames found %zu, layer and font rows %zu\n", drawings,
              frames, collector.frames().size(), listed);
  std::printf("check per drawing (median ms): %.1f\n", bench::Median(checks));
  std::printf("DXF read per drawing (median ms): %.1f\n", bench::Median(reads));
  return 0;
}
