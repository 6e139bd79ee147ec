/*
 * Keeps the list of installed printers in the registry and the settings their PDF drivers work
 * from. Installing writes a printer's key with its driver name and program, then the driver's
 * starting settings; removing undoes both. Listing goes the other way and turns the stored driver
 * name back into a PrinterDriver. These settings are the ones the print spooler reads at delivery,
 * so key names, value names and starting values here must stay in step with it. The list is read
 * from the registry on each call and not cached. Two path helpers give the tray folder of a device
 * and translate paths found in driver settings.
 */
#include "platform/cad/plot/devices/printers.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/text/case.h"

namespace platform::cad::plot {
namespace {

namespace reg = platform::registry;

// Each printer is one subkey of this key, named after the printer.
constexpr const char* kPrintersKey = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr const char* kDriverValue = "Printer Driver";
constexpr const char* kProgramValue = "Driver Program";
// Adobe keeps a numbered list of folders; the unnamed value says which is current.
constexpr std::uint32_t kAdobeFolderIndex = 2;

// Keeps the message but replaces the code, so callers see one plot error for registry and ini
// failures alike.
Error state_error(const Error& error) {
  return Error{kPlotErrorPrinterStateUnwritable, error.message};
}

// Reads back what driver_name_of wrote. Unknown or empty names count as kGeneric, so such a
// printer still lists and plots to its tray.
PrinterDriver driver_of(std::string_view driver_name) {
  using platform::text::equals_ignore_case;
  if (equals_ignore_case(driver_name, kAdobePdfDriverName))
    return PrinterDriver::kAdobePdf;
  if (equals_ignore_case(driver_name, kPdfCreatorDriverName))
    return PrinterDriver::kPdfCreator;
  if (equals_ignore_case(driver_name, kPdfFactoryDriverName))
    return PrinterDriver::kPdfFactory;
  if (equals_ignore_case(driver_name, kDoroPdfWriterDriverName))
    return PrinterDriver::kDoroPdfWriter;
  return PrinterDriver::kGeneric;
}

// A new driver needs its name both here and in driver_of, or an installed printer would come back
// as kGeneric.
const char* driver_name_of(PrinterDriver driver) {
  switch (driver) {
    case PrinterDriver::kAdobePdf:
      return kAdobePdfDriverName;
    case PrinterDriver::kPdfCreator:
      return kPdfCreatorDriverName;
    case PrinterDriver::kPdfFactory:
      return kPdfFactoryDriverName;
    case PrinterDriver::kDoroPdfWriter:
      return kDoroPdfWriterDriverName;
    case PrinterDriver::kGeneric:
      break;
  }
  return "Generic / Text Only";
}

Result<void> set_strings(const reg::Key& key,
                         std::initializer_list<std::pair<const char*, const char*>> values) {
  // Stops at the first failure; values written before it stay.
  for (const auto& [name, value] : values) {
    Result<void> r = key.set_string(name, value);
    if (!r.ok())
      return state_error(r.error());
  }
  return Success{};
}

Result<void> install_driver_state(const PrinterInstall& install) {
  switch (install.driver) {
    case PrinterDriver::kAdobePdf: {
      // Without a folder nothing is written, and an earlier folder setting stays in force.
      if (install.adobe_output_folder.empty())
        return Success{};
      Result<reg::Key> key = reg::create_key(reg::Hive::kCurrentUser, kAdobeOutputFolderKey);
      if (!key.ok())
        return state_error(key.error());
      // Sets the unnamed value to 2, and the folder goes into the value named "2" below;
      // deliver_adobe follows the same two steps.
      Result<void> index = key.value().set_dword("", kAdobeFolderIndex);
      if (!index.ok())
        return state_error(index.error());
      Result<void> folder =
          key.value().set_string(std::to_string(kAdobeFolderIndex), install.adobe_output_folder);
      return folder.ok() ? folder : state_error(folder.error());
    }
    case PrinterDriver::kPdfCreator: {
      Result<reg::Key> key = reg::create_key(reg::Hive::kCurrentUser, kPdfCreatorProgramKey);
      if (!key.ok())
        return state_error(key.error());
      // Starts with auto-save off, so sheets wait in the tray until someone turns it on and names
      // a folder.
      return set_strings(key.value(), {{"UseAutosave", "0"},
                                       {"UseAutosaveDirectory", "0"},
                                       {"AutosaveDirectory", ""},
                                       {"AutosaveFilename", ""},
                                       {"RunProgramAfterSaving", "0"},
                                       {"RunProgramAfterSavingProgramname", ""},
                                       {"RunProgramAfterSavingProgramParameters", ""}});
    }
    case PrinterDriver::kPdfFactory: {
      // Uses the first of the keys, which is also the first that deliver_pdffactory tries.
      Result<reg::Key> key = reg::create_key(reg::Hive::kCurrentUser, kPdfFactoryKeys[0]);
      if (!key.ok())
        return state_error(key.error());
      // Both writes run while the list is built, before the loop looks at either result, so
      // PdfAction is written even when ShowDlg failed.
      for (Result<void> r : {key.value().set_dword("ShowDlg", install.pdffactory_show_dialog),
                             key.value().set_dword("PdfAction", install.pdffactory_pdf_action)}) {
        if (!r.ok())
          return state_error(r.error());
      }
      return Success{};
    }
    case PrinterDriver::kDoroPdfWriter: {
      std::filesystem::path ini = fs::from_windows_path(kDoroIniWindowsPath);
      if (!fs::ensure_folder(ini.parent_path()))
        return Error{kPlotErrorPrinterStateUnwritable, "cannot make " + ini.parent_path().string()};
      // With AutoStart "0" the spooler refuses sheets for this printer until the setting is
      // changed to "1" and Path and File are filled in.
      for (auto [key, value] : {std::pair{"AutoStart", "0"}, std::pair{"OutputFormat", "pdf"}}) {
        Result<void> r = profile::write_string(ini, "Values", key, value);
        if (!r.ok())
          return state_error(r.error());
      }
      return Success{};
    }
    case PrinterDriver::kGeneric:
      break;
  }
  return Success{};
}

// A driver's state that is not there needs no removing; any other failure leaves it behind.
Result<void> delete_user_tree(const reg::Key& user, std::string_view subkey) {
  Result<void> removed = user.delete_tree(subkey);
  // Treating a missing tree as success lets a printer be removed whose driver settings were never
  // written.
  if (removed.ok() || removed.error().code == reg::kErrorFileNotFound)
    return Success{};
  return state_error(removed.error());
}

// The settings belong to the driver and not to one printer, so they go for all printers that share
// the driver.
Result<void> remove_driver_state(PrinterDriver driver) {
  reg::Key user = reg::Key::root(reg::Hive::kCurrentUser);
  switch (driver) {
    case PrinterDriver::kAdobePdf:
      return delete_user_tree(user, kAdobeOutputFolderKey);
    case PrinterDriver::kPdfCreator:
      return delete_user_tree(user, "Software\\PDFCreator");
    case PrinterDriver::kPdfFactory:
      return delete_user_tree(user, "Software\\FinePrint Software");
    case PrinterDriver::kDoroPdfWriter: {
      std::error_code ignored;
      // Removes the whole folder that holds the ini file, not just the file. Errors are ignored,
      // so this case reports success.
      std::filesystem::remove_all(fs::from_windows_path(kDoroIniWindowsPath).parent_path(),
                                  ignored);
      break;
    }
    case PrinterDriver::kGeneric:
      break;
  }
  return Success{};
}

// A printer's name as one file name (a name may hold "\" on Windows: "\\server\printer").
std::string file_name_of(std::string_view name) {
  // "\\server\printer" becomes "__server_printer".
  std::string file;
  for (char c : name)
    file += (c == '/' || c == '\\' || c == ':' || c == '\0') ? '_' : c;
  // An empty name becomes "_" and ".." becomes "_..", so the result cannot point at the printers
  // folder itself or above it.
  if (file.empty() || file == "." || file == "..")
    file = "_" + file;
  return file;
}

}  // namespace

// Writes the printer's own key first and the driver's settings last, returning at the first
// failure. Installing a name again writes over the values of its key.
Result<void> install_printer(const PrinterInstall& install) {
  // The name is used as a subkey, so a backslash would create nested keys, and the listing would
  // show only the outer one.
  if (install.name.empty() || install.name.find('\\') != std::string::npos)
    return Error{kPlotErrorPrinterStateUnwritable, "no printer name: " + install.name};
  Result<reg::Key> key =
      reg::create_key(reg::Hive::kLocalMachine, std::string(kPrintersKey) + "\\" + install.name);
  if (!key.ok())
    return state_error(key.error());
  Result<void> driver = key.value().set_string(kDriverValue, driver_name_of(install.driver));
  if (!driver.ok())
    return state_error(driver.error());
  Result<void> program = key.value().set_string(kProgramValue, install.driver_program.string());
  if (!program.ok())
    return state_error(program.error());
  return install_driver_state(install);
}

Result<void> remove_printer(std::string_view name) {
  // The lookup ignores case and gives the stored spelling, which is used for the delete below. It
  // also tells which driver's settings to remove, so it has to come before the key goes.
  std::optional<InstalledPrinter> printer = find_installed_printer(name);
  if (!printer)
    return Error{kPlotErrorPrinterNotInstalled, "no printer " + std::string(name)};
  // The printer goes even when its driver's state stays; that failure is told after.
  Result<void> driver_state = remove_driver_state(printer->driver);
  // Asks for full access because the printer's subkey is deleted through this handle.
  Result<reg::Key> printers =
      reg::open_key(reg::Hive::kLocalMachine, kPrintersKey, reg::kKeyAllAccess);
  if (!printers.ok())
    return state_error(printers.error());
  Result<void> removed = printers.value().delete_tree(printer->name);
  if (!removed.ok())
    return state_error(removed.error());
  return driver_state;
}

// A missing printers key gives an empty list, not an error.
std::vector<InstalledPrinter> installed_printers() {
  std::vector<InstalledPrinter> printers;
  Result<reg::Key> key = reg::open_key(reg::Hive::kLocalMachine, kPrintersKey);
  if (!key.ok())
    return printers;
  for (std::uint32_t i = 0;; ++i) {
    Result<std::string> name = key.value().enum_key(i);
    // The first index that yields no name ends the list, whatever the reason.
    if (!name.ok())
      break;
    Result<reg::Key> entry = key.value().open(name.value());
    // An entry that cannot be opened is left out, and the ones after it are still read.
    if (!entry.ok())
      continue;
    InstalledPrinter printer;
    printer.name = name.value();
    printer.driver = driver_of(entry.value().query_string(kDriverValue).value_or(""));
    // A missing program gives an empty path, which deliver_pdfcreator reports as a driver program
    // that is not installed.
    printer.driver_program = entry.value().query_string(kProgramValue).value_or("");
    printers.push_back(std::move(printer));
  }
  return printers;
}

std::vector<std::string> installed_printer_names() {
  std::vector<std::string> names;
  for (const InstalledPrinter& p : installed_printers())
    names.push_back(p.name);
  return names;
}

// Returns the first match in registry order. The entry can be moved out because the list is a
// temporary of this loop.
std::optional<InstalledPrinter> find_installed_printer(std::string_view name) {
  for (InstalledPrinter& p : installed_printers()) {
    if (platform::text::equals_ignore_case(p.name, name))
      return std::move(p);
  }
  return std::nullopt;
}

std::filesystem::path printer_tray_folder(std::string_view device_name) {
  // One folder per device name; sheets kept for the device and its jobs.log go there.
  return fs::machine_root() / "printers" / file_name_of(device_name);
}

std::filesystem::path printer_value_path(std::string_view value) {
  std::string text(value);
  // Counts as a Windows path when it starts with a letter and a colon, as in "C:\Out", or with a
  // backslash. The cast keeps isalpha defined for bytes above 127.
  bool windows =
      (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') ||
      (!text.empty() && text[0] == '\\');
  if (windows)
    return fs::from_windows_path(text);
  // What is left is a relative or a native path: "out\sub" becomes "out/sub", and "/home/out"
  // stays as it is.
  std::replace(text.begin(), text.end(), '\\', '/');
  return std::filesystem::path(text);
}

}  // namespace platform::cad::plot
