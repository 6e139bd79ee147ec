// Where a sheet plotted "to the device" goes. The plot engine renders the sheet first
// (a PDF for printers, the plotter's own format for a .pc3 plotter); the spooler then
// hands it to the device:
//   - a .pc3 plotter and a printer without a PDF driver keep it in their tray folder
//     (printer_tray_folder: "<drawing>-<layout>.<ext>", " (2)" and on when taken);
//   - "Adobe PDF" writes "<drawing>.pdf" into its output folder, or
//     "<drawing> <layout> (1).pdf" when that name is taken, before the plot returns;
//   - "PDFCreator" with auto-save on starts its driver program, which saves
//     "<AutosaveDirectory>/<AutosaveFilename>.pdf" after the plot has returned and then
//     runs RunProgramAfterSavingProgramname with its parameters ("<OutputFilename>" being
//     the saved file); with auto-save off the sheet waits in its tray;
//   - "pdfFactory Pro" (ShowDlg 2) writes "<temp>/pdfFactory/<drawing>.pdf" and, when
//     PdfAction has the clipboard bit, puts that file on the clipboard;
//   - "DORO PDF Writer" (AutoStart 1) writes "<Path>/<File>.pdf" of Doro.ini.
// File names from the printers' settings (AutosaveFilename, File) must be names, not paths.
// A printer that cannot deliver says so: the plot fails with kPlotErrorPrinterCannotDeliver
// and the reason, and every device writes one line per sheet into its tray's jobs.log.
// Thread: the thread that plots. The spooler owns the driver processes it started.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cad/plot/devices/plot_devices.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/result.h"

namespace platform::cad::plot {

// How long the spooler's destructor waits for running driver processes before it ends
// them; a driver itself gives up on the program it runs after this long.
inline constexpr int kDriverShutdownWaitMs = 5000;
inline constexpr int kDriverProgramTimeoutMs = 30000;

// Puts a file list on the desktop's clipboard (CF_HDROP) and notifies its viewers.
using ClipboardFilesSink = std::function<Result<void>(const std::vector<std::filesystem::path>&)>;

struct SheetJob {
  std::string device;         // the configuration name plotted to
  std::string document_name;  // the drawing's file name ("Frame.dwg")
  std::string layout_name;
  std::filesystem::path sheet;  // the finished sheet; the spooler takes it over
};

struct Delivery {
  // Where the sheet is (or, for a driver that saves later, will be); empty when it waits
  // for a person (PDFCreator without auto-save keeps it in its tray: see `file`).
  std::filesystem::path file;
  bool later = false;  // a driver process delivers after the plot has returned
};

class PrintSpooler {
 public:
  explicit PrintSpooler(ClipboardFilesSink clipboard = {}) : clipboard_(std::move(clipboard)) {}
  ~PrintSpooler();
  PrintSpooler(const PrintSpooler&) = delete;
  PrintSpooler& operator=(const PrintSpooler&) = delete;

  // Hands the sheet to `device`; `printer` is its installed entry for a printer device.
  // The sheet file is moved or removed either way.
  Result<Delivery> deliver(const SheetJob& job, const PlotDevice& device,
                           const std::optional<InstalledPrinter>& printer);

  // Waits up to `timeout_ms` for the driver processes; true when none runs any more.
  bool wait_for_drivers(int timeout_ms);
  size_t running_drivers();

 private:
  Result<Delivery> deliver_adobe(const SheetJob& job);
  Result<Delivery> deliver_pdfcreator(const SheetJob& job, const InstalledPrinter& printer);
  Result<Delivery> deliver_pdffactory(const SheetJob& job);
  Result<Delivery> deliver_doro(const SheetJob& job);
  Result<Delivery> deliver_to_tray(const SheetJob& job, const std::string& extension);
  void reap();

  ClipboardFilesSink clipboard_;
  std::vector<pid_t> drivers_;
};

// Appends one line to the tray's jobs.log of `device`.
void log_sheet(std::string_view device, const std::string& line);

// Copies `from` to "<to>.part" and renames it to `to` (an unfinished copy never carries
// the final name); removes `from` afterwards when `move` is set.
Result<void> place_file(const std::filesystem::path& from, const std::filesystem::path& to,
                        bool move);

}  // namespace platform::cad::plot
