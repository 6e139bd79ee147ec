/*
 * Turns plot jobs into delivered sheets. A job's device and media are resolved through the
 * validator, plot_layout() renders the sheet, and the result goes to the named file, to the print
 * spooler or into a queue that finish_background_plots() empties later. Sheets not written
 * straight to their final name pass through a spool folder. Previews follow the same checks but
 * are only recorded, and regen_active_viewport() prepares the drawing for a plot of type display.
 */
#include "platform/cad/plot/plot_service.h"

#include <unistd.h>

#include <system_error>

#include "platform/fs/folders.h"
#include "platform/text/trim.h"

namespace platform::cad::plot {
namespace {

// Splits at semicolons, trims blanks and drops empty parts, keeping the order: "a; ;b" gives "a"
// and "b".
std::vector<std::string> split_folders(std::string_view value) {
  std::vector<std::string> parts;
  size_t start = 0;
  // start may equal the size after a closing semicolon; substr() allows that and yields an empty
  // part, which is dropped.
  while (start <= value.size()) {
    size_t semicolon = value.find(';', start);
    std::string_view part =
        text::trim(value.substr(start, semicolon == std::string_view::npos ? std::string_view::npos
                                                                           : semicolon - start),
                   " ");
    if (!part.empty())
      parts.emplace_back(part);
    if (semicolon == std::string_view::npos)
      break;
    start = semicolon + 1;
  }
  return parts;
}

// A printer's sheet is rendered as PDF, like that of the PDF plotter. No device kind leads to PNG.
PlotFormat format_of(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kDwfFilePlotter:
      return PlotFormat::kDwf;
    case DeviceKind::kPltPlotter:
      return PlotFormat::kPlt;
    case DeviceKind::kPdfFilePlotter:
    case DeviceKind::kPrinter:
      break;
  }
  return PlotFormat::kPdf;
}

// The result includes the dot, as spool_file() appends it unchanged.
const char* extension_of(PlotFormat format) {
  switch (format) {
    case PlotFormat::kDwf:
      return ".dwf";
    case PlotFormat::kPlt:
      return ".plt";
    case PlotFormat::kPng:
      return ".png";
    case PlotFormat::kPdf:
      break;
  }
  return ".pdf";
}

}  // namespace

PlotFolders plot_folders_from(std::string_view printer_config_dir,
                              std::string_view printer_style_sheet_dir) {
  PlotFolders folders;
  for (const std::string& part : split_folders(printer_config_dir))
    folders.printer_config_dirs.push_back(printer_value_path(part));
  std::vector<std::string> styles = split_folders(printer_style_sheet_dir);
  // Without a usable element the style folder stays an empty path.
  if (!styles.empty())
    folders.style_sheet_dir = printer_value_path(styles.back());
  return folders;
}

PlotService::PlotService(PlotFolders folders, ClipboardFilesSink clipboard)
    : folders_(std::move(folders)), spooler_(std::move(clipboard)) {
  // Uses folders_, since the parameter has been moved from. The catalogue must be built before the
  // validator, which is constructed over it.
  catalog_ =
      std::make_unique<PlotDeviceCatalog>(folders_.printer_config_dirs, installed_printer_names());
  // The names above are a snapshot; the function given here lets a later refresh ask for the
  // printers again.
  catalog_->set_printer_source(installed_printer_names);
  validator_ = std::make_unique<PlotSettingsValidator>(*catalog_, folders_.style_sheet_dir);
}

PlotService::~PlotService() {
  // Background plots not delivered by now are dropped with their sheets.
  for (const Pending& pending : background_) {
    // The error_code form does not throw on a file that cannot be removed, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(pending.sheet.sheet, ignored);
  }
}

void PlotService::refresh() {
  validator_->refresh_lists();
}

// The process id keeps programs sharing the temporary folder apart, and the serial keeps this
// service's sheets apart: process 4711 gets 4711-1.pdf, then 4711-2.pdf.
std::filesystem::path PlotService::spool_file(const std::string& extension) {
  std::filesystem::path folder = fs::temp_folder() / "atelion-spool";
  fs::ensure_folder(folder);
  return folder / (std::to_string(::getpid()) + "-" + std::to_string(++spool_serial_) + extension);
}

