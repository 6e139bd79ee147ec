/*
 * Runs the validator against a real temporary folder of plotter configurations and style tables,
 * and follows its settings through plotting and through a saved drawing. The fixture writes the
 * folder, and a catalog and a validator work on it. Tests that use configured devices call
 * refresh_lists first, then set a device, then its media. The plotting test recognises each format
 * by the first bytes of the output file. The last test needs no device, so it stands outside the
 * fixture and checks that a layout keeps its settings through a DXF file. Both tests that read a
 * drawing need Python with ezdxf to make it.
 */
#include "platform/cad/plot/plot_validator.h"

#include <gtest/gtest.h>

#include "platform/cad/db/database.h"
#include "platform/cad/plot/canvas/cairo_canvas.h"
#include "platform/cad/plot/device_plot.h"
#include "platform/cad/test_support.h"

namespace platform::cad::plot {
namespace {

// Members are built in the order declared, and this order matters: the catalog takes a path inside
// folder_, and the validator keeps a reference to the catalog. Destruction runs in reverse, so
// each outlives what depends on it.
class PlotValidatorTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so the catalog was made before any of these files
  // existed.
  void SetUp() override {
    std::filesystem::create_directories(folder_ / "Plotters");
    // Each [Media] line maps a canonical name, on the left, to the name shown to users, on the
    // right. The tests read back both sides.
    testing::write_text(folder_ / "Plotters" / "Tovra PDF.pc3",
                        "[Plotter]\r\nDriver=PDF\r\n[Media]\r\n"
                        "TK_A3_(420.00_x_297.00_MM)=TKA3\r\nTK_A4_(297.00_x_210.00_MM)=TKA4\r\n");
    // Has the extension in capitals and no [Media] section. The plotting test still sets an ISO A3
    // sheet on this device, so its media do not have to come from the file.
    testing::write_text(folder_ / "Plotters" / "Pens.PC3", "[Plotter]\r\nDriver=PLT\r\n");
    testing::write_text(folder_ / "Plotters" / "notes.txt", "not a device");
    // A fatal failure in SetUp keeps the test body from running, so no test starts without its
    // style tables.
    ASSERT_TRUE(install_default_style_tables(folder_ / "Plot Styles").ok());
  }
  testing::TempFolder folder_;
  PlotDeviceCatalog catalog_{folder_ / "Plotters", {"Adobe PDF", "PDFCreator"}};
  PlotSettingsValidator validator_{catalog_, folder_ / "Plot Styles"};
};

TEST_F(PlotValidatorTest, DevicesAreShippedPlottersConfigurationFilesAndPrinters) {
  validator_.refresh_lists();  // the files were written after the catalog was made
  // The list is in three groups and not sorted as a whole: the built-in plotters, then the
  // configuration files, then the printers handed to the catalog. The text file in the same folder
  // must not appear.
  EXPECT_EQ(validator_.plot_device_list(),
            (std::vector<std::string>{"DWG To PDF.pc3", "DWF6 ePlot.pc3", "PLT Plotter.pc3",
                                      "Pens.PC3", "Tovra PDF.pc3", "Adobe PDF", "PDFCreator"}));
  struct Case {
    const char* asked;
    const char* found;
    DeviceKind kind;
  };
  // Each name is asked for in a different case from the stored one, and the lookup must return the
  // stored spelling together with the right kind.
  const Case cases[] = {{"DWF6 eplot.pc3", "DWF6 ePlot.pc3", DeviceKind::kDwfFilePlotter},
                        {"dwg to pdf.PC3", "DWG To PDF.pc3", DeviceKind::kPdfFilePlotter},
                        {"TOVRA PDF.pc3", "Tovra PDF.pc3", DeviceKind::kPdfFilePlotter},
                        {"pens.pc3", "Pens.PC3", DeviceKind::kPltPlotter},
                        {"adobe pdf", "Adobe PDF", DeviceKind::kPrinter}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const PlotDevice* device = catalog_.find(c.asked);
    // Stops the test on a missing device, because the next lines dereference the pointer.
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->config_name, c.found);
    EXPECT_EQ(device->kind, c.kind);
  }
  EXPECT_EQ(catalog_.find("notes.txt"), nullptr);
}

