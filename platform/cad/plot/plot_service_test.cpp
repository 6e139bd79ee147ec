/*
 * Runs PlotService end to end against a test desktop: jobs go to file plotters and to simulated
 * printers, and the tests check the returned outcome, the file's first bytes, the device's log,
 * the clipboard or a mailslot message. One drawing is generated for the suite and read afresh for
 * each fixture test, while Service() creates the service at its first use, so printers installed
 * before that call are known to it. Further tests cover background delivery, previews, the display
 * viewport and the folder lists.
 */
#include "platform/cad/plot/plot_service.h"

#include <gtest/gtest.h>

#include "platform/cad/plot/plot_test_support.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/win/mailslot.h"
#include "platform/win/test_desktop.h"

namespace platform::cad::plot {
namespace {

namespace reg = platform::registry;

constexpr const char* kPdfCreatorSlot = "\\\\.\\Mailslot\\mailslot_pdfcreator";
// An upper bound for work done by another process; a message that arrives sooner ends the wait.
constexpr std::uint32_t kMessageWaitMs = 10000;

// A file shorter than n gives what it has, so a cut-off file shows as a failed comparison.
std::string Head(const std::filesystem::path& file, size_t n) {
  return testing::read_text(file).substr(0, n);
}

class PlotServiceTest : public ::testing::Test {
 protected:
  // The drawing is a closed frame of 420 by 297 units with a text inside, made once because the
  // tests only read it.
  static void SetUpTestSuite() {
    drawings_ = new testing::TempFolder();
    made_ = testing::run_python_code(
        "import ezdxf, sys; d = ezdxf.new('R2010'); "
        "m = d.modelspace(); m.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], "
        "close=True); m.add_text('FRAME', height=10).set_placement((20, 20)); "
        "d.saveas(sys.argv[1])",
        {(drawings_->path() / "Frame.dxf").string()});
  }
  static void TearDownTestSuite() {
    delete drawings_;
    drawings_ = nullptr;
  }

  // The script is checked before the drawing, so that its output explains a missing file. A failed
  // ASSERT in SetUp() keeps the test body from running.
  void SetUp() override {
    ASSERT_EQ(made_.exit_code, 0) << made_.output;
    ASSERT_TRUE(db_.read_dxf_file(drawings_->path() / "Frame.dxf").ok());
  }

  // Created on first use and then kept. Devices installed after that are unknown until the
  // validator's lists are refreshed, so tests install their printers first. The sink notes each
  // list of files in clipboard_ instead of touching a real clipboard.
  PlotService& Service() {
    if (!service_)
      service_ = std::make_unique<PlotService>(
          PlotFolders{{fs::machine_root() / "Plotters"}, fs::machine_root() / "Plot Styles"},
          [this](const std::vector<std::filesystem::path>& files) -> Result<void> {
            clipboard_.push_back(files);
            return Success{};
          });
    return *service_;
  }
  // The layout stays at the default "Model". With the document "Frame.dwg" this gives the file
  // names the tests expect, such as Frame-Model.plt.
  static PlotJob Job(const std::string& device, const std::string& media) {
    PlotJob job;
    job.document_name = "Frame.dwg";
    job.settings.config_name = device;
    job.settings.canonical_media_name = media;
    return job;
  }
  static PlotJob PrinterJob(const std::string& printer) { return Job(printer, "A4"); }
  // Delivered sheets and failures are both looked up in this log, one per device.
  static std::string Log(const std::string& device) {
    return testing::read_text(printer_tray_folder(device) / "jobs.log");
  }
  // Writes the values under the current user's hive, where the printer's settings are expected to
  // be found.
  static void SetUserStrings(const char* key,
                             std::initializer_list<std::pair<const char*, std::string>> values) {
    Result<reg::Key> k = reg::create_key(reg::Hive::kCurrentUser, key);
    ASSERT_TRUE(k.ok());
    for (const auto& [name, value] : values)
      ASSERT_TRUE(k.value().set_string(name, value).ok());
  }

