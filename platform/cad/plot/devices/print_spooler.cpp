/*
 * Takes a finished sheet file and brings it to where the chosen device would leave it. deliver()
 * picks a route by device kind and printer driver; each route reads that driver's settings from
 * the registry or an ini file, works out a target path and moves the sheet there. The PDFCreator
 * route instead starts a driver process that saves later, and the spooler holds that process until
 * it is reaped. Failures on the printer driver routes mostly pass through cannot_deliver, which
 * logs the reason in the device's tray and returns it to the caller. A route that gives up before
 * the sheet has moved deletes it, so no sheet is left where it was rendered.
 */
#include "platform/cad/plot/devices/print_spooler.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/cad/plot/canvas/cairo_canvas.h"
#include "platform/fs/folders.h"
#include "platform/fs/pending_file.h"
#include "platform/fs/unique_fd.h"
#include "platform/process/process.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/shell/shell.h"

namespace platform::cad::plot {
namespace {

namespace reg = platform::registry;

constexpr std::size_t kValueChars = 2048;
// Pause between two looks at the drivers, so wait_for_drivers may notice an exit about this much
// late.
constexpr int kReapPollMs = 10;

// Writes the reason to the tray's log and returns it as an error, so callers need no log line of
// their own for a failure.
Error cannot_deliver(std::string_view device, const std::string& why) {
  log_sheet(device, "cannot deliver: " + why);
  return Error{kPlotErrorPrinterCannotDeliver, std::string(device) + ": " + why};
}

// Parts of output names taken from the drawing (its name, a layout's name) lose what
// would make them a path.
std::string name_part(std::string text) {
  // Replaces one character by one: a layout "A/1" becomes "A_1".
  for (char& c : text)
    if (c == '/' || c == '\\' || c == '\0')
      c = '_';
  return text;
}

// "Frame.dwg" gives "Frame" and "a.b.dwg" gives "a.b". Names that would leave nothing usable as a
// file name, such as an empty one or "..", become "Drawing".
std::string stem_of(const std::string& document_name) {
  std::string stem = name_part(std::filesystem::path(document_name).stem().string());
  return stem.empty() || stem == "." || stem == ".." ? "Drawing" : stem;
}

// A missing value and an empty one both come back as "", so callers test only for empty.
std::string value_text(const reg::Key& key, const char* name) {
  return key.query_string(name).value_or("");
}

// A file name as a printer's settings give it must stay a name: no folder, no "..".
bool is_plain_file_name(const std::string& name) {
  // Refuses a bad name instead of repairing it as name_part does, so the caller can report the
  // setting.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// A failed removal is ignored because callers already have an error of their own to return.
void discard(const std::filesystem::path& sheet) {
  std::error_code ignored;
  std::filesystem::remove(sheet, ignored);
}

}  // namespace

void log_sheet(std::string_view device, const std::string& line) {
  std::filesystem::path folder = printer_tray_folder(device);
  if (!fs::ensure_folder(folder))
    return;
  // The line break joins the text first, so that one write call carries the whole line.
  std::string text = line + "\n";
  fs::UniqueFd fd(
      ::open((folder / "jobs.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd.valid())
    return;
  // One write with O_APPEND: lines of the driver processes do not interleave.
  (void)!::write(fd.get(), text.data(), text.size());  // no sheet fails over its log line
}

Result<void> place_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A bare file name has an empty parent and needs no folder made.
  if (!to.parent_path().empty() && !fs::ensure_folder(to.parent_path()))
    return Error{kPlotErrorCannotWriteOutput, "cannot make " + to.parent_path().string()};
  Result<void> placed = fs::move_into_place(from, to);
  if (!placed.ok())
    return Error{kPlotErrorCannotWriteOutput,
                 "cannot write " + to.string() + ": " + placed.error().message};
  return Success{};
}

PrintSpooler::~PrintSpooler() {
  // Drivers that still run after the wait are killed as their holders go.
  wait_for_drivers(kDriverShutdownWaitMs);
}

// try_wait gives a value once the process has ended; erasing the entry then drops its holder. A
// driver that still runs stays in the list.
void PrintSpooler::reap() {
  std::erase_if(drivers_, [](process::Process& driver) { return driver.try_wait().has_value(); });
}

size_t PrintSpooler::running_drivers() {
  reap();
  return drivers_.size();
}

bool PrintSpooler::wait_for_drivers(int timeout_ms) {
  // The steady clock keeps the timeout right when the system time is changed. A timeout of 0
  // checks once and returns without sleeping.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (running_drivers() > 0) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kReapPollMs));
  }
  return true;
}

Result<Delivery> PrintSpooler::deliver(const SheetJob& job, const PlotDevice& device,
                                       const std::optional<InstalledPrinter>& printer) {
  // Clears out drivers that finished since the last sheet, so the list does not grow over a long
  // session.
  reap();
  // The printer entry matters only for kPrinter; file plotters go to the tray whether or not one
  // was passed.
  if (device.kind != DeviceKind::kPrinter) {
    const char* extension = device.kind == DeviceKind::kPltPlotter       ? ".plt"
                            : device.kind == DeviceKind::kDwfFilePlotter ? ".dwf"
                                                                         : ".pdf";
    return deliver_to_tray(job, extension);
  }
  if (!printer) {
    discard(job.sheet);
    return Error{kPlotErrorPrinterNotInstalled, "no printer " + job.device};
  }
  switch (printer->driver) {
    case PrinterDriver::kAdobePdf:
      return deliver_adobe(job);
    case PrinterDriver::kPdfCreator:
      return deliver_pdfcreator(job, *printer);
    case PrinterDriver::kPdfFactory:
      return deliver_pdffactory(job);
    case PrinterDriver::kDoroPdfWriter:
      return deliver_doro(job);
    case PrinterDriver::kGeneric:
      break;
  }
  // Printers without a driver of their own here get a .pdf, as their sheets are rendered as PDF.
  return deliver_to_tray(job, ".pdf");
}

Result<Delivery> PrintSpooler::deliver_to_tray(const SheetJob& job, const std::string& extension) {
  std::filesystem::path folder = printer_tray_folder(job.device);
  // "Frame.dwg" with layout "A/1" gives the base "Frame-A_1".
  std::string base = stem_of(job.document_name) + "-" + name_part(job.layout_name);
  std::filesystem::path target = folder / (base + extension);
  std::error_code ec;
  // Tries "Frame-A_1 (2).pdf", then "(3)" and on. With the error_code overload a failed check
  // counts as not existing, so the loop ends and place_file reports the problem.
  for (int n = 2; std::filesystem::exists(target, ec); ++n)
    target = folder / (base + " (" + std::to_string(n) + ")" + extension);
  Result<void> placed = place_file(job.sheet, target);
  if (!placed.ok()) {
    discard(job.sheet);
    return placed.error();
  }
  log_sheet(job.device, job.document_name + " " + job.layout_name + ": " + target.string());
  return Delivery{target, false};
}

Result<Delivery> PrintSpooler::deliver_adobe(const SheetJob& job) {
  std::string folder_text;
  if (Result<reg::Key> key = reg::open_key(reg::Hive::kCurrentUser, kAdobeOutputFolderKey);
      key.ok()) {
    // The unnamed value holds a number, and the value named by that number holds the folder: 2
    // means the folder is in the value "2".
    Result<std::uint32_t> index = key.value().query_dword("");
    // An index of 0 or 1, like a missing one, leaves the folder text empty and is reported below
    // as no folder set.
    if (index.ok() && index.value() > 1)
      folder_text = value_text(key.value(), std::to_string(index.value()).c_str());
  }
  if (folder_text.empty()) {
    discard(job.sheet);
    return cannot_deliver(job.device, "no output folder is set");
  }
  std::filesystem::path folder = printer_value_path(folder_text);
  std::error_code ec;
  // Checked here because place_file would create a missing folder, while this printer is to fail
  // when its folder is gone.
  if (!std::filesystem::is_directory(folder, ec)) {
    discard(job.sheet);
    return cannot_deliver(job.device, "the output folder does not exist: " + folder.string());
  }
  std::string stem = stem_of(job.document_name);
  std::filesystem::path target = folder / (stem + ".pdf");
  // For "Frame.dwg" and layout "Layout1" the first choice is "Frame.pdf", the second "Frame
  // Layout1 (1).pdf".
  if (std::filesystem::exists(target, ec))
    target = folder / (stem + " " + name_part(job.layout_name) + " (1).pdf");
  Result<void> placed = place_file(job.sheet, target);
  if (!placed.ok()) {
    discard(job.sheet);
    return cannot_deliver(job.device, placed.error().message);
  }
  log_sheet(job.device, job.document_name + " " + job.layout_name + ": " + target.string());
  return Delivery{target, false};
}

// The one route that returns before the file is saved. It checks the settings, sets the sheet
// aside under another name and starts the driver program with everything it needs on the command
// line.
Result<Delivery> PrintSpooler::deliver_pdfcreator(const SheetJob& job,
                                                  const InstalledPrinter& printer) {
  Result<reg::Key> key = reg::open_key(reg::Hive::kCurrentUser, kPdfCreatorProgramKey);
  if (!key.ok()) {
    discard(job.sheet);
    return cannot_deliver(job.device, "its settings are missing");
  }
  // The values are taken when the job arrives, as the driver starts on it at once.
  const reg::Key& k = key.value();
  // Auto-save needs both switches at "1" and a folder; if one of them is lacking, the sheet goes
  // to the tray and the plot still succeeds.
  if (value_text(k, "UseAutosave") != "1" || value_text(k, "UseAutosaveDirectory") != "1" ||
      value_text(k, "AutosaveDirectory").empty()) {
    log_sheet(job.device, job.document_name + ": auto-save is off, the sheet waits for a name");
    return deliver_to_tray(job, ".pdf");
  }
  if (printer.driver_program.empty()) {
    discard(job.sheet);
    return cannot_deliver(job.device, "its driver program is not installed");
  }
  // An empty setting falls back to the drawing's name, so "Frame.dwg" is saved as "Frame.pdf".
  std::string name = value_text(k, "AutosaveFilename");
  if (name.empty())
    name = stem_of(job.document_name);
  if (!is_plain_file_name(name)) {
    discard(job.sheet);
    return cannot_deliver(job.device, "AutosaveFilename is no file name: " + name);
  }
  std::filesystem::path target =
      printer_value_path(value_text(k, "AutosaveDirectory")) / (name + ".pdf");
  // The spooler keeps the sheet until the driver has saved it.
  std::filesystem::path held = job.sheet.string() + ".job";
  std::error_code ec;
  // The new name is in the same folder, so this is a plain rename with no copy. From here on the
  // sheet exists only as "<sheet>.job", and later failures must discard that path.
  std::filesystem::rename(job.sheet, held, ec);
  if (ec) {
    discard(job.sheet);
    return cannot_deliver(job.device, "cannot hold the sheet: " + ec.message());
  }
  // The order is fixed by position: program, held sheet, target, log file, then optionally the
  // program to run after saving and its parameters.
  std::vector<std::string> args = {printer.driver_program.string(), held.string(), target.string(),
                                   (printer_tray_folder(job.device) / "jobs.log").string()};
  if (value_text(k, "RunProgramAfterSaving") == "1" &&
      !value_text(k, "RunProgramAfterSavingProgramname").empty()) {
    args.push_back(printer_value_path(value_text(k, "RunProgramAfterSavingProgramname")).string());
    std::string parameters = value_text(k, "RunProgramAfterSavingProgramParameters");
    const std::string token = "<OutputFilename>";
    // The search goes on behind the inserted path, so a target that itself contains the token
    // cannot make this loop endless.
    for (size_t at = parameters.find(token); at != std::string::npos;
         at = parameters.find(token, at + target.string().size()))
      parameters.replace(at, token.size(), target.string());
    for (std::string& part : platform::shell::split_parameters(parameters))
      args.push_back(std::move(part));
  }
  // Must come before the start, since the driver is given a log path inside this folder.
  fs::ensure_folder(printer_tray_folder(job.device));
  Result<process::Process> driver = process::Process::start(args);
  if (!driver.ok()) {
    discard(held);
    return cannot_deliver(job.device, "cannot start " + args[0]);
  }
  // Keeping the holder lets reap() collect the process and lets the destructor wait for it.
  drivers_.push_back(std::move(driver).value());
  log_sheet(job.device, job.document_name + ": saving as " + target.string());
  // The flag tells the caller that the target may not exist yet.
  return Delivery{target, true};
}

Result<Delivery> PrintSpooler::deliver_pdffactory(const SheetJob& job) {
  std::optional<reg::Key> key;
  // The keys are tried in order and the first that opens is used, even if it lacks the values read
  // below.
  for (const char* path : kPdfFactoryKeys) {
    if (Result<reg::Key> k = reg::open_key(reg::Hive::kCurrentUser, path); k.ok()) {
      key = std::move(k.value());
      break;
    }
  }
  if (!key) {
    discard(job.sheet);
    return cannot_deliver(job.device, "its preferences are missing");
  }
  // A missing ShowDlg reads as 0 and is refused like a setting that shows the dialog, since nobody
  // could answer it here.
  if (key->query_dword("ShowDlg").value_or(0) != kPdfFactoryNoDialog) {
    discard(job.sheet);
    return cannot_deliver(job.device, "it would show its dialog (ShowDlg is not 2)");
  }
  // PdfAction is a set of bits; only the clipboard bit is looked at.
  bool to_clipboard = key->query_dword("PdfAction").value_or(0) & kPdfFactoryCopyToClipboard;
  // The name holds neither layout nor number, so each plot of "Frame.dwg" aims at the same
  // "Frame.pdf".
  std::filesystem::path target =
      fs::temp_folder() / "pdfFactory" / (stem_of(job.document_name) + ".pdf");
  Result<void> placed = place_file(job.sheet, target);
  if (!placed.ok()) {
    discard(job.sheet);
    return cannot_deliver(job.device, placed.error().message);
  }
  if (to_clipboard) {
    // The sheet has already been moved, so the clipboard failures have nothing to discard; the
    // file stays in the temp folder and the message names it.
    if (!clipboard_)
      return cannot_deliver(job.device, "this host gave it no clipboard for " + target.string());
    Result<void> copied = clipboard_({target});
    if (!copied.ok())
      return cannot_deliver(job.device,
                            "cannot put the file on the clipboard: " + copied.error().message);
  }
  log_sheet(job.device, job.document_name + ": " + target.string() +
                            (to_clipboard ? " (on the clipboard)" : ""));
  return Delivery{target, false};
}

Result<Delivery> PrintSpooler::deliver_doro(const SheetJob& job) {
  std::filesystem::path ini = fs::from_windows_path(kDoroIniWindowsPath);
  auto value = [&](const char* key) {
    return profile::get_string(ini, "Values", key, "", kValueChars);
  };
  std::error_code ec;
  if (!std::filesystem::exists(ini, ec)) {
    discard(job.sheet);
    return cannot_deliver(job.device, "Doro.ini is missing");
  }
  // A missing value reads as "", so AutoStart must be there and be exactly "1".
  if (value("AutoStart") != "1") {
    discard(job.sheet);
    return cannot_deliver(job.device, "AutoStart is not 1, it would ask where to save");
  }
  if (value("Path").empty() || value("File").empty()) {
    discard(job.sheet);
    return cannot_deliver(job.device, "Doro.ini names no Path and File");
  }
  if (!is_plain_file_name(value("File"))) {
    discard(job.sheet);
    return cannot_deliver(job.device, "File is no file name: " + value("File"));
  }
  std::string format = value("OutputFormat");
  // The extension becomes part of the file name, so it has to pass the same test; an empty one
  // means pdf.
  if (!format.empty() && !is_plain_file_name(format)) {
    discard(job.sheet);
    return cannot_deliver(job.device, "OutputFormat is no extension: " + format);
  }
  std::filesystem::path folder = printer_value_path(value("Path"));
  std::filesystem::path target = folder / (value("File") + "." + (format.empty() ? "pdf" : format));
  if (value("Overwrite") != "1") {
    // With File "plan" and no OutputFormat the first choice is "plan.pdf", then "plan (2).pdf",
    // "plan (3).pdf" and on. Overwrite "1" skips the search and keeps the first name.
    for (int n = 2; std::filesystem::exists(target, ec); ++n)
      target = folder / (value("File") + " (" + std::to_string(n) + ")." +
                         (format.empty() ? "pdf" : format));
  }
  Result<void> placed = place_file(job.sheet, target);
  if (!placed.ok()) {
    discard(job.sheet);
    return cannot_deliver(job.device, placed.error().message);
  }
  log_sheet(job.device, job.document_name + ": " + target.string());
  return Delivery{target, false};
}

}  // namespace platform::cad::plot