// Walks one LayoutSettings through several devices, so each step starts from the device and media
// that the step before left behind.
TEST_F(PlotValidatorTest, DeviceAndMediaAreSetOnlyToWhatTheDeviceHas) {
  validator_.refresh_lists();
  LayoutSettings s;
  ASSERT_TRUE(validator_.set_plot_cfg_name(s, "dwg to pdf.pc3").ok());
  EXPECT_EQ(s.config_name, "DWG To PDF.pc3");
  EXPECT_EQ(s.canonical_media_name, "ISO_full_bleed_A0_(1189.00_x_841.00_MM)");  // the first
  ASSERT_TRUE(
      validator_.set_canonical_media_name(s, "ISO_full_bleed_A3_(420.00_x_297.00_MM)").ok());
  // The shown name is localized: spaces replace the underscores and the unit is in Chinese.
  EXPECT_EQ(validator_.get_locale_media_name(s, s.canonical_media_name),
            "ISO full bleed A3 (420.00 x 297.00 毫米)");
  Result<MediaSize> sheet = validator_.media(s);
  ASSERT_TRUE(sheet.ok());
  EXPECT_DOUBLE_EQ(sheet.value().width_mm, 420);
  EXPECT_DOUBLE_EQ(sheet.value().height_mm, 297);

  // Another device keeps the media when it has it too.
  ASSERT_TRUE(validator_.set_plot_cfg_name(s, "DWF6 ePlot.pc3").ok());
  EXPECT_EQ(s.canonical_media_name, "ISO_full_bleed_A3_(420.00_x_297.00_MM)");

  // A configuration file's own media, with their shown names.
  ASSERT_TRUE(validator_.set_plot_cfg_name(s, "Tovra PDF.pc3", "TK_A3_(420.00_x_297.00_MM)").ok());
  EXPECT_EQ(validator_.canonical_media_name_list(s),
            (std::vector<std::string>{"TK_A3_(420.00_x_297.00_MM)", "TK_A4_(297.00_x_210.00_MM)"}));
  EXPECT_EQ(validator_.get_locale_media_name(s, "TK_A4_(297.00_x_210.00_MM)"), "TKA4");

  // The plotting test sets this same media on the PLT device, so the name is a real one. It is
  // refused here because this device has only the two media of its own file.
  Result<void> no_media = validator_.set_canonical_media_name(s, "ISO_A3_(420.00_x_297.00_MM)");
  ASSERT_FALSE(no_media.ok());
  EXPECT_EQ(no_media.error().code, kPlotErrorUnknownMedia);
  Result<void> no_device = validator_.set_plot_cfg_name(s, "Missing.pc3");
  ASSERT_FALSE(no_device.ok());
  EXPECT_EQ(no_device.error().code, kPlotErrorUnknownDevice);
  EXPECT_EQ(s.config_name, "Tovra PDF.pc3");  // a refused change changes nothing
}

