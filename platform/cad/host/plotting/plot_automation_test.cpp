// The host alone plotting through its automation objects by dispatch id, as a plug-in
// does: the active layout's configuration, windows given in display coordinates, a
// paper-space layout, background plots and pdfFactory's file list on the clipboard.
#include "platform/cad/host/plotting/plot_automation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/cad/plot/plot_service.h"
#include "platform/text/case.h"
#include "platform/win/clipboard_viewers.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"
#include "testkit/child_process.h"

namespace platform::cad {
namespace {

using automation::ObjectPtr;
using automation::Value;
namespace dispid = automation::dispid;
using automation::kMethod;
using automation::kPropertyGet;
using automation::kPropertyPut;

constexpr const char* kA3FullBleed = "ISO_full_bleed_A3_(420.00_x_297.00_MM)";
constexpr int kPeerStartTimeoutMs = 20000;

class PlotAutomationTest : public testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    drawing_ = work_ / "plot.dxf";
    testing::CommandRun made = testing::run_command(
        testing::python() +
        "'" ATELION_SOURCE_DIR "/platform/cad/host/testdata/make_plot_drawing.py' '" +
        drawing_.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    HostOptions options;
    options.install_folder = install_;
    options.load_registered = false;
    host_ = std::make_unique<CadHost>(options);
    Result<Document*> opened = host_->documents().open(drawing_);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    document_ = opened.value();
    app_ = host_->application();
  }

  Result<Value> invoke(const ObjectPtr& object, std::int32_t id, int kind,
                       std::vector<Value> args = {}) {
    return object->invoke(id, kind, args);
  }
  Value call(const ObjectPtr& object, std::int32_t id, int kind, std::vector<Value> args = {}) {
    Result<Value> result = object->invoke(id, kind, args);
    EXPECT_TRUE(result.ok()) << id << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : Value();
  }
  static ObjectPtr object(const Value& value) {
    const ObjectPtr* got = std::get_if<ObjectPtr>(&value);
    return got != nullptr ? *got : nullptr;
  }
  ObjectPtr active_document() { return object(call(app_, dispid::kAppActiveDocument, 2)); }
  ObjectPtr layout() {
    return object(call(active_document(), dispid::kDocActiveLayout, kPropertyGet));
  }
  ObjectPtr plot() { return object(call(active_document(), dispid::kDocPlot, kPropertyGet)); }
  void put(const ObjectPtr& target, std::int32_t id, Value value) {
    call(target, id, kPropertyPut, {std::move(value)});
  }
  // The job's set-up: the PDF plotter, A3 (upper-cased, as plug-ins set it), fitted and
  // centred.
  void set_up_pdf(const ObjectPtr& lay) {
    put(lay, dispid::kLayoutConfigName, std::string("DWG To PDF.pc3"));
    put(lay, dispid::kLayoutCanonicalMediaName, text::to_upper(kA3FullBleed));
    put(lay, dispid::kLayoutPlotRotation, std::int32_t{0});
    put(lay, dispid::kLayoutStyleSheet, std::string("monochrome.ctb"));
    put(lay, dispid::kLayoutPaperUnits, std::int32_t{1});
    put(lay, dispid::kLayoutUseStandardScale, true);
    put(lay, dispid::kLayoutStandardScale, std::int32_t{0});
    put(lay, dispid::kLayoutCenterPlot, true);
  }
  bool plot_to_file(const std::filesystem::path& out) {
    Value done = call(plot(), dispid::kPlotPlotToFile, kMethod,
                      {out.string(), std::string("DWG To PDF.pc3")});
    const bool* ok = std::get_if<bool>(&done);
    return ok != nullptr && *ok;
  }
  static std::string pdf_text(const std::filesystem::path& pdf) {
    return testing::command_output("pdftotext '" + pdf.string() + "' -");
  }

