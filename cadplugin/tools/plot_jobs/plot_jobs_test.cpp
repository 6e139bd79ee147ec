// The three jobs in a host of their own, through its automation objects, with the PDF
// printers installed as the machine's state.
#include "cadplugin/tools/plot_jobs/plot_jobs.h"

#include <gtest/gtest.h>

#include <chrono>

#include "cadplugin/core/drawing/cad_folders.h"

#include "cadplugin/tools/plot_jobs/plot_session.h"
#include "platform/cad/host/automation.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/plot/devices/plot_devices.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/fs/attributes.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/win/clipboard.h"
#include "platform/win/clipboard_viewers.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace cad = platform::cad;
namespace plot = platform::cad::plot;
namespace automation = platform::cad::automation;
namespace dispid = platform::cad::automation::dispid;

namespace {

// The file plotters in these tests take a full media name like this one; the plots to installed
// printers pass plain "A3" instead.
constexpr const char* kA3 = "ISO_full_bleed_A3_(420.00_x_297.00_MM)";

// Base settings that the tests change field by field. Fit to paper and centring are on, so
// PlotSession::Prepare looks at neither the scale name nor the offsets unless a test switches them
// off.
PlotSet PdfSet(const std::string& plotter, const std::string& media = kA3) {
  PlotSet set;
  set.strName = "PDF";
  set.strPlotter = plotter;
  set.strMediaName = media;
  set.strOrientation = "横向";
  set.strStyleSheet = "monochrome.ctb";
  set.strUnits = "毫米";
  set.bFitToPaper = true;
  set.bCenterPlot = true;
  return set;
}

// Gives each test its own host with one generated drawing open. The drawing is called Frame, and
// the PDF names the printer tests look for are built from that.
class PlotJobsTest : public cad::testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    drawing_ = work_ / "Frame.dxf";
    // The single quotes keep a path with spaces together as one shell argument.
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/platform/cad/host/testdata/make_plot_drawing.py' '" +
        drawing_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    cad::HostOptions options;
    options.install_folder = install_;
    options.load_registered = false;
    host_ = std::make_unique<cad::CadHost>(options);
    // The jobs plot whatever document is active in the host, so the drawing has to be open before
    // a test builds a job.
    platform::Result<cad::Document*> opened = host_->documents().open(drawing_);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    out_ = work_ / "out";
    std::filesystem::create_directories(out_);
  }
  // Runs one PDF job over a 420 by 297 window and returns what Plot returned. A result of 1 does
  // not prove that the target exists: the pdfFactory tests get 1 for a plot whose file was never
  // collected, so callers check the target themselves.
  int PlotPdf(const PlotSet& set, const std::filesystem::path& target, int preview = 0) {
    PdfPlotJob job(*host_, target.string());
    // The job keeps only the address of the set. A temporary PdfSet(...) in a caller's expression
    // lives until that whole expression ends, so it outlasts Plot.
    job.m_pPlotSet = &set;
    job.m_nPreview = preview;
    // The replaced sleep returns at once, so polling through it costs the tests no real time.
    job.m_waitSleep = [](int) {};
    job.m_nPdfCreatorWaitMs = 20000;
    // Fresh corners for each call, because preparing a plot writes converted and widened values
    // back into them.
    cad::Point3d low{0, 0, 0}, high{420, 297, 0};
    return job.Plot(1, low, high);
  }
  // Reads a property of the active layout the way a script would, through the automation objects.
  // A failed read is recorded as a test failure and yields a default Value, so a caller's std::get
  // may then throw.
  automation::Value LayoutValue(std::int32_t id) {
    std::shared_ptr<automation::Document> doc = host_->application()->active_document().value();
    automation::ObjectPtr layout = doc->active_layout().value();
    platform::Result<automation::Value> value = layout->invoke(id, automation::kPropertyGet, {});
    EXPECT_TRUE(value.ok());
    return value.ok() ? value.value() : automation::Value();
  }
  // Error output is merged into the result, so a missing or damaged PDF explains itself in the
  // message of the check that fails.
  std::string PdfInfo(const std::filesystem::path& pdf) {
    return cad::testing::command_output("pdfinfo '" + pdf.string() + "' 2>&1");
  }

  std::filesystem::path drawing_, out_;
  std::unique_ptr<cad::CadHost> host_;
};