// Needs no refresh_lists, as it uses no device and the style folder is read at each call.
TEST_F(PlotValidatorTest, StyleTablesScalesAndWindowAreChecked) {
  EXPECT_EQ(validator_.plot_style_sheet_list(),
            (std::vector<std::string>{"DWF Virtual Pens.ctb", "acad.ctb", "grayscale.ctb",
                                      "monochrome.ctb"}));
  LayoutSettings s;
  ASSERT_TRUE(validator_.set_current_style_sheet(s, "ACAD.CTB").ok());
  EXPECT_EQ(s.style_sheet, "acad.ctb");
  Result<void> missing = validator_.set_current_style_sheet(s, "Screening 50%.ctb");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, kPlotErrorUnknownStyleSheet);

  // With 33 refused here and 26 accepted below, the number of standard scales must lie between 27
  // and 33.
  EXPECT_FALSE(validator_.set_std_scale_type(s, 33).ok());
  EXPECT_FALSE(validator_.set_std_scale_type(s, -1).ok());
  ASSERT_TRUE(validator_.set_std_scale_type(s, 26).ok());  // 1:100
  EXPECT_DOUBLE_EQ(*validator_.custom_print_scale(s), 0.01);
  EXPECT_FALSE(validator_.set_custom_print_scale(s, 1, 0).ok());
  EXPECT_FALSE(validator_.set_custom_print_scale(s, -1, 2).ok());
  ASSERT_TRUE(validator_.set_custom_print_scale(s, 1, 50).ok());
  // Storing a custom scale does not switch to it. Turning the standard scale off makes the result
  // 1 / 50 = 0.02 instead of the 0.01 of index 26.
  validator_.set_use_standard_scale(s, false);
  EXPECT_DOUBLE_EQ(*validator_.custom_print_scale(s), 0.02);

  ASSERT_TRUE(validator_.set_plot_window_area(s, {10, 20}, {0, 5}).ok());
  EXPECT_EQ(s.window_min, (Point2d{0, 5}));
  EXPECT_EQ(s.window_max, (Point2d{10, 20}));
}

// Plots one drawing with the same settings object on three devices. The format must follow the
// device, and the paper must follow the media chosen for it.
TEST_F(PlotValidatorTest, DeviceDecidesTheOutputFormat) {
  validator_.refresh_lists();
  // Makes a drawing with a single line from (0, 0) to (100, 50) in model space. The output path is
  // passed as an argument, so it needs no quoting inside the Python code.
  testing::ScriptRun made = testing::run_python_code(
      "import ezdxf, sys; d = ezdxf.new('R2010'); "
      "d.modelspace().add_line((0, 0), (100, 50)); d.saveas(sys.argv[1])",
      {(folder_ / "line.dxf").string()});
  // Checked before the file is read, so that a missing Python module shows up with the script's
  // own output and not as a failed DXF read.
  ASSERT_EQ(made.exit_code, 0) << made.output;
  Database db;
  ASSERT_TRUE(db.read_dxf_file(folder_ / "line.dxf").ok());
  LayoutSettings s;
  ASSERT_TRUE(validator_.set_plot_cfg_name(s, "tovra pdf.pc3", "TK_A4_(297.00_x_210.00_MM)").ok());
  Result<PlotResult> pdf = plot_to_file(db, "Model", s, validator_, folder_ / "a.pdf");
  ASSERT_TRUE(pdf.ok()) << pdf.error().message;
  // A PDF file starts with "%PDF-", so the signature is tested and not the extension, which the
  // test chose itself.
  EXPECT_EQ(testing::read_text(folder_ / "a.pdf").substr(0, 5), "%PDF-");
  EXPECT_DOUBLE_EQ(pdf.value().paper_width_mm, 297);

  ASSERT_TRUE(validator_.set_plot_cfg_name(s, "Pens.pc3", "ISO_A3_(420.00_x_297.00_MM)").ok());
  Result<PlotResult> plt = plot_to_file(db, "Model", s, validator_, folder_ / "a.plt");
  ASSERT_TRUE(plt.ok()) << plt.error().message;
  // "IN;" is the HP-GL initialise instruction, which opens the plotter file.
  EXPECT_EQ(testing::read_text(folder_ / "a.plt").substr(0, 3), "IN;");

  // The device goes first, because the full-bleed media set next is looked up in the device the
  // settings name.
  ASSERT_TRUE(validator_.set_plot_cfg_name(s, "DWF6 ePlot.pc3").ok());
  ASSERT_TRUE(
      validator_.set_canonical_media_name(s, "ISO_full_bleed_A3_(420.00_x_297.00_MM)").ok());
  Result<PlotResult> dwf = plot_to_file(db, "Model", s, validator_, folder_ / "a.dwf");
  ASSERT_TRUE(dwf.ok()) << dwf.error().message;
  // The output of this device is examined as SVG text. The width and height must be those of the
  // A3 media in millimetres, and at least one path must have been drawn.
  std::string svg = testing::read_text(folder_ / "a.dwf");
  EXPECT_EQ(svg.substr(0, 5), "<?xml");
  EXPECT_NE(svg.find("width=\"420mm\""), std::string::npos) << svg.substr(0, 300);
  EXPECT_NE(svg.find("height=\"297mm\""), std::string::npos);
  EXPECT_NE(svg.find("<path"), std::string::npos);
}