  // Members are destroyed in reverse order, so the desktop, declared first, outlives the service
  // that works in its folders. clipboard_ stands before service_ for the same reason, as the sink
  // refers to it.
  win::testing::TestDesktop desktop_;
  Database db_;
  std::vector<std::vector<std::filesystem::path>> clipboard_;
  std::unique_ptr<PlotService> service_;
  static testing::TempFolder* drawings_;
  static testing::ScriptRun made_;
};
testing::TempFolder* PlotServiceTest::drawings_ = nullptr;
testing::ScriptRun PlotServiceTest::made_;

TEST_F(PlotServiceTest, FilePlottersWriteTheirOwnFormats) {
  struct Case {
    const char* device;
    const char* head;
  } cases[] = {
      {"DWG To PDF.pc3", "%PDF-"}, {"DWF6 ePlot.pc3", "<?xml"}, {"PLT Plotter.pc3", "IN;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The neutral extension shows that the device, not the name, decides the format; each case
    // overwrites the file before.
    std::filesystem::path out = desktop_.folder() / "out.bin";
    Result<JobOutcome> done =
        Service().plot_to_file(db_, Job(c.device, "ISO_A3_(420.00_x_297.00_MM)"), out);
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(done.value().file, out);
    // Compares just as many bytes as the expected head has.
    EXPECT_EQ(Head(out, std::string(c.head).size()), c.head);
  }
}

// The same job runs twice without anything being removed, so the second sheet meets a name already
// taken.
TEST_F(PlotServiceTest, PlottersKeepDeviceSheetsInTheirTray) {
  PlotJob job = Job("PLT Plotter.pc3", "ISO_A3_(420.00_x_297.00_MM)");
  Result<JobOutcome> first = Service().plot_to_device(db_, job);
  Result<JobOutcome> second = Service().plot_to_device(db_, job);
  ASSERT_TRUE(first.ok() && second.ok());
  std::filesystem::path tray = printer_tray_folder("PLT Plotter.pc3");
  EXPECT_EQ(first.value().file, tray / "Frame-Model.plt");
  // The second sheet is numbered 2, and the first keeps its name and place.
  EXPECT_EQ(second.value().file, tray / "Frame-Model (2).plt");
  // The device keeps its own format: the sheet in the tray is plotter code, not PDF.
  EXPECT_EQ(Head(second.value().file, 3), "IN;");
  EXPECT_NE(Log("PLT Plotter.pc3").find("Frame-Model (2).plt"), std::string::npos);
}

TEST_F(PlotServiceTest, AdobePdfWritesIntoItsOutputFolderBeforeThePlotReturns) {
  PrinterInstall adobe = Printer("Adobe PDF", PrinterDriver::kAdobePdf);
  adobe.adobe_output_folder = "C:\\PDF Output";
  ASSERT_TRUE(install_printer(adobe).ok());
  std::filesystem::path folder = fs::drive_folder('c') / "PDF Output";
  // The printer's setting only names the folder; the test has to create it.
  std::filesystem::create_directories(folder);
  // The name is given in lower case on purpose: printers are found whatever the case.
  Result<JobOutcome> first = Service().plot_to_device(db_, PrinterJob("adobe pdf"));
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(first.value().file, folder / "Frame.pdf");
  // The printer's sheet: A4 upright.
  std::string info = testing::command_output("pdfinfo '" + (folder / "Frame.pdf").string() + "'");
  // 210 mm / 25.4 * 72 = 595.276 points; the sheet is upright although the drawing's frame is
  // wider than high.
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  // A name already taken gives the numbered one the plug-in looks for second.
  Result<JobOutcome> second = Service().plot_to_device(db_, PrinterJob("Adobe PDF"));
  ASSERT_TRUE(second.ok());
  // Here numbering starts at 1 and the layout joins the name, unlike in a plotter's tray.
  EXPECT_EQ(second.value().file, folder / "Frame Model (1).pdf");
}

// Each printer lacks one thing it needs for delivery. All are installed before the first call of
// Service(), so each is a known device and fails only at delivery, after its sheet was rendered.
TEST_F(PlotServiceTest, PrintersThatCannotDeliverSaySo) {
  ASSERT_TRUE(install_printer(Printer("Adobe PDF", PrinterDriver::kAdobePdf)).ok());
  PrinterInstall factory = Printer("pdfFactory Pro", PrinterDriver::kPdfFactory);
  factory.pdffactory_show_dialog = 0;
  ASSERT_TRUE(install_printer(factory).ok());
  ASSERT_TRUE(install_printer(Printer("DORO PDF Writer", PrinterDriver::kDoroPdfWriter)).ok());
  PrinterInstall creator = Printer("PDFCreator", PrinterDriver::kPdfCreator, PDF_PRINTER_DRIVER);
  ASSERT_TRUE(install_printer(creator).ok());
  // Must follow the installation, since the tree has to exist for the deletion to succeed.
  ASSERT_TRUE(reg::Key::root(reg::Hive::kCurrentUser).delete_tree("Software\\PDFCreator").ok());
  struct Case {
    const char* printer;
    const char* reason;
  } cases[] = {{"Adobe PDF", "no output folder"},
               {"pdfFactory Pro", "dialog"},
               {"DORO PDF Writer", "AutoStart"},
               {"PDFCreator", "settings are missing"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    Result<JobOutcome> done = Service().plot_to_device(db_, PrinterJob(c.printer));
    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().code, kPlotErrorPrinterCannotDeliver);
    EXPECT_NE(done.error().message.find(c.reason), std::string::npos) << done.error().message;
    // The log has to give the same reason as the returned error.
    EXPECT_NE(Log(c.printer).find(c.reason), std::string::npos);
  }
  // No sheet is left behind in the spool.
  std::filesystem::path spool = fs::temp_folder() / "atelion-spool";
  // The folder exists because rendering each sheet created it, so finding it empty means that the
  // sheets were removed after the failures.
  EXPECT_TRUE(std::filesystem::is_empty(spool));
}

TEST_F(PlotServiceTest, PdfCreatorSavesAfterThePlotAndRunsTheMessageProgram) {
  ASSERT_TRUE(
      install_printer(Printer("PDFCreator", PrinterDriver::kPdfCreator, PDF_PRINTER_DRIVER)).ok());
  std::filesystem::path out = desktop_.folder() / "result";
  // These settings must be in place before the plot, which looks up where and how to save.
  SetUserStrings(kPdfCreatorProgramKey,
                 {{"UseAutosave", "1"},
                  {"UseAutosaveDirectory", "1"},
                  {"AutosaveDirectory", out.string() + "/"},
                  {"AutosaveFilename", "A-01 图名"},
                  {"RunProgramAfterSaving", "1"},
                  {"RunProgramAfterSavingProgramname", PLOT_MSG_PING},
                  {"RunProgramAfterSavingProgramParameters", "\"<OutputFilename>\""}});
  // The slot is created before the plot, because a message can only be sent to a slot that exists.
  Result<win::Mailslot> slot = win::Mailslot::create(kPdfCreatorSlot, 0, kMessageWaitMs);
  ASSERT_TRUE(slot.ok());
  Result<JobOutcome> done = Service().plot_to_device(db_, PrinterJob("PDFCreator"));
  ASSERT_TRUE(done.ok()) << done.error().message;
  // The outcome already names the file, although the driver process may still be writing it.
  EXPECT_TRUE(done.value().saved_later);
  std::filesystem::path saved = out / "A-01 图名.pdf";
  EXPECT_EQ(done.value().file, saved);
  // Blocks until the message program has run, so the file can be examined below without polling.
  Result<std::string> message = slot.value().read(1022);
  ASSERT_TRUE(message.ok()) << message.error().message << "\n" << Log("PDFCreator");
  // The message comes once the file is complete.
  EXPECT_EQ(message.value(), saved.string());
  EXPECT_EQ(Head(saved, 5), "%PDF-");
  // Waits until the driver processes have ended; only then does a temporary file beside the output
  // count as left over.
  EXPECT_TRUE(Service().spooler().wait_for_drivers(kMessageWaitMs));
  EXPECT_FALSE(HasTemporaryBeside(saved));
}

// Nothing is set up for auto-save here, so the sheet stays in the printer's tray and no program
// runs.
TEST_F(PlotServiceTest, PdfCreatorWithoutAutoSaveKeepsTheSheetAndSendsNothing) {
  ASSERT_TRUE(
      install_printer(Printer("PDFCreator", PrinterDriver::kPdfCreator, PDF_PRINTER_DRIVER)).ok());
  // The read is expected to time out, so this whole wait is spent on every run; hence the short
  // value.
  constexpr std::uint32_t kShortWaitMs = 200;
  Result<win::Mailslot> slot = win::Mailslot::create(kPdfCreatorSlot, 0, kShortWaitMs);
  ASSERT_TRUE(slot.ok());
  Result<JobOutcome> done = Service().plot_to_device(db_, PrinterJob("PDFCreator"));
  ASSERT_TRUE(done.ok());
  // No driver process is at work: the file is in place when the call returns.
  EXPECT_FALSE(done.value().saved_later);
  EXPECT_EQ(done.value().file, printer_tray_folder("PDFCreator") / "Frame-Model.pdf");
  EXPECT_NE(Log("PDFCreator").find("auto-save is off"), std::string::npos);
  EXPECT_EQ(slot.value().read(1022).error().code, win::kErrorMailslotTimeout);
}

TEST_F(PlotServiceTest, PdfFactoryPutsItsFileOnTheClipboard) {
  ASSERT_TRUE(install_printer(Printer("pdfFactory Pro", PrinterDriver::kPdfFactory)).ok());
  Result<JobOutcome> done = Service().plot_to_device(db_, PrinterJob("pdfFactory Pro"));
  ASSERT_TRUE(done.ok()) << done.error().message;
  // The name comes from the document alone, without the layout.
  std::filesystem::path file = fs::temp_folder() / "pdfFactory" / "Frame.pdf";
  EXPECT_EQ(done.value().file, file);
  EXPECT_EQ(Head(file, 5), "%PDF-");
  // One plot makes one clipboard call, and that call carries the one file.
  ASSERT_EQ(clipboard_.size(), 1u);
  EXPECT_EQ(clipboard_[0], std::vector<std::filesystem::path>{file});
}

TEST_F(PlotServiceTest, DoroWritesWhereItsIniSays) {
  ASSERT_TRUE(install_printer(Printer("DORO PDF Writer", PrinterDriver::kDoroPdfWriter)).ok());
  std::filesystem::path ini = fs::from_windows_path(kDoroIniWindowsPath);
  // File is given without an extension; the output is expected with .pdf added.
  for (auto [key, value] : {std::pair{"Path", "C:\\Plots\\Out"}, std::pair{"File", "A-01"},
                            std::pair{"AutoStart", "1"}, std::pair{"Overwrite", "1"}})
    ASSERT_TRUE(profile::write_string(ini, "Values", key, value).ok());
  std::filesystem::create_directories(fs::drive_folder('c') / "Plots" / "Out");
  // With Overwrite set, the second round must give the same name again and not a numbered one.
  for (int round = 0; round < 2; ++round) {
    Result<JobOutcome> done = Service().plot_to_device(db_, PrinterJob("DORO PDF Writer"));
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_EQ(done.value().file, fs::drive_folder('c') / "Plots" / "Out" / "A-01.pdf");
  }
  // A name that climbs out of the folder is refused.
  ASSERT_TRUE(profile::write_string(ini, "Values", "File", "..\\..\\A-01").ok());
  // The entry "..\..\A-01" would lead two folders up from Plots\Out, so the delivery is expected
  // to fail as a whole.
  Result<JobOutcome> out = Service().plot_to_device(db_, PrinterJob("DORO PDF Writer"));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().code, kPlotErrorPrinterCannotDeliver);
}

TEST_F(PlotServiceTest, PrintersThatAreNotInstalledAreNoDevices) {
  // This call also creates the service, at a time when no printer is installed, so its list starts
  // without one.
  Result<JobOutcome> done = Service().plot_to_device(db_, PrinterJob("Adobe PDF"));
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error().code, kPlotErrorUnknownDevice);
  ASSERT_TRUE(install_printer(Printer("Adobe PDF", PrinterDriver::kAdobePdf)).ok());
  Service().validator().refresh_lists();  // as the plug-in's refreshLists
  EXPECT_NE(Service().validator().device("Adobe PDF"), nullptr);
  // The list is deliberately not refreshed after this. The device is still found there, and the
  // failure comes from the check of the installed printers, with its own code.
  ASSERT_TRUE(remove_printer("Adobe PDF").ok());
  // Removed while the list still shows it: the plot says it is gone.
  EXPECT_EQ(Service().plot_to_device(db_, PrinterJob("Adobe PDF")).error().code,
            kPlotErrorPrinterNotInstalled);
}

TEST_F(PlotServiceTest, BackgroundPlotsDeliverWhenTheHostIsIdle) {
  std::filesystem::path out = desktop_.folder() / "frame.pdf";
  PlotJob job = Job("DWG To PDF.pc3", "ISO_A3_(420.00_x_297.00_MM)");
  job.background_plot = kBackgroundPlotForPublish;  // publishing only: the plot is in front
  ASSERT_TRUE(Service().plot_to_file(db_, job, out).ok());
  EXPECT_TRUE(std::filesystem::exists(out));
  // Removed so that the file's absence after the background plot means something.
  std::filesystem::remove(out);

  job.background_plot = kBackgroundPlotForPlot | kBackgroundPlotForPublish;
  Result<JobOutcome> done = Service().plot_to_file(db_, job, out);
  ASSERT_TRUE(done.ok());
  EXPECT_TRUE(done.value().in_background);
  // The sheet is already rendered but lies in the spool; nothing stands under the final name until
  // the queue is emptied.
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_EQ(Service().pending_background_plots(), 1u);
  // Returns the number delivered, so 1 says that the queued plot also succeeded.
  EXPECT_EQ(Service().finish_background_plots(), 1u);
  EXPECT_EQ(Head(out, 5), "%PDF-");
  EXPECT_EQ(Service().pending_background_plots(), 0u);
}

TEST_F(PlotServiceTest, PreviewsAreRecordedAndWriteNothing) {
  PlotJob job = Job("DWG To PDF.pc3", "ISO_A3_(420.00_x_297.00_MM)");
  job.settings.plot_type = PlotType::kWindow;
  job.settings.window_min = {0, 0};
  job.settings.window_max = {100, 50};
  ASSERT_TRUE(Service().display_plot_preview(db_, job).ok());
  ASSERT_EQ(Service().previews().size(), 1u);
  // A reference into the service's vector; a further successful preview could move the records, so
  // it is read before the next call.
  const PreviewRecord& seen = Service().previews()[0];
  EXPECT_EQ(seen.config_name, "DWG To PDF.pc3");
  EXPECT_EQ(seen.area_max, (Point2d{100, 50}));
  // An unknown sheet fails before anything is recorded, so the count stays at 1.
  job.settings.canonical_media_name = "no such sheet";
  EXPECT_EQ(Service().display_plot_preview(db_, job).error().code, kPlotErrorUnknownMedia);
  EXPECT_EQ(Service().previews().size(), 1u);
}

TEST_F(PlotServiceTest, ARegeneratedViewportIsWhatADisplayPlotShows) {
  // 40 high with aspect 2 is 80 wide; half of each around (100,50) gives x from 60 to 140 and y
  // from 30 to 70.
  ASSERT_TRUE(regen_active_viewport(db_, {100, 50}, 40, 2).ok());
  LayoutSettings s;
  s.plot_type = PlotType::kDisplay;
  Result<std::pair<Point2d, Point2d>> area = plot_area(db_, *db_.model_space(), s);
  ASSERT_TRUE(area.ok());
  EXPECT_EQ(area.value().first, (Point2d{60, 30}));
  EXPECT_EQ(area.value().second, (Point2d{140, 70}));
  // A height of 0 is refused before the viewport is touched.
  EXPECT_EQ(regen_active_viewport(db_, {0, 0}, 0, 1).error().code, kPlotErrorBadSettings);
}

TEST(PlotFoldersTest, HostValuesMayNameSeveralFolders) {
  win::testing::TestDesktop desktop;
  // The blank element between the semicolons is skipped, a Windows path is mapped to its drive
  // folder and a native path stays as it is. Of the two style folders the last one counts.
  PlotFolders folders =
      plot_folders_from("C:\\Plotters; ;/opt/more plotters", "C:\\Old;C:\\Plot Styles");
  EXPECT_EQ(folders.printer_config_dirs,
            (std::vector<std::filesystem::path>{fs::drive_folder('c') / "Plotters",
                                                "/opt/more plotters"}));
  EXPECT_EQ(folders.style_sheet_dir, fs::drive_folder('c') / "Plot Styles");

  // The plug-in copies its driver's .pc3 into the last folder: a device from then on.
  std::filesystem::path last = fs::drive_folder('c') / "More";
  // The second folder does not exist yet; the service must still start and simply not know the
  // device.
  PlotService service(plot_folders_from("C:\\Plotters;C:\\More", "C:\\Plot Styles"));
  EXPECT_EQ(service.validator().device("Tovra PDF.pc3"), nullptr);
  std::filesystem::create_directories(last);
  testing::write_text(last / "Tovra PDF.pc3", pc3_text(DeviceKind::kPdfFilePlotter));
  // Needed because the folders were read at construction; a new file becomes a device only when
  // they are read again.
  service.refresh();
  // Found in capitals although the file's name is in mixed case.
  const PlotDevice* device = service.validator().device("TOVRA PDF.PC3");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->kind, DeviceKind::kPdfFilePlotter);
}

}  // namespace
}  // namespace platform::cad::plot