  std::filesystem::path drawing_;
  std::unique_ptr<CadHost> host_;
  Document* document_ = nullptr;
  std::shared_ptr<automation::Application> app_;
};

TEST_F(PlotAutomationTest, AnA3FramePlotsToPdfThroughTheActiveLayout) {
  const ObjectPtr lay = layout();
  ASSERT_NE(lay, nullptr);
  set_up_pdf(lay);
  put(lay, dispid::kLayoutPlotType, std::int32_t{1});  // extents
  EXPECT_EQ(std::get<std::string>(call(lay, dispid::kLayoutCanonicalMediaName, kPropertyGet)),
            kA3FullBleed);
  EXPECT_EQ(std::get<std::vector<double>>(call(lay, dispid::kLayoutGetPaperSize, kMethod)),
            (std::vector<double>{420, 297}));

  // Refused values are automation errors that leave the layout as it was.
  const struct {
    std::int32_t id;
    Value value;
  } refused[] = {
      {dispid::kLayoutConfigName, std::string("No Such Plotter.pc3")},
      {dispid::kLayoutCanonicalMediaName, std::string("Letter")},
      {dispid::kLayoutStyleSheet, std::string("missing.ctb")},
      {dispid::kLayoutPlotType, std::int32_t{9}},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.id);
    Result<Value> answer = invoke(lay, r.id, kPropertyPut, {r.value});
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error().code, automation::kDispException);
    EXPECT_FALSE(answer.error().message.empty());
  }
  EXPECT_EQ(std::get<std::string>(call(lay, dispid::kLayoutConfigName, kPropertyGet)),
            "DWG To PDF.pc3");
  EXPECT_FALSE(invoke(lay, dispid::kLayoutSetWindowToPlot, kMethod, {1.0, 2.0}).ok());

  // The values live in the drawing's layout.
  call(active_document(), dispid::kDocRegen, kMethod);
  const std::filesystem::path out = work_ / "frame.pdf";
  ASSERT_TRUE(plot_to_file(out)) << host_->transcript();
  const std::string info = testing::command_output("pdfinfo '" + out.string() + "'");
  EXPECT_NE(info.find("1190.55 x 841.89 pts (A3)"), std::string::npos) << info;
  const std::string text = pdf_text(out);
  EXPECT_NE(text.find("总装配图"), std::string::npos) << text;
  // The fitted scale: the extents are 600 wide (the frame and the far text).
  const auto scale =
      std::get<std::vector<double>>(call(lay, dispid::kLayoutGetCustomScale, kMethod));
  ASSERT_EQ(scale.size(), 2u);
  EXPECT_NEAR(scale[0] / scale[1], 420.0 / 600.0, 0.02);

  // Saved, the drawing keeps what the layout was given.
  ASSERT_TRUE(host_->documents().save(document_).ok());
  testing::ScriptRun saved = testing::run_python_code(
      "import ezdxf, sys; m = ezdxf.readfile(sys.argv[1]).layouts.get('Model').dxf_layout.dxf; "
      "print(m.plot_configuration_file, m.current_style_sheet, m.plot_layout_flags & 4)",
      {drawing_.string()});
  EXPECT_EQ(saved.output, "DWG To PDF.pc3 monochrome.ctb 4\n");
}

TEST_F(PlotAutomationTest, APlotterCopiedInAfterTheHostStartedIsFound) {
  const ObjectPtr lay = layout();
  set_up_pdf(lay);  // the service has read its lists
  put(lay, dispid::kLayoutPlotType, std::int32_t{1});
  testing::write_text(install_ / "Plotters" / "Tovra PDF.pc3",
                      plot::pc3_text(plot::DeviceKind::kPdfFilePlotter));
  const std::filesystem::path out = work_ / "copied-in.pdf";
  Value done =
      call(plot(), dispid::kPlotPlotToFile, kMethod, {out.string(), std::string("Tovra PDF.pc3")});
  EXPECT_EQ(std::get<bool>(done), true) << host_->transcript();
  EXPECT_TRUE(std::filesystem::exists(out));
  // An unknown one fails the plot with its reason on the command line.
  done = call(plot(), dispid::kPlotPlotToFile, kMethod, {out.string(), std::string("Gone.pc3")});
  EXPECT_EQ(std::get<bool>(done), false);
  EXPECT_NE(host_->transcript().find("Gone.pc3"), std::string::npos);
}

TEST_F(PlotAutomationTest, AWindowIsTakenBackThroughAViewWhoseTargetIsOffTheOrigin) {
  ViewState view = document_->view();
  view.target = {600, 400, 0};
  view.center = {0, 0};
  view.height = 100;
  host_->documents().set_view(*document_, view);
  const ObjectPtr lay = layout();
  set_up_pdf(lay);
  // Display coordinates around the target: the world window (560,380)-(640,420).
  call(lay, dispid::kLayoutSetWindowToPlot, kMethod,
       {std::vector<double>{-40, -20}, std::vector<double>{40, 20}});
  put(lay, dispid::kLayoutPlotType, std::int32_t{4});
  const std::filesystem::path out = work_ / "window.pdf";
  ASSERT_TRUE(plot_to_file(out)) << host_->transcript();
  const std::string text = pdf_text(out);
  EXPECT_NE(text.find("偏移目标"), std::string::npos) << text;
  EXPECT_EQ(text.find("总装配图"), std::string::npos) << text;
  // Fitted: 80 drawing units across 420 mm.
  const auto scale =
      std::get<std::vector<double>>(call(lay, dispid::kLayoutGetCustomScale, kMethod));
  EXPECT_NEAR(scale[0] / scale[1], 420.0 / 80.0, 1e-6);

  // Regen writes the same view into "*Active", which a display plot shows.
  call(active_document(), dispid::kDocRegen, kMethod);
  put(lay, dispid::kLayoutPlotType, std::int32_t{0});
  const std::filesystem::path shown = work_ / "display.pdf";
  ASSERT_TRUE(plot_to_file(shown)) << host_->transcript();
  EXPECT_NE(pdf_text(shown).find("偏移目标"), std::string::npos);
  EXPECT_EQ(pdf_text(shown).find("总装配图"), std::string::npos);
}