// Each printer goes through the same round: install it, plot, look at the PDF, remove it, and plot
// again expecting a refusal. The checks after the loop cover what the printers left behind.
TEST_F(PlotJobsTest, EachPdfPrinterDeliversToTheTargetAndOnlyWhileInstalled) {
  const std::filesystem::path adobeFolder = work_ / "adobe";
  std::filesystem::create_directories(adobeFolder);
  // A file the printer's first name is taken by: Adobe PDF writes under the second.
  cad::testing::write_text(adobeFolder / "Frame.pdf", "older");
  const struct {
    const char* printer;
    plot::PrinterDriver driver;
  } printers[] = {
      {"Adobe PDF", plot::PrinterDriver::kAdobePdf},
      {"PDFCreator", plot::PrinterDriver::kPdfCreator},
      {"pdfFactory Pro", plot::PrinterDriver::kPdfFactory},
      {"DORO PDF Writer", plot::PrinterDriver::kDoroPdfWriter},
  };
  for (const auto& p : printers) {
    SCOPED_TRACE(p.printer);
    plot::PrinterInstall install;
    install.name = p.printer;
    install.driver = p.driver;
    install.driver_program = PDF_PRINTER_DRIVER;
    install.adobe_output_folder = adobeFolder.string();
    ASSERT_TRUE(plot::install_printer(install).ok());
    // Any value but 0 will do: a foreground plot sets the variable to 0 for its duration, so a
    // restore that did not happen would show in the checks below.
    ASSERT_TRUE(host_->set_variable("BACKGROUNDPLOT", "2"));
    const std::filesystem::path target = out_ / (std::string(p.printer) + ".pdf");
    EXPECT_EQ(PlotPdf(PdfSet(p.printer, "A3"), target), 1) << host_->transcript();
    const std::string info = PdfInfo(target);
    // The line break in the search text matters: without it 10 or 12 pages would match as well.
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // PDF sizes are in points of 1/72 inch: 420 mm / 25.4 * 72 = 1190.55.
    EXPECT_NE(info.find("1190.55"), std::string::npos) << info;  // an A3 sheet
    EXPECT_EQ(host_->get_variable("BACKGROUNDPLOT"), "2");

    ASSERT_TRUE(plot::remove_printer(p.printer).ok());
    // A second target name, so that the file from the successful plot cannot be mistaken for
    // output of the refused one.
    const std::filesystem::path gone = out_ / (std::string(p.printer) + "-gone.pdf");
    EXPECT_EQ(PlotPdf(PdfSet(p.printer, "A3"), gone), 0);
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_EQ(host_->get_variable("BACKGROUNDPLOT"), "2");
  }
  // Adobe's own copy was taken away, the older file kept.
  EXPECT_FALSE(std::filesystem::exists(adobeFolder / "Frame Model (1).pdf"));
  // Comparing the content, and not just the existence, also catches an overwritten file.
  EXPECT_EQ(cad::testing::read_text(adobeFolder / "Frame.pdf"), "older");
  // The loop never clears the transcript, so it holds the messages of all eight plots.
  const std::string transcript = host_->transcript();
  EXPECT_NE(transcript.find("\n等待PDFCreator打印任务...\n"), std::string::npos);
  EXPECT_NE(transcript.find("\nPDFCreator打印任务完成...\n\n"), std::string::npos);
  // DORO's settings stay as the job wrote them.
  const std::filesystem::path doro = plot::printer_value_path(plot::kDoroIniWindowsPath);
  // The File value is the target's name without folder or extension. The last DORO plot was the
  // one refused after the printer's removal, so the job writes these settings before it learns
  // that the plot fails.
  EXPECT_EQ(platform::profile::get_string(doro, "Values", "File", "", 260), "DORO PDF Writer-gone");
}