// Device, printer and media are settled before anything is rendered, so a job that fails there
// leaves no sheet.
Result<JobOutcome> PlotService::render(const Database& db, const PlotJob& job, bool to_device,
                                       const std::filesystem::path& file) {
  PlotRequest request;
  request.layout_name = job.layout_name;
  request.settings = job.settings;
  if (!job.config_name.empty())
    request.settings.config_name = job.config_name;
  const PlotDevice* device = validator_->device(request.settings.config_name);
  if (device == nullptr)
    return Error{kPlotErrorUnknownDevice,
                 "no plot device \"" + request.settings.config_name + "\""};
  std::optional<InstalledPrinter> printer;
  // Asks the system anew, because the catalogue may still list a printer removed since the last
  // refresh. A plot to file needs no installed printer and skips this.
  if (to_device && device->kind == DeviceKind::kPrinter) {
    printer = find_installed_printer(device->config_name);
    if (!printer)
      return Error{kPlotErrorPrinterNotInstalled, device->config_name + " is not installed"};
  }
  Result<MediaSize> media = validator_->media(request.settings);
  if (!media.ok())
    return media.error();
  request.media = media.value();
  request.format = format_of(device->kind);
  bool background = (job.background_plot & kBackgroundPlotForPlot) != 0;
  // Only a foreground plot to file is rendered directly under its final name; anything to be
  // delivered afterwards goes to the spool first.
  request.output = (to_device || background) ? spool_file(extension_of(request.format)) : file;
  Result<PlotResult> plotted = plot_layout(db, request);
  if (!plotted.ok())
    return plotted.error();

  JobOutcome outcome;
  outcome.plot = plotted.value();
  // An empty file marks a sheet for the device; hand_over() chooses its way by that.
  Pending pending{SheetJob{device->config_name, job.document_name, job.layout_name, request.output},
                  *device, printer, to_device ? std::filesystem::path() : file};
  if (background) {
    outcome.in_background = true;
    // For a plot to file this is where the output will be, not where it is yet; for a device it is
    // empty.
    outcome.file = pending.file;
    background_.push_back(std::move(pending));
    return outcome;
  }
  if (!to_device) {
    outcome.file = file;
    return outcome;
  }
  Result<Delivery> delivered = hand_over(pending);
  if (!delivered.ok())
    return delivered.error();
  outcome.file = delivered.value().file;
  outcome.saved_later = delivered.value().later;
  return outcome;
}

// Serves foreground device plots as well as the background queue, so both deliver by the same
// rules.
Result<Delivery> PlotService::hand_over(const Pending& pending) {
  if (pending.file.empty())
    return spooler_.deliver(pending.sheet, pending.device, pending.printer);
  Result<void> placed = place_file(pending.sheet.sheet, pending.file);
  if (!placed.ok()) {
    // The sheet is removed if it cannot be placed, while the error returned stays that of the
    // placing.
    std::error_code ignored;
    std::filesystem::remove(pending.sheet.sheet, ignored);
    return placed.error();
  }
  return Delivery{pending.file, false};
}

Result<JobOutcome> PlotService::plot_to_file(const Database& db, const PlotJob& job,
                                             const std::filesystem::path& file) {
  // An empty name must stop here: in the background queue it would mean a device plot, and the
  // sheet would go to the spooler.
  if (file.empty())
    return Error{kPlotErrorCannotWriteOutput, "no output file"};
  return render(db, job, false, file);
}

Result<JobOutcome> PlotService::plot_to_device(const Database& db, const PlotJob& job) {
  return render(db, job, true, {});
}

// Makes the same choices as render(), with the job's config_name overriding the settings, but
// looks up the layout and area itself, since plot_layout() is not called.
Result<void> PlotService::display_plot_preview(const Database& db, const PlotJob& job) {
  LayoutSettings settings = job.settings;
  if (!job.config_name.empty())
    settings.config_name = job.config_name;
  Result<MediaSize> media = validator_->media(settings);
  if (!media.ok())
    return media.error();
  const BlockTableRecord* block = layout_block(db, job.layout_name);
  if (block == nullptr)
    return Error{kPlotErrorUnknownLayout, "no layout \"" + job.layout_name + "\""};
  Result<std::pair<Point2d, Point2d>> area = plot_area(db, *block, settings);
  if (!area.ok())
    return area.error();
  // Reached only when media, layout and area are all valid, so a failed preview adds no record.
  previews_.push_back(PreviewRecord{job.document_name, job.layout_name, settings.config_name,
                                    settings, area.value().first, area.value().second});
  return Success{};
}

size_t PlotService::finish_background_plots() {
  size_t delivered = 0;
  while (!background_.empty()) {
    // Taken off the queue before delivery, so a sheet that fails is logged once and not tried
    // again, and the loop comes to an end.
    Pending pending = std::move(background_.front());
    background_.pop_front();
    Result<Delivery> done = hand_over(pending);
    if (done.ok())
      ++delivered;
    else
      log_sheet(pending.device.config_name, "background plot failed: " + done.error().message);
  }
  return delivered;
}

Result<void> regen_active_viewport(Database& db, Point2d centre, double height, double aspect,
                                   const Point3d& target) {
  // Written as !(x > 0) so that NaN is refused along with zero and negative values.
  if (!(height > 0) || !(aspect > 0))
    return Error{kPlotErrorBadSettings, "the view is empty"};
  SymbolTable* vports = db.symbol_table("VPORT");
  // A drawing without the table and one without the entry both end in the same error, before
  // anything is changed.
  auto* active = vports ? db.object_as<SymbolTableRecord>(vports->get_at("*Active")) : nullptr;
  if (active == nullptr)
    return Error{kPlotErrorBadSettings, "the drawing has no active viewport"};
  constexpr std::string_view kVport = "AcDbViewportTableRecord";
  // The numbers are DXF group codes. Height and aspect together give the width: 40 high with
  // aspect 2 shows 80 units across.
  active->set_point(kVport, 12, {centre.x, centre.y, 0});
  active->set_real(kVport, 40, height);
  active->set_real(kVport, 41, aspect);
  // A target at the origin is what a drawing without the tag means already.
  if (target.x != 0 || target.y != 0 || target.z != 0 ||
      active->find_index(kVport, 17) != DbObject::kNotFound)
    active->set_point(kVport, 17, target);
  return Success{};
}

}  // namespace platform::cad::plot
