/*
 * Checks installing, listing, finding and removing printers through the registry values and files
 * these calls leave behind. Each test opens its own desktop before it touches any printer. The
 * first follows five printers from installation to removal, reading each PDF driver's state
 * directly instead of asking the printer functions. The others cover a removal that fails halfway
 * and the mapping of printer values and names to paths.
 */
#include "platform/cad/plot/devices/printers.h"

#include <gtest/gtest.h>

#include "platform/cad/plot/plot_test_support.h"
#include "platform/fs/folders.h"
#include "platform/fs/test_folder.h"
#include "platform/profile/profile.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"
#include "platform/win/test_desktop.h"

namespace platform::cad::plot {
namespace {

namespace reg = platform::registry;

// True when the key opens under the current user. Any failure to open counts as absent, not just a
// missing key.
bool UserKeyExists(const char* path) {
  return reg::open_key(reg::Hive::kCurrentUser, path).ok();
}

TEST(PrintersTest, InstallAndRemoveKeepEachDriversState) {
  win::testing::TestDesktop desktop;
  PrinterInstall adobe = Printer("Adobe PDF", PrinterDriver::kAdobePdf);
  adobe.adobe_output_folder = "C:\\PDF Output";
  PrinterInstall creator = Printer("PDFCreator", PrinterDriver::kPdfCreator, "/opt/driver");
  PrinterInstall factory = Printer("pdfFactory Pro", PrinterDriver::kPdfFactory);
  // Zero differs from the struct's default, so reading 0 back below proves that the caller's value
  // was written. ShowDlg keeps its default to check that one too.
  factory.pdffactory_pdf_action = 0;
  for (const PrinterInstall& p :
       {adobe, creator, factory, Printer("DORO PDF Writer", PrinterDriver::kDoroPdfWriter),
        Printer("Office Laser", PrinterDriver::kGeneric)})
    ASSERT_TRUE(install_printer(p).ok()) << p.name;

  // Sorted by name, not in order of installation: PDFCreator went in second and comes out fourth.
  EXPECT_EQ(installed_printer_names(),
            (std::vector<std::string>{"Adobe PDF", "DORO PDF Writer", "Office Laser", "PDFCreator",
                                      "pdfFactory Pro"}));
  // The lower-case spelling shows that a lookup ignores case.
  std::optional<InstalledPrinter> found = find_installed_printer("pdfcreator");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->driver, PrinterDriver::kPdfCreator);
  EXPECT_EQ(found->driver_program, "/opt/driver");
  EXPECT_EQ(find_installed_printer("Office Laser")->driver, PrinterDriver::kGeneric);

  // What the plug-in's checks read.
  Result<reg::Key> folder = reg::open_key(reg::Hive::kCurrentUser, kAdobeOutputFolderKey);
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(folder.value().query_dword("").value(), 2u);
  EXPECT_EQ(folder.value().query_string("2").value(), "C:\\PDF Output");
  Result<reg::Key> creator_key =
      reg::open_key(reg::Hive::kCurrentUser, kPdfCreatorProgramKey, 0x2001F);
  ASSERT_TRUE(creator_key.ok());
  // The auto-save switch is stored as the text "0", not as a DWORD, so it has to be read as a
  // string.
  EXPECT_EQ(creator_key.value().query_string("UseAutosave").value(), "0");
  Result<reg::Key> factory_key = reg::open_key(reg::Hive::kCurrentUser, kPdfFactoryKeys[0]);
  ASSERT_TRUE(factory_key.ok());
  EXPECT_EQ(factory_key.value().query_dword("ShowDlg").value(), kPdfFactoryNoDialog);
  EXPECT_EQ(factory_key.value().query_dword("PdfAction").value(), 0u);
  // Worked out once and used again after the removals, so both checks look at the same file.
  std::filesystem::path doro = fs::from_windows_path(kDoroIniWindowsPath);
  EXPECT_EQ(profile::get_string(doro, "Values", "AutoStart", "", 16), "0");

  // "adobe pdf" checks that removal ignores case as well. The laser printer stays installed, to
  // show that removing the others leaves it alone.
  for (const char* name : {"adobe pdf", "PDFCreator", "pdfFactory Pro", "DORO PDF Writer"})
    ASSERT_TRUE(remove_printer(name).ok()) << name;
  EXPECT_EQ(installed_printer_names(), std::vector<std::string>{"Office Laser"});
  EXPECT_FALSE(UserKeyExists(kAdobeOutputFolderKey));
  EXPECT_FALSE(UserKeyExists(kPdfCreatorProgramKey));
  EXPECT_FALSE(UserKeyExists(kPdfFactoryKeys[0]));
  EXPECT_FALSE(std::filesystem::exists(doro));
  // A second removal finds no entry and says so, instead of succeeding quietly.
  EXPECT_EQ(remove_printer("Adobe PDF").error().code, kPlotErrorPrinterNotInstalled);
}

TEST(PrintersTest, ARemovalThatLeavesTheDriversStateFailsAfterThePrinterWent) {
  win::testing::TestDesktop desktop;
  PrinterInstall adobe = Printer("Adobe PDF", PrinterDriver::kAdobePdf);
  adobe.adobe_output_folder = "C:\\PDF Output";
  ASSERT_TRUE(install_printer(adobe).ok());
  // The user's hive cut off: its keys cannot be changed any more.
  fs::write_test_file(reg::hive_file(reg::Hive::kCurrentUser), "atelion-registry 1\n");

  Result<void> removed = remove_printer("Adobe PDF");
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().code, kPlotErrorPrinterStateUnwritable);
  // The entry is gone although the call failed, so a caller must not read the error as "still
  // installed".
  EXPECT_TRUE(installed_printer_names().empty());
}

TEST(PrintersTest, ValuePathsAreWindowsPathsUnderTheRootOrNativePaths) {
  win::testing::TestDesktop desktop;
  EXPECT_EQ(printer_value_path("C:\\PDFPrinter\\Out"),
            fs::drive_folder('c') / "PDFPrinter" / "Out");
  // Without a drive letter the path falls on drive C.
  EXPECT_EQ(printer_value_path("\\Out"), fs::drive_folder('c') / "Out");
  // A leading slash marks a native path, yet a backslash further on still becomes a separator.
  EXPECT_EQ(printer_value_path("/srv/plugin\\VantorPlotMsgPing.exe"),
            std::filesystem::path("/srv/plugin/VantorPlotMsgPing.exe"));
  // A printer's name never leaves the printers folder.
  EXPECT_EQ(printer_tray_folder("..").parent_path(), fs::machine_root() / "printers");
  // The backslashes of a share name must not turn into nested folders, or the tray would no longer
  // lie directly under the printers folder.
  EXPECT_EQ(printer_tray_folder("\\\\server\\laser").parent_path(),
            fs::machine_root() / "printers");
}

}  // namespace
}  // namespace platform::cad::plot