// Plots once through PDFCreator, then compares its settings in the registry with the values
// expected when no plot is under way. Autosave left on would also apply to the user's own later
// print jobs.
TEST_F(PlotJobsTest, PdfCreatorsAutoSaveIsOnOnlyForThePlot) {
  plot::PrinterInstall install;
  install.name = "PDFCreator";
  install.driver = plot::PrinterDriver::kPdfCreator;
  install.driver_program = PDF_PRINTER_DRIVER;
  ASSERT_TRUE(plot::install_printer(install).ok());
  EXPECT_EQ(PlotPdf(PdfSet("PDFCreator", "A3"), out_ / "c.pdf"), 1) << host_->transcript();
  EXPECT_TRUE(std::filesystem::exists(out_ / "c.pdf"));
  namespace reg = platform::registry;
  // Opened after the plot, so the reads below see the state the job left behind.
  reg::Key key = reg::open_key(reg::Hive::kCurrentUser, plot::kPdfCreatorProgramKey).value();
  const struct {
    const char* name;
    std::string value;
  } values[] = {{"UseAutosave", "0"},
                {"AutosaveDirectory", ""},
                {"AutosaveFilename", ""},
                {"RunProgramAfterSaving", "0"},
                {"RunProgramAfterSavingProgramname", ""},
                {"UseAutosaveDirectory", "1"},
                {"RunProgramAfterSavingProgramParameters", "\"<OutputFilename>\""}};
  // The value's name goes into the message, since the loop would otherwise not show which entry
  // differs.
  for (const auto& v : values)
    EXPECT_EQ(key.query_string(v.name).value(), v.value) << v.name;
}

// The clipboard already names a file when the plot starts, and the printer adds no list. The job
// has to notice that nothing new arrived, leave the listed file alone and tell the user.
TEST_F(PlotJobsTest, AStaleClipboardListIsNotTakenForPdfFactorysFile) {
  plot::PrinterInstall install;
  install.name = "pdfFactory Pro";
  install.driver = plot::PrinterDriver::kPdfFactory;
  install.pdffactory_pdf_action = 0;  // no list of its own
  ASSERT_TRUE(plot::install_printer(install).ok());
  const std::filesystem::path mine = work_ / "mine.pdf";
  cad::testing::write_text(mine, "the user's");
  // Must come before the plot: the case is a list that was there already, not one that arrives
  // meanwhile.
  ASSERT_TRUE(platform::win::put_files_on_clipboard(platform::win::kNoWindow, {mine}).ok());
  const std::filesystem::path target = out_ / "f.pdf";
  // Still 1: the print itself went through, and only fetching its file failed. The missing target
  // and the message below are what show the failure.
  EXPECT_EQ(PlotPdf(PdfSet("pdfFactory Pro", "A3"), target), 1);
  EXPECT_TRUE(std::filesystem::exists(mine));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_NE(host_->transcript().find("\n获取打印文件异常，请检查pdfFactory Pro配置是否正确.\n"),
            std::string::npos);
}

