// The drawing check's frame collection at growing frame counts, one drawing each, on an
// in-process host: every frame's name read from the texts of its window, every tenth
// frame repeating a code; beside it the batch manager's recognition of the same drawing.
// Prints the time of each and the time per thousand frames: a line whose per-frame time
// stays flat as the frames double is linear.
// Usage: dwg_check_frames_bench [FRAMES...]   (default 250 500 1000 2000 4000)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"
#include "cadplugin/tools/dwg_check/check_columns.h"
#include "cadplugin/tools/dwg_check/frame_collection.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/documents.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i)
    counts.push_back(std::atoi(argv[i]));
  if (counts.empty())
    counts = {250, 500, 1000, 2000, 4000};
  platform::win::testing::TestDesktop desktop;
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  cad::HostOptions options;
  options.load_registered = false;
  cad::CadHost host(options);
  CAcorelModule module(host);
  CPlotCheckSettings& s = module.plotCheck;
  s.T0_BlockName = "TK_";
  s.T0_MarkDwgName = "图名";
  s.T0_MarkDwgCode = "图号";
  s.FileNameTemplet = "{DrawCode} {DrawName}";

  CheckColumns columns;
  columns.columns = {{"图名", "图名", true, 100, true, 3},
                     {"图号", "图号", true, 100, true, 4},
                     {"比例", "比例", false, 100, true, 5}};
  columns.drawNameKey = "图名";
  columns.drawCodeKey = "图号";
  FrameSettings settings;
  settings.blockName = "TK_";
  settings.dnGetType = 1;
  settings.dnLT = "LT";
  settings.dnRT = "RT";
  settings.dnLB = "LB";
  settings.dnRB = "RB";
  settings.scaleTag = "比例";

  std::printf("| frames | open | check | per 1,000 | errors | recognition | per 1,000 |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (int frames : counts) {
    const std::filesystem::path file = desktop.folder() / ("F" + std::to_string(frames) + ".dxf");
    const std::string make = "PATH=\"$(getconf PATH)\" python3 '" ATELION_SOURCE_DIR
                             "/bench/dwg_check/make_frame_drawing.py' '" +
                             file.string() + "' " + std::to_string(frames);
    if (std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "the drawing could not be made\n");
      return 1;
    }
    auto start = bench::Clock::now();
    platform::Result<cad::Document*> opened = host.documents().open(file);
    if (!opened.ok())
      return 1;
    const double open = bench::Seconds(start);

    FrameCollector collector(host, columns, settings);
    start = bench::Clock::now();
    collector.CollectFrames("1");
    const double check = bench::Seconds(start);

    auto manager = std::make_unique<CDlgVantorMultPlot>(module, ui::kNoWindow);
    CDlgVantorMultPlot& batch = *manager;
    module.plotManager = std::move(manager);
    batch.m_batch.m_arrFileNames = {file.filename().string()};
    batch.m_batch.m_arrLocalFiles = {file.string()};
    batch.m_batch.m_arrFileIds = {"1"};
    batch.m_batch.m_arrFileVers = {"1"};
    if (!batch.create_modeless().ok() || !batch.InitManager())
      return 1;
    start = bench::Clock::now();
    batch.m_search.SearchFrames(batch.m_wndGrid.row(0));
    const double recognition = bench::Seconds(start);
    const size_t recognised = batch.m_batch.TickedFrameRows().size();
    module.plotManager.reset();
    host.documents().close(opened.value());

    if (collector.frames().size() != static_cast<size_t>(frames) ||
        recognised != static_cast<size_t>(frames)) {
      std::fprintf(stderr, "frames found: %zu by the check, %zu by the recognition, of %d\n",
                   collector.frames().size(), recognised, frames);
      return 1;
    }
    std::printf("| %d | %.2f s | %.2f s | %.3f s | %d | %.2f s | %.3f s |\n", frames, open, check,
                check * 1000 / frames, collector.errors(), recognition,
                recognition * 1000 / frames);
    std::fflush(stdout);
  }
  return 0;
}