TEST_F(PlotAutomationTest, APaperSpaceLayoutPlotsWithItsViewports) {
  ASSERT_TRUE(host_->layouts().set_current_layout(*document_, "sheet").ok());
  const ObjectPtr lay = layout();
  ASSERT_NE(lay, nullptr);
  set_up_pdf(lay);
  put(lay, dispid::kLayoutPlotType, std::int32_t{5});  // the layout's paper
  const std::filesystem::path out = work_ / "sheet.pdf";
  ASSERT_TRUE(plot_to_file(out)) << host_->transcript();
  const std::string text = pdf_text(out);
  EXPECT_NE(text.find("图纸空间"), std::string::npos) << text;
  EXPECT_NE(text.find("偏移目标"), std::string::npos) << text;  // through the viewport
  EXPECT_EQ(text.find("总装配图"), std::string::npos) << text;
  // Each layout keeps its own settings: Model's were not touched.
  ASSERT_TRUE(host_->layouts().set_current_layout(*document_, "Model").ok());
  EXPECT_NE(std::get<std::string>(call(layout(), dispid::kLayoutConfigName, kPropertyGet)),
            "DWG To PDF.pc3");
}

TEST_F(PlotAutomationTest, ABackgroundPlotIsDeliveredWhenTheCommandHasEnded) {
  const ObjectPtr lay = layout();
  set_up_pdf(lay);
  put(lay, dispid::kLayoutPlotType, std::int32_t{1});
  const std::filesystem::path out = work_ / "later.pdf";
  bool existed_in_command = true;
  bool plotted = false;
  ASSERT_TRUE(host_->commands()
                  .add_command("PLOTTEST", "PLOTBG", "PLOTBG", kCmdModal,
                               [&] {
                                 plotted = plot_to_file(out);
                                 existed_in_command = std::filesystem::exists(out);
                               })
                  .ok());
  ASSERT_TRUE(host_->set_variable("BACKGROUNDPLOT", "1"));
  host_->type("PLOTBG\n");
  EXPECT_TRUE(plotted) << host_->transcript();
  EXPECT_FALSE(existed_in_command);
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(host_->plot_service().pending_background_plots(), 0u);

  // A plot made while the main loop handles a message is delivered once it is handled.
  const std::filesystem::path posted = work_ / "posted.pdf";
  bool existed_in_handler = true;
  const win::Hwnd window =
      win::create_window(
          win::CreateParams{},
          [&](win::Hwnd, win::Uint message, win::WParam, win::LParam) -> win::LResult {
            if (message == win::WM_USER) {
              plotted = plot_to_file(posted);
              existed_in_handler = std::filesystem::exists(posted);
            }
            return 0;
          })
          .value();
  ASSERT_TRUE(win::post_message(window, win::WM_USER, 0, 0).ok());
  win::Msg msg;
  ASSERT_TRUE(win::peek_message(&msg, win::PM_REMOVE));
  host_->dispatch_retrieved(msg);
  EXPECT_TRUE(plotted);
  EXPECT_FALSE(existed_in_handler);
  EXPECT_TRUE(std::filesystem::exists(posted));

  // With BACKGROUNDPLOT 0 the file is there when the call returns.
  ASSERT_TRUE(host_->set_variable("BACKGROUNDPLOT", "0"));
  const std::filesystem::path now = work_ / "now.pdf";
  ASSERT_TRUE(plot_to_file(now));
  EXPECT_TRUE(std::filesystem::exists(now));
}

TEST_F(PlotAutomationTest, PdfFactorysListReachesAClipboardViewerInAnotherProcess) {
  plot::PrinterInstall pdffactory;
  pdffactory.name = "pdfFactory Pro";
  pdffactory.driver = plot::PrinterDriver::kPdfFactory;
  ASSERT_TRUE(plot::install_printer(pdffactory).ok());
  const std::filesystem::path log = work_ / "viewer.log";
  Result<testkit::ChildProcess> started =
      testkit::ChildProcess::Start(CLIPBOARD_VIEWER, {log.string()});
  ASSERT_TRUE(started.ok());
  testkit::ChildProcess viewer = std::move(started).value();
  ASSERT_TRUE(testkit::WaitFor([&] { return std::filesystem::exists(log); }, kPeerStartTimeoutMs));

  const ObjectPtr lay = layout();
  put(lay, dispid::kLayoutConfigName, std::string("pdfFactory Pro"));
  put(lay, dispid::kLayoutPlotType, std::int32_t{1});
  const std::uint32_t before = win::get_clipboard_sequence_number();
  Value done = call(plot(), dispid::kPlotPlotToDevice, kMethod, {std::string("pdfFactory Pro")});
  ASSERT_EQ(std::get<bool>(done), true) << host_->transcript();
  EXPECT_GT(win::get_clipboard_sequence_number(), before);

  std::ifstream in(log);
  std::string ready, draw;
  std::getline(in, ready);
  std::getline(in, draw);
  std::istringstream fields(draw);
  std::string word, sequence, file;
  fields >> word >> sequence;
  std::getline(fields >> std::ws, file);
  EXPECT_EQ(word, "DRAW") << draw;
  EXPECT_EQ(std::filesystem::path(file).filename(), "plot.pdf") << draw;
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

}  // namespace
}  // namespace platform::cad