// The user copies files while pdfFactory's list arrives: the list on the clipboard is the
// user's then, a PDF of the drawing's name among them, but older than the plot. Neither is
// taken for the frame, nor deleted.
TEST_F(PlotJobsTest, OnlyTheFilePdfFactoryMadeForThePlotIsTaken) {
  plot::PrinterInstall install;
  install.name = "pdfFactory Pro";
  install.driver = plot::PrinterDriver::kPdfFactory;
  ASSERT_TRUE(plot::install_printer(install).ok());
  const std::filesystem::path users = work_ / "users";
  std::filesystem::create_directories(users);
  // Same base name as the open drawing, so a check by name alone would accept it.
  const std::filesystem::path sameName = users / "Frame.pdf";
  const std::filesystem::path other = users / "other.pdf";
  cad::testing::write_text(sameName, "the user's");
  cad::testing::write_text(other, "the user's other");
  // One hour back puts the file clearly before the plot, which leaves its age as the reason to
  // turn it down.
  std::filesystem::last_write_time(
      sameName, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  namespace win = platform::win;
  // Captured by reference, because the window must exist before the clipboard chain can say which
  // viewer follows it. Until then it stays kNoWindow and the handler forwards nothing.
  win::Hwnd next = win::kNoWindow;
  bool copied = false;
  win::CreateParams params;
  params.class_name = "UsersFileManager";
  const win::Hwnd viewer =
      win::create_window(
          params,
          [&](win::Hwnd, win::Uint message, win::WParam wparam,
              win::LParam lparam) -> win::LResult {
            // Waits for a list whose path contains pdfFactory, so the swap happens just after the
            // printer's own list has arrived. Clipboard changes before that are left alone.
            if (message == win::WM_DRAWCLIPBOARD && !copied &&
                GetClipboardFile().find("pdfFactory") != std::string::npos) {
              // Set before the clipboard is written, because that write raises WM_DRAWCLIPBOARD
              // again and the handler must not copy a second time.
              copied = true;
              EXPECT_TRUE(win::put_files_on_clipboard(win::kNoWindow, {sameName, other}).ok());
            }
            // Each viewer in the chain has to pass the message on; otherwise the viewers behind
            // this one would miss the change.
            if (message == win::WM_DRAWCLIPBOARD && next != win::kNoWindow)
              win::send_message(next, message, wparam, lparam);
            return 0;
          })
          .value();
  // The viewer joins the chain before the plot starts, so that it is there when the printer's list
  // arrives.
  next = win::set_clipboard_viewer(viewer);

  const std::filesystem::path target = out_ / "f.pdf";
  EXPECT_EQ(PlotPdf(PdfSet("pdfFactory Pro", "A3"), target), 1);
  // The user's part ended with the plot: the viewer only leaves the chain and goes.
  (void)win::change_clipboard_chain(viewer, next);
  (void)win::destroy_window(viewer);
  // Without this check the test could pass although the swap never took place.
  EXPECT_TRUE(copied);
  EXPECT_FALSE(std::filesystem::exists(target));
  // Reading the text proves two things at once: the file was not moved or deleted, and it was not
  // written over.
  EXPECT_EQ(cad::testing::read_text(sameName), "the user's");
  EXPECT_EQ(cad::testing::read_text(other), "the user's other");
  EXPECT_NE(host_->transcript().find("\n获取打印文件异常，请检查pdfFactory Pro配置是否正确.\n"),
            std::string::npos);

  // Without the user, the file pdfFactory made is taken.
  EXPECT_EQ(PlotPdf(PdfSet("pdfFactory Pro", "A3"), target), 1);
  // The same target was shown to be absent above, so the PDF read here can only come from the
  // second plot.
  EXPECT_NE(PdfInfo(target).find("Pages:           1\n"), std::string::npos);
}

// pdfFactory's file is moved to the target: one that cannot be deleted (made read-only as
// its list arrives) is told, the target made all the same.
TEST_F(PlotJobsTest, APrinterFileThatCannotBeDeletedIsTold) {
  plot::PrinterInstall install;
  install.name = "pdfFactory Pro";
  install.driver = plot::PrinterDriver::kPdfFactory;
  ASSERT_TRUE(plot::install_printer(install).ok());
  namespace win = platform::win;
  win::Hwnd next = win::kNoWindow;
  // Holds the path of the printer's file and doubles as the flag: while it is empty, no pdfFactory
  // list has been seen yet.
  std::string held;
  win::CreateParams params;
  params.class_name = "ReadOnlyMaker";
  const win::Hwnd viewer =
      win::create_window(params,
                         [&](win::Hwnd, win::Uint message, win::WParam wparam,
                             win::LParam lparam) -> win::LResult {
                           if (message == win::WM_DRAWCLIPBOARD && held.empty() &&
                               GetClipboardFile().find("pdfFactory") != std::string::npos) {
                             held = GetClipboardFile();
                             // Windows refuses to delete a read-only file but still lets it be
                             // read, so the target can be filled while the clean-up fails.
                             EXPECT_TRUE(platform::fs::set_read_only(held, true).ok());
                           }
                           if (message == win::WM_DRAWCLIPBOARD && next != win::kNoWindow)
                             win::send_message(next, message, wparam, lparam);
                           return 0;
                         })
          .value();
  next = win::set_clipboard_viewer(viewer);

  const std::filesystem::path target = out_ / "f.pdf";
  EXPECT_EQ(PlotPdf(PdfSet("pdfFactory Pro", "A3"), target), 1) << host_->transcript();
  EXPECT_TRUE(win::change_clipboard_chain(viewer, next));
  EXPECT_TRUE(win::destroy_window(viewer).ok());
  // An assertion that stops the test, since with an empty path the checks below would say nothing
  // about the printer's file.
  ASSERT_FALSE(held.empty());
  EXPECT_TRUE(std::filesystem::exists(held));
  EXPECT_NE(PdfInfo(target).find("Pages:           1\n"), std::string::npos);
  EXPECT_NE(host_->transcript().find("\n删除打印文件失败！[" + held + "]\n"), std::string::npos)
      << host_->transcript();
}

// DORO writes where its settings say: settings it cannot be given fail the plot before it
// is sent, rather than let it write where the last plot told DORO to.
TEST_F(PlotJobsTest, DorosSettingsThatCannotBeWrittenFailThePlot) {
  plot::PrinterInstall install;
  install.name = "DORO PDF Writer";
  install.driver = plot::PrinterDriver::kDoroPdfWriter;
  install.driver_program = PDF_PRINTER_DRIVER;
  ASSERT_TRUE(plot::install_printer(install).ok());
  const std::filesystem::path first = out_ / "first.pdf";
  // This plot has to succeed, because it leaves File=first in DORO's settings, the old value that
  // the second plot must not print to.
  ASSERT_EQ(PlotPdf(PdfSet("DORO PDF Writer", "A3"), first), 1) << host_->transcript();
  const std::filesystem::path doro = plot::printer_value_path(plot::kDoroIniWindowsPath);
  // Reading the settings still works, but the job can no longer write them.
  ASSERT_TRUE(platform::fs::set_read_only(doro, true).ok());
  // Cleared so that the failure message found below belongs to the second plot.
  host_->clear_transcript();

  const std::filesystem::path second = out_ / "second.pdf";
  EXPECT_EQ(PlotPdf(PdfSet("DORO PDF Writer", "A3"), second), 0);
  EXPECT_FALSE(std::filesystem::exists(second));
  // Still the stem of first.pdf, so the refused job changed nothing in the settings.
  EXPECT_EQ(platform::profile::get_string(doro, "Values", "File", "", 260), "first");
  EXPECT_NE(host_->transcript().find("\n生成打印文件失败[PDF]！\n"), std::string::npos)
      << host_->transcript();
}

// Covers the plotters that write a file directly, then the two cases that end with 0 and no file:
// a preview, and a plotter name the PDF job does not know.
TEST_F(PlotJobsTest, TheFilePlottersThePreviewAndAnUnknownPlotter) {
  const PlotSet pdf = PdfSet("DWG To PDF.pc3");
  EXPECT_EQ(PlotPdf(pdf, out_ / "a.pdf"), 1) << host_->transcript();
  const std::string info = PdfInfo(out_ / "a.pdf");
  // The order of the numbers counts too: width before height shows the sheet lying in landscape,
  // with 297 mm giving 841.89 points.
  EXPECT_NE(info.find("1190.55 x 841.89 pts"), std::string::npos) << info;  // A3
  // Text extraction finds these characters only if they are in the PDF as text, not merely as
  // drawn strokes. The dash sends the result to standard output.
  EXPECT_NE(cad::testing::command_output("pdftotext '" + (out_ / "a.pdf").string() + "' -")
                .find("总装配图"),
            std::string::npos);

  // The default driver is found whatever case it was configured in.
  PlotSet tovra = PdfSet("Tovra PDF.pc3");
  // A file plotter under a name of its own, with the contents of an ordinary PDF file plotter.
  cad::testing::write_text(install_ / "Plotters" / "Tovra PDF.pc3",
                           plot::pc3_text(plot::DeviceKind::kPdfFilePlotter));
  {
    // Built by hand, as PlotPdf neither sets the default driver nor lets the caller read the paper
    // size afterwards.
    PdfPlotJob job(*host_, (out_ / "t.pdf").string());
    job.m_pPlotSet = &tovra;
    // Given without the .pc3 ending that the set's plotter name carries. An unknown name with no
    // such default is refused, as the last case here shows.
    job.m_strDefPdfDriver = "Tovra PDF";
    cad::Point3d low{0, 0, 0}, high{420, 297, 0};
    EXPECT_EQ(job.Plot(1, low, high), 1) << host_->transcript();
    EXPECT_GT(job.m_dPaperWidth, 0);
  }

  PlotSet dwfSet = PdfSet("DWF6 ePlot.pc3");
  DwfPlotJob dwf(*host_, (out_ / "a.dwf").string());
  dwf.m_pPlotSet = &dwfSet;
  cad::Point3d low{0, 0, 0}, high{420, 297, 0};
  EXPECT_EQ(dwf.Plot(0, low, high), 1) << host_->transcript();
  EXPECT_TRUE(std::filesystem::exists(out_ / "a.dwf"));

  PlotSet pltSet = PdfSet("PLT Plotter.pc3", "ISO_A3_(420.00_x_297.00_MM)");
  PltPlotJob plt(*host_, (out_ / "a.plt").string());
  plt.m_pPlotSet = &pltSet;
  // Set again because the DWF plot was given the same two variables and may have moved them.
  low = {0, 0, 0};
  high = {420, 297, 0};
  EXPECT_EQ(plt.Plot(1, low, high), 1) << host_->transcript();
  EXPECT_TRUE(std::filesystem::exists(out_ / "a.plt"));
  // The size has been read back from the layout; still at zero it would make the comparison below
  // meaningless.
  EXPECT_GT(plt.m_dPlotWidth, 0);
  // 横向 plots turned on a pen plotter: the window's sides come out exchanged.
  EXPECT_LT(plt.m_dPlotWidth, plt.m_dPlotHeight);

  // With preview on, the job shows the sheet and stops: it returns 0 without an error and writes
  // nothing.
  EXPECT_EQ(PlotPdf(pdf, out_ / "p.pdf", 1), 0);
  EXPECT_FALSE(std::filesystem::exists(out_ / "p.pdf"));
  EXPECT_EQ(PlotPdf(PdfSet("Some Printer"), out_ / "u.pdf"), 0);
  EXPECT_NE(host_->transcript().find("\n打印驱动设置异常，打印驱动必须是[DWG To PDF、Adobe "
                                     "PDF、pdfFactory、PDFCreator、Doro PDF Writer]其中之一!\n"),
            std::string::npos);
}

// Each case runs as a preview, which applies the whole set to the layout without producing output,
// and then reads the layout back. The drawing stays open between cases, so each one starts from
// what the previous one left.
TEST_F(PlotJobsTest, WhatTheSetPutsIntoTheLayout) {
  const struct {
    const char* name;
    bool plt, swap, center, fit, background;
    const char* scale;
    // Landscape gives 0 for PDF and 1 when swapped; for PLT it is 1 and the swap has no effect.
    std::int32_t rotation;
    // Compared only in the case that is not centred: offsets X 10 and Y 20 arrive as the origin
    // {20, 10}.
    std::vector<double> origin;
    // False only for the custom scale, the one case that neither fits to paper nor names a
    // standard scale.
    bool standard;
  } cases[] = {
      {"PDF landscape", false, false, true, true, false, "1:1", 0, {0, 0}, true},
      {"PDF landscape swapped", false, true, true, true, false, "1:1", 1, {0, 0}, true},
      {"PLT landscape, swap ignored", true, true, true, true, false, "1:1", 1, {0, 0}, true},
      {"not centred: origin crossed", false, false, false, true, false, "1:1", 0, {20, 10}, true},
      {"custom scale", false, false, true, false, true, "自定义", 0, {0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlotSet set = PdfSet(c.plt ? "PLT Plotter.pc3" : "DWG To PDF.pc3");
    set.bSwapOrientation = c.swap;
    set.bCenterPlot = c.center;
    set.bFitToPaper = c.fit;
    set.strScaleName = c.scale;
    // The 1:2 ratio is set in every case but reaches the layout only in the custom scale case;
    // fitting to paper takes precedence in the others.
    set.dScaleNumerator = 1;
    set.dScaleDenominator = 2;
    set.dLandOffsetX = 10;
    set.dLandOffsetY = 20;
    set.bBackgroundPlot = c.background;
    // Holds in both kinds of case: a foreground plot switches the variable to 0 and puts 1 back,
    // and the background case leaves it alone.
    ASSERT_TRUE(host_->set_variable("BACKGROUNDPLOT", "1"));
    cad::Point3d low{0, 0, 0}, high{420, 297, 0};
    if (c.plt) {
      // An empty target is enough, since a preview writes no file.
      PltPlotJob job(*host_, "");
      job.m_pPlotSet = &set;
      job.m_nPreview = 1;
      EXPECT_EQ(job.Plot(1, low, high), 0);
    } else {
      PdfPlotJob job(*host_, "");
      job.m_pPlotSet = &set;
      job.m_nPreview = 1;
      EXPECT_EQ(job.Plot(1, low, high), 0);
    }
    EXPECT_EQ(std::get<std::int32_t>(LayoutValue(dispid::kLayoutPlotRotation)), c.rotation);
    EXPECT_EQ(std::get<bool>(LayoutValue(dispid::kLayoutUseStandardScale)), c.standard);
    // Centred cases are left out, because Prepare does not write the origin for them.
    if (!c.center) {
      EXPECT_EQ(std::get<std::vector<double>>(LayoutValue(dispid::kLayoutPlotOrigin)), c.origin);
    }
    // The number for a window plot, kPlotTypeWindow in plot_session.cpp.
    EXPECT_EQ(std::get<std::int32_t>(LayoutValue(dispid::kLayoutPlotType)), 4);
    EXPECT_EQ(host_->get_variable("BACKGROUNDPLOT"), "1");
  }
}

// The sleep callback serves as the clock: it counts the rounds and can make a file appear in a
// chosen one. Three cases follow: no folder configured, a file that comes late, and a file that
// never comes.
TEST_F(PlotJobsTest, TheAdobePdfWaitByTheTestsClock) {
  namespace reg = platform::registry;
  plot::PrinterInstall install;
  install.name = "Adobe PDF";
  install.driver = plot::PrinterDriver::kAdobePdf;
  ASSERT_TRUE(plot::install_printer(install).ok());
  int rounds = 0;
  EXPECT_EQ(WaitForAdobePdfOutput(*host_, [&](int) { ++rounds; }), "");  // no folder set
  // Without a folder there is nothing to wait for, so the function returns before its first sleep.
  EXPECT_EQ(rounds, 0);

  const std::filesystem::path folder = work_ / "adobe";
  std::filesystem::create_directories(folder);
  // An unrelated PDF that must not be picked up.
  cad::testing::write_text(folder / "other.pdf", "x");
  install.adobe_output_folder = folder.string();
  ASSERT_TRUE(plot::install_printer(install).ok());
  const std::filesystem::path second = folder / "Frame Model (1).pdf";
  const std::string found = WaitForAdobePdfOutput(*host_, [&](int ms) {
    EXPECT_EQ(ms, 1000);
    // The file appears during the twelfth sleep and is found by the look that follows, so the
    // count stops at exactly 12.
    if (++rounds == 12)
      cad::testing::write_text(second, "late");
  });
  EXPECT_EQ(found, second.string());
  EXPECT_EQ(rounds, 12);

  // With the file gone again, the last call has to use up all its rounds.
  std::filesystem::remove(second);
  rounds = 0;
  // After the time-out the result is a path even though no Frame.pdf exists here, so a non-empty
  // result does not mean there is a file.
  EXPECT_EQ(WaitForAdobePdfOutput(*host_, [&](int) { ++rounds; }), (folder / "Frame.pdf").string());
  EXPECT_EQ(rounds, kAdobePdfWaitRounds);
  EXPECT_NE(host_->transcript().find("\nPDF打印文件未生成：[" + second.string() + "]\n"),
            std::string::npos);
}

// Two different numbers, so that exchanged coordinates would fail the comparison.
TEST(PointVariantTest, TwoRealsXFirst) {
  EXPECT_EQ(std::get<std::vector<double>>(MakePointVariant(1.5, -2)),
            (std::vector<double>{1.5, -2}));
}

}  // namespace
