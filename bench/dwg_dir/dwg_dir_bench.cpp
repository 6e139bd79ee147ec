// The drawing directory at growing sizes, on an in-process host: the extraction of a
// product-area data file of N drawings, and the generation of the sheets of a directory of
// N rows (four books) from the test templates, with the save dialog answered. Prints the
// time of each and the time per thousand rows: a line whose per-row time stays flat as N
// doubles is linear.
// Usage: dwg_dir_bench [ROWS...]   (default 5000 20000 40000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "cadplugin/core/base/module_state.h"
#include "cadplugin/tools/dwg_dir/book_settings.h"
#include "cadplugin/tools/dwg_dir/dlg_dwg_dir.h"
#include "cadplugin/tools/dwg_dir/product_data.h"
#include "cadplugin/tools/dwg_dir/sheet_generator.h"
#include "platform/cad/host/cad_host.h"
#include "platform/fs/whole_file.h"
#include "platform/text/encoding.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"

namespace cad = platform::cad;
namespace ui = platform::ui;

namespace {

constexpr int kBooks = 4;
const char* const kSpecialties[kBooks] = {"建筑", "结构", "给排水", "电气"};

bool WriteAnsi(const std::filesystem::path& file, const std::string& utf8) {
  return platform::fs::write_whole_file_atomically(file, platform::text::utf8_to_ansi(utf8).text)
      .ok();
}

std::string DirectoryCsv(int rows) {
  std::string csv = "分册,项目,序号,图纸名称,图幅,图号,张数\r\n";
  for (int r = 0; r < rows; ++r) {
    const int book = r * kBooks / rows;
    csv += "分册" + std::to_string(book + 1) + "," + kSpecialties[book] + ",,图纸" +
           std::to_string(r) + ",A1,T-" + std::to_string(r) + ",1\r\n";
  }
  return csv;
}

std::string ProductDataIni(int rows) {
  std::string ini = "[DwgData]\r\nPrjCode=P1\r\nCount=" + std::to_string(rows) + "\r\n";
  for (int r = 0; r < rows; ++r)
    ini += "Dwg" + std::to_string(r) + "=" + kSpecialties[r % kBooks] + "||T-" + std::to_string(r) +
           "||图纸" + std::to_string(r) + "||A1||1\r\n";
  return ini;
}

std::string BookSettingsIni() {
  std::string ini = "[BookData]\r\nLastPrjCode=P1\r\nNowZYSets=建筑,结构,给排水,电气\r\n";
  ini += "NameCounts=" + std::to_string(kBooks) + "\r\n";
  for (int b = 0; b < kBooks; ++b) {
    std::string checks;
    for (int s = 0; s < kBooks; ++s)
      checks += std::string(s == 0 ? "" : ",") + (s == b ? "1" : "0");
    ini += "Name" + std::to_string(b) + "=分册" + std::to_string(b + 1) + "\r\nZYCheck" +
           std::to_string(b) + "=" + checks + "\r\nZYData" + std::to_string(b) + "=,,,\r\n";
  }
  return ini;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i)
    sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty())
    sizes = {5000, 20000, 40000};
  platform::win::testing::TestDesktop desktop;
  const std::filesystem::path plugin = desktop.folder() / "plugin";
  std::filesystem::create_directories(plugin);
  const std::string make = "PATH=\"$(getconf PATH)\" python3 '" ATELION_SOURCE_DIR
                           "/cadplugin/tools/dwg_dir/testdata/make_dir_templates.py' '" +
                           (plugin / "head.dwg").string() + "' '" + (plugin / "next.dwg").string() +
                           "'";
  if (std::system(make.c_str()) != 0 || !WriteAnsi(plugin / kDwgDirIniName, BookSettingsIni())) {
    std::fprintf(stderr, "the templates could not be made\n");
    return 1;
  }
  cad::HostOptions options;
  options.load_registered = false;
  cad::CadHost host(options);
  CAcorelModule module(host);
  std::vector<std::string> warnings;
  DwgDirSettings settings = ReadDwgDirSettings(plugin / "none.ini", plugin, {}, &warnings);
  settings.headTemplate = plugin / "head.dwg";
  settings.nextTemplate = plugin / "next.dwg";
  settings.prjCode = "P1";
  const std::vector<DwgDirItem> shown = ShownItems(DirectoryItems(settings));

  std::printf("%8s %14s %12s %14s %12s %8s\n", "rows", "extraction s", "s/1000 rows",
              "generation s", "s/1000 rows", "pages");
  for (int rows : sizes) {
    if (!WriteAnsi(plugin / kProductDataIniName, ProductDataIni(rows)))
      return 1;
    auto start = bench::Clock::now();
    const Extraction extracted =
        ExtractDirectory(ReadProductData(plugin / kProductDataIniName), "P1",
                         LoadBookAssignments(plugin / kDwgDirIniName), settings, shown);
    const double extraction = bench::Seconds(start);
    if (extracted.table.rows.size() != static_cast<size_t>(rows)) {
      std::fprintf(stderr, "extracted %zu rows of %d\n", extracted.table.rows.size(), rows);
      return 1;
    }

    const std::filesystem::path csv = plugin / "DwgDir.csv";
    const std::filesystem::path out =
        desktop.folder() / ("directory-" + std::to_string(rows) + ".dwg");
    if (!WriteAnsi(csv, DirectoryCsv(rows)))
      return 1;
    ui::ScriptedUser user;
    ui::ScopedUser scoped(&user);
    user.answer_file("另存为", std::vector<std::string>{out.string()});
    CDlgDwgDir window(DwgDirContext{plugin, desktop.folder(), settings, "a", "b"});
    if (!window.create_modeless().ok() || !window.LoadCsv())
      return 1;
    start = bench::Clock::now();
    GenerateSheets(module, window);
    const double generation = bench::Seconds(start);
    const int pages =
        1 +
        (rows / kBooks - settings.headPageRows + settings.nextPageRows - 1) /
            settings.nextPageRows +
        (kBooks - 1) * ((rows / kBooks + settings.nextPageRows - 1) / settings.nextPageRows);
    if (!std::filesystem::exists(out)) {
      std::fprintf(stderr, "no directory was saved for %d rows\n", rows);
      return 1;
    }
    std::printf("%8d %14.2f %12.3f %14.2f %12.3f %8d\n", rows, extraction, extraction * 1000 / rows,
                generation, generation * 1000 / rows, pages);
    std::fflush(stdout);
    host.documents().close_all();
  }
  return 0;
}
