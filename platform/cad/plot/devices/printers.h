// The printers installed on the machine and the state each PDF printer keeps, as the
// plug-in's PDF delivery reads and writes it. Installed or not is state under the machine
// root, so tests and the machine's set-up install and remove each printer:
//
//   HKLM SYSTEM\CurrentControlSet\Control\Print\Printers\<name>
//        "Printer Driver"  the driver's name (kAdobePdfDriverName, ...)
//        "Driver Program"  the program the spooler starts for a job (PDFCreator only)
//   "Adobe PDF"        HKCU SOFTWARE\Adobe\Acrobat Distiller\9.0\AdobePDFOutputFolder:
//                      unnamed DWORD n (> 1) and the value "<n>" = the output folder
//   "PDFCreator"       HKCU Software\PDFCreator\Program: the auto-save values
//   "pdfFactory Pro"   HKCU Software\FinePrint Software\pdfFactory5\FinePrinters\...
//                      (kPdfFactoryKeys): DWORDs ShowDlg, PdfAction
//   "DORO PDF Writer"  C:\PDFPrinter\Doro.ini, section [Values]
//
// Paths in these values are Windows paths ("C:\Out") mapped under the machine root, or
// native paths. Thread: any.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace platform::cad::plot {

enum PrinterError : int {
  kPlotErrorPrinterNotInstalled = 610,     // no installed printer of that name
  kPlotErrorPrinterCannotDeliver = 611,    // its settings leave it no way out
  kPlotErrorPrinterStateUnwritable = 612,  // registry or files failed
};
constexpr ErrorDomain error_domain_of(PrinterError) {
  return ErrorDomain::kCad;
}

enum class PrinterDriver {
  kGeneric,        // prints the sheet into its tray folder
  kAdobePdf,       // writes "<drawing>.pdf" into its output folder before the plot returns
  kPdfCreator,     // saves by its auto-save values after the plot returns, then runs a program
  kPdfFactory,     // writes into its own folder and puts the file on the clipboard
  kDoroPdfWriter,  // writes where Doro.ini says
};

inline constexpr const char* kAdobePdfDriverName = "Adobe PDF Converter";
inline constexpr const char* kPdfCreatorDriverName = "PDFCreator";
inline constexpr const char* kPdfFactoryDriverName = "pdfFactory Pro";
inline constexpr const char* kDoroPdfWriterDriverName = "DORO PDF Writer";

inline constexpr const char* kAdobeOutputFolderKey =
    "SOFTWARE\\Adobe\\Acrobat Distiller\\9.0\\AdobePDFOutputFolder";
inline constexpr const char* kPdfCreatorProgramKey = "Software\\PDFCreator\\Program";
// The keys pdfFactory may keep its preferences under, in the order they are looked for.
inline constexpr const char* kPdfFactoryKeys[] = {
    "Software\\FinePrint Software\\pdfFactory5\\FinePrinters\\pdfFactory Pro\\PrinterDriverData",
    "Software\\FinePrint Software\\pdfFactory4\\FinePrinters\\pdfFactory Pro\\PrinterDriverData",
    "Software\\FinePrint Software\\pdfFactory3\\FinePrinters\\pdfFactory Pro\\PrinterDriverData",
    "Software\\FinePrint Software\\pdfFactory4\\FinePrinters\\pdfFactory\\PrinterDriverData",
    "Software\\FinePrint Software\\pdfFactory3\\FinePrinters\\pdfFactory\\PrinterDriverData",
};
// pdfFactory's ShowDlg value for "show no dialog" and its PdfAction bit "copy the file to
// the clipboard".
inline constexpr std::uint32_t kPdfFactoryNoDialog = 2;
inline constexpr std::uint32_t kPdfFactoryCopyToClipboard = 0x800;
inline constexpr const char* kDoroIniWindowsPath = "C:\\PDFPrinter\\Doro.ini";

struct InstalledPrinter {
  std::string name;
  PrinterDriver driver = PrinterDriver::kGeneric;
  std::filesystem::path driver_program;  // empty when the driver needs none
};

// What an installation sets up besides the printer's entry.
struct PrinterInstall {
  std::string name;  // "Adobe PDF", "PDFCreator", "pdfFactory Pro", "DORO PDF Writer", ...
  PrinterDriver driver = PrinterDriver::kGeneric;
  // PDFCreator: the stand-in program that saves a job (pdf_printer_driver).
  std::filesystem::path driver_program;
  // Adobe PDF: its output folder; empty leaves it unset, as a fresh installation does.
  std::string adobe_output_folder;
  // pdfFactory: its preferences.
  std::uint32_t pdffactory_show_dialog = kPdfFactoryNoDialog;
  std::uint32_t pdffactory_pdf_action = kPdfFactoryCopyToClipboard;
};

// Installs a printer (replacing one of the same name). PDFCreator gets its key with
// auto-save off; DORO its Doro.ini with AutoStart 0 (a fresh installation asks where to
// save, which a plot cannot answer).
[[nodiscard]] Result<void> install_printer(const PrinterInstall& install);
// Removes the printer's entry and its driver's state (keys, Doro.ini's folder). A driver's
// key that cannot be removed fails it with kPlotErrorPrinterStateUnwritable, the entry gone.
[[nodiscard]] Result<void> remove_printer(std::string_view name);

// The installed printers, in name order (ignoring case).
std::vector<InstalledPrinter> installed_printers();
std::vector<std::string> installed_printer_names();
std::optional<InstalledPrinter> find_installed_printer(std::string_view name);

// Where a sheet plotted to a device that keeps it lands: <root>/printers/<device>/, one
// file per sheet, with the device's jobs.log beside them.
std::filesystem::path printer_tray_folder(std::string_view device_name);

// A path as a printer value gives it: a Windows path (drive letter or leading "\") mapped
// under the machine root, else a native path.
std::filesystem::path printer_value_path(std::string_view value);

}  // namespace platform::cad::plot