// Fills the settings directly, without the validator, since only writing and reading them is under
// test. The names therefore need no catalog or style folder behind them.
TEST(LayoutSettingsTest, WrittenSettingsReadBackFromTheLayout) {
  testing::TempFolder folder;
  testing::ScriptRun made =
      testing::run_python_code("import ezdxf, sys; ezdxf.new('R2010').saveas(sys.argv[1])",
                               {(folder / "empty.dxf").string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  Database db;
  ASSERT_TRUE(db.read_dxf_file(folder / "empty.dxf").ok());
  // Makes sure there is a layout before front() is called, which is undefined on an empty
  // container.
  ASSERT_FALSE(db.layouts().empty());
  auto* layout = db.object_as<Layout>(db.layouts().front());
  ASSERT_NE(layout, nullptr);

  LayoutSettings s;
  s.config_name = "DWG To PDF.pc3";
  s.canonical_media_name = "ISO_full_bleed_A3_(420.00_x_297.00_MM)";
  s.style_sheet = "monochrome.ctb";
  s.paper_units = PaperUnits::kInches;
  s.rotation = PlotRotation::k90;
  s.plot_type = PlotType::kWindow;
  // The window runs from (1, 2) to (421, 299), which is 420 by 297, the size of the A3 sheet named
  // above. Four different coordinates make swapped corners or axes show up.
  s.window_min = {1, 2};
  s.window_max = {421, 299};
  s.use_standard_scale = false;
  s.standard_scale = 0;
  s.custom_numerator = 1;
  s.custom_denominator = 100;
  s.origin_mm = {5, 7};
  s.centered = true;
  s.plot_with_plot_styles = false;
  s.plot_lineweights = false;
  s.scale_lineweights = true;
  s.hide_paper_space_objects = true;
  // Changes only the layout object in memory; save_as then carries the values into the file.
  write_layout_settings(s, *layout);
  ASSERT_TRUE(db.save_as(folder / "saved.dxf").ok());

  // A second database makes sure the values compared below come from the saved file and not from
  // the objects still in memory.
  Database again;
  ASSERT_TRUE(again.read_dxf_file(folder / "saved.dxf").ok());
  // Relies on the first layout after loading being the one that was written, so saving has to keep
  // the layouts' order.
  auto* read = again.object_as<Layout>(again.layouts().front());
  ASSERT_NE(read, nullptr);
  LayoutSettings r = read_layout_settings(*read);
  EXPECT_EQ(r.config_name, s.config_name);
  EXPECT_EQ(r.canonical_media_name, s.canonical_media_name);
  EXPECT_EQ(r.style_sheet, s.style_sheet);
  EXPECT_EQ(r.paper_units, s.paper_units);
  EXPECT_EQ(r.rotation, s.rotation);
  EXPECT_EQ(r.plot_type, s.plot_type);
  EXPECT_EQ(r.window_min, s.window_min);
  EXPECT_EQ(r.window_max, s.window_max);
  EXPECT_EQ(r.use_standard_scale, s.use_standard_scale);
  EXPECT_DOUBLE_EQ(r.custom_denominator, 100);
  EXPECT_EQ(r.origin_mm, s.origin_mm);
  EXPECT_EQ(r.centered, s.centered);
  EXPECT_EQ(r.plot_with_plot_styles, s.plot_with_plot_styles);
  EXPECT_EQ(r.plot_lineweights, s.plot_lineweights);
  EXPECT_EQ(r.scale_lineweights, s.scale_lineweights);
  EXPECT_EQ(r.hide_paper_space_objects, s.hide_paper_space_objects);
}

}  // namespace
}  // namespace platform::cad::plot
