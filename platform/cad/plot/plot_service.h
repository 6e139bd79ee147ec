// The host's plot object: what the automation interface's Plot and Layout calls and the
// PLOT command use. It owns the device catalogue (the .pc3 files of PrinterConfigDir and
// the installed printers), the settings validator over PrinterStyleSheetDir, the print
// spooler, the queue of background plots and the record of previews.
//
// BACKGROUNDPLOT: when bit kBackgroundPlotForPlot of the value given with a job is set,
// the plot returns as soon as the sheet is rendered and its output is delivered only when
// the host, idle again, calls finish_background_plots(); with the bit clear the output
// exists (or a driver process is saving it) when the plot returns.
// A preview renders nothing: it is recorded (previews()) and the plot reports no output.
// Thread: the host's UI thread. The database of a job must live until the job returns.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/plot/devices/print_spooler.h"
#include "platform/cad/plot/plot_engine.h"
#include "platform/cad/plot/plot_validator.h"

namespace platform::cad::plot {

// BACKGROUNDPLOT bits: 1 plots in the background, 2 publishes in the background.
inline constexpr int kBackgroundPlotForPlot = 1;
inline constexpr int kBackgroundPlotForPublish = 2;

struct PlotFolders {
  std::vector<std::filesystem::path> printer_config_dirs;  // first to last
  std::filesystem::path style_sheet_dir;
};

// The folders from the host's two variables, which the host side reads and passes in
// (acedGetEnv): "PrinterConfigDir" (folders separated by ";", empty elements skipped) and
// "PrinterStyleSheetDir" (its last ";" element).
PlotFolders plot_folders_from(std::string_view printer_config_dir,
                              std::string_view printer_style_sheet_dir);

struct PlotJob {
  std::string document_name = "Drawing1.dwg";  // the drawing's file name
  std::string layout_name = "Model";
  LayoutSettings settings;  // the layout's settings, as the job has set them
  // The configuration to plot with (Plot's argument); empty: settings.config_name.
  std::string config_name;
  int background_plot = 0;  // the value of BACKGROUNDPLOT when the plot starts
};

struct JobOutcome {
  PlotResult plot;
  // The output file; for a device, where the sheet went or will go (print_spooler.h).
  std::filesystem::path file;
  bool in_background = false;  // delivered by finish_background_plots
  bool saved_later = false;    // a driver process saves it after the plot returned
};

struct PreviewRecord {
  std::string document_name;
  std::string layout_name;
  std::string config_name;
  LayoutSettings settings;
  Point2d area_min;  // the area the plot would show, in drawing coordinates
  Point2d area_max;
};

class PlotService {
 public:
  explicit PlotService(PlotFolders folders, ClipboardFilesSink clipboard = {});
  PlotService(const PlotService&) = delete;
  PlotService& operator=(const PlotService&) = delete;
  ~PlotService();

  // Reads the configuration folders and the installed printers again (as the validator's
  // refresh_lists does).
  void refresh();
  PlotSettingsValidator& validator() { return *validator_; }
  const PlotSettingsValidator& validator() const { return *validator_; }
  const PlotFolders& folders() const { return folders_; }

  // PlotToFile: the device's own format (PDF; DWF; PLT; a printer writes its PDF).
  Result<JobOutcome> plot_to_file(const Database& db, const PlotJob& job,
                                  const std::filesystem::path& file);
  // PlotToDevice: the sheet goes where print_spooler.h says.
  Result<JobOutcome> plot_to_device(const Database& db, const PlotJob& job);
  // DisplayPlotPreview: records the preview; fails as a plot would (unknown device,
  // media or layout, nothing to plot).
  Result<void> display_plot_preview(const Database& db, const PlotJob& job);
  const std::vector<PreviewRecord>& previews() const { return previews_; }

  // Delivers the background plots rendered so far; how many were delivered (a failed
  // delivery is written to the device's jobs.log).
  size_t finish_background_plots();
  size_t pending_background_plots() const { return background_.size(); }

  PrintSpooler& spooler() { return spooler_; }

 private:
  struct Pending {
    SheetJob sheet;
    PlotDevice device;
    std::optional<InstalledPrinter> printer;
    std::filesystem::path file;  // plot to file: the output's name; empty for a device
  };
  Result<JobOutcome> render(const Database& db, const PlotJob& job, bool to_device,
                            const std::filesystem::path& file);
  Result<Delivery> hand_over(const Pending& pending);
  std::filesystem::path spool_file(const std::string& extension);

  PlotFolders folders_;
  std::unique_ptr<PlotDeviceCatalog> catalog_;
  std::unique_ptr<PlotSettingsValidator> validator_;
  PrintSpooler spooler_;
  std::deque<Pending> background_;
  std::vector<PreviewRecord> previews_;
  unsigned spool_serial_ = 0;
};

// Regenerates the active viewport for a plot of what the window shows: the drawing's
// "*Active" viewport takes the window's view (centre in display coordinates, that is from
// the target, height in drawing units, width over height, and the target), so a plot of
// type display plots it. kPlotErrorBadSettings when the drawing has no "*Active" viewport
// or the view is empty.
Result<void> regen_active_viewport(Database& db, Point2d centre, double height, double aspect,
                                   const Point3d& target = {});

}  // namespace platform::cad::plot
