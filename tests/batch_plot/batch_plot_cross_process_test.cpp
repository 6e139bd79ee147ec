// The batch plot manager in a cadhost started through "acad.exe", as the client starts it:
// the client's writers hand over the batch and the plot settings, the check's results name
// the frames of the first drawing, the manager recognises those of the second, the person
// plots to every kind and hands the results back, and the client's window takes notice 41
// and reads the results as the client does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/handoff/handoff_ini.h"
#include "common/handoff/codes.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/cad/test_support.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"
#include "platform/text/encoding.h"
#include "platform/win/clipboard.h"
#include "testkit/file_bytes.h"
#include "tests/batch_plot/batch_plot_fixture.h"

namespace {

using batch_plot_testing::BatchPlotCrossProcessTest;
using batch_plot_testing::kHostExitTimeoutMs;
using batch_plot_testing::kRunTimeoutMs;
using batch_plot_testing::PlotParameters;
using batch_plot_testing::WriteBatch;
using batch_plot_testing::WritePlotSettings;
namespace cad = platform::cad;
namespace win = platform::win;
namespace fs = std::filesystem;
namespace plot = platform::cad::plot;

// What a frame's outputs hold, as a person opening them would see it.
struct FrameOutputs {
  const char* name;
  const char* ownText;    // the text inside the frame
  const char* otherText;  // a text of another frame of its drawing; nullptr: none
};

// The second drawing's frame is recognised by the manager: the person unticks the first
// drawing (whose frames the check listed) and asks for the recognition of the ticked ones.
TEST_F(BatchPlotCrossProcessTest, TheCheckedFramesArePlottedAndHandedBack) {
  const fs::path first = work_ / "first.dwg";
  const fs::path second = work_ / "second.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_batch_drawings.py' '" +
      first.string() + "' '" + second.string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const std::string firstBytes = testkit::ReadFileBytes(first);
  const std::string secondBytes = testkit::ReadFileBytes(second);

  ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                 {"CreateDwg", "1"},
                                 {"CreateDwf", "1"},
                                 {"CreatePlt", "1"},
                                 {"ShowBtnSave", "1"},
                                 {"ShowBtnAuto", "1"},
                                 {"FileNameTemplet", "{DrawCode} {DrawName}"}})
                  .ok());
  ASSERT_TRUE(
      WriteBatch({{"first.dwg", first.string(), 11, 2}, {"second.dwg", second.string(), 12, 1}})
          .ok());
  // The check's results of the first drawing: its two frames, the second a portrait one.
  ASSERT_NO_FATAL_FAILURE(WriteCheckedFrames(
      {{"平面图", "A-01", "0,0,420,297", "Model"}, {"立面图", "A-02", "703,0,1000,420", "Model"}}));

  // Row 0 is the first drawing, column 1 its tick.
  std::optional<testkit::ChildProcess> host = StartHost(
      "box 操作完成！请保存并上传文件. => IDOK\n"
      "dialog #39000 => click 1\n"
      "dialog #39131 => cell 191 0 1 | click 39260 | click 39237 | click 1\n");
  ASSERT_TRUE(host.has_value());

  const std::string started_output = Type("AcorelVantorPlot\n");
  // The plug-in's printer configuration is copied into the host's printer folder.
  EXPECT_EQ(started_output.find("==错误"), std::string::npos) << started_output;
  EXPECT_TRUE(fs::exists(install_ / "Plotters" / "PMP Files" / "Tovra PDF.pmp"));
  auto handedBack = [&] {
    return std::count(notices_.begin(), notices_.end(), PLUGIN_NOTIFY_CHECK_DONE);
  };
  ASSERT_TRUE(PumpUntil([&] { return handedBack() > 0; }, kRunTimeoutMs)) << Transcript();

  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  EXPECT_EQ(read_["FDwg11.DWG0"], "A-01 平面图");
  EXPECT_EQ(read_["FDwg11.DWG1"], "A-02 立面图");
  EXPECT_EQ(fs::path(read_["FDwg11.PDF1"]), folder / "A-02 立面图.pdf");
  EXPECT_NE(read_["FDwg11.PAS0"].find(",420.0000,297.0000,0.0000,0.0000"), std::string::npos)
      << read_["FDwg11.PAS0"];
  // The recognised frame has no index in the check's results: nothing is written for it.
  EXPECT_EQ(read_["FDwg12.DWG0"], "<none>");
  EXPECT_EQ(read_["FDwg12.PDF0"], "<none>");

  const FrameOutputs frames[] = {{"A-01 平面图", "FRAME-ONE", "FRAME-TWO"},
                                 {"A-02 立面图", "FRAME-TWO", "FRAME-ONE"},
                                 {"B-01 剖面图", "FRAME-THREE", nullptr}};
  for (const FrameOutputs& frame : frames) {
    SCOPED_TRACE(frame.name);
    const fs::path base = folder / frame.name;
    for (const char* kind : {".pdf", ".dwg", ".dwf", ".plt"})
      EXPECT_TRUE(fs::exists(base.string() + kind)) << kind;
    // The set's paper, A3, whichever way the frame stands.
    cad::testing::CommandRun info =
        cad::testing::run_command("pdfinfo '" + base.string() + ".pdf'");
    EXPECT_NE(info.output.find("(A3)"), std::string::npos) << info.output;
    cad::testing::CommandRun text =
        cad::testing::run_command("pdftotext '" + base.string() + ".pdf' -");
    EXPECT_NE(text.output.find(frame.ownText), std::string::npos) << text.output;
    if (frame.otherText)
      EXPECT_EQ(text.output.find(frame.otherText), std::string::npos) << text.output;
    // The frame drawing audits clean and holds its window only: its frame, its text.
    cad::testing::CommandRun audited = cad::testing::run_command(
        cad::testing::python() +
        "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
        "e=[x for l in d.layouts for x in l]; "
        "print(len(a.errors), sorted(set(x.dxftype() for x in e)), "
        "sorted(x.dxf.text for x in e if x.dxftype()=='TEXT'))\" '" +
        base.string() + ".dwg'");
    EXPECT_EQ(audited.output.substr(0, 2), "0 ") << audited.output;
    EXPECT_NE(audited.output.find("'INSERT'"), std::string::npos) << audited.output;
    EXPECT_EQ(audited.output.find("CIRCLE"), std::string::npos) << audited.output;
    EXPECT_NE(audited.output.find(frame.ownText), std::string::npos) << audited.output;
    if (frame.otherText)
      EXPECT_EQ(audited.output.find(frame.otherText), std::string::npos) << audited.output;
  }
  EXPECT_EQ(testkit::ReadFileBytes(folder / "A-01 平面图.dwf").substr(0, 5), "<?xml");
  EXPECT_EQ(testkit::ReadFileBytes(folder / "B-01 剖面图.plt").substr(0, 3), "IN;");
  // The batch's drawings are as they were.
  EXPECT_EQ(testkit::ReadFileBytes(first), firstBytes);
  EXPECT_EQ(testkit::ReadFileBytes(second), secondBytes);

  // Once: the drawings the run opened were told as they opened (43), the results once.
  EXPECT_EQ(handedBack(), 1);
  Quit(*host, "QUIT\n");
}

// The PDF printers that hand their files over themselves: PDFCreator tells the job through
// its mailslot when the file is saved, pdfFactory puts it on the clipboard, which the
// manager watches while a frame waits for its PDF; a PDF copied later is nobody's. One
// host, two manager runs: the first hands its results back, the second (without "保存上传")
// stays open for the later clipboard.
TEST_F(BatchPlotCrossProcessTest, PdfPrintersHandOverThroughTheMailslotAndTheClipboard) {
  const fs::path first = work_ / "first.dwg";
  cad::testing::CommandRun made = cad::testing::run_command(
      cad::testing::python() +
      "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_batch_drawings.py' '" +
      first.string() + "' '" + (work_ / "second.dwg").string() + "'");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  for (const auto& [name, driver] :
       {std::pair{"PDFCreator", plot::PrinterDriver::kPdfCreator},
        std::pair{"pdfFactory Pro", plot::PrinterDriver::kPdfFactory}}) {
    plot::PrinterInstall install;
    install.name = name;
    install.driver = driver;
    install.driver_program = PDF_PRINTER_DRIVER;
    ASSERT_TRUE(plot::install_printer(install).ok()) << name;
  }
  // The user's set file: the module's, its PDF set on the printer on A3.
  const std::string moduleSets = testkit::ReadFileBytes(
      ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/plot_sets/VantorPlotSet.ini");
  const std::string shipped =
      "Tovra PDF.pc3|ISO full bleed A3 (420.00 x 297.00 mm)|ISO_full_bleed_A3_(420.00_x_297.00_MM)";
  ASSERT_NE(moduleSets.find(shipped), std::string::npos);
  auto pdfSetOn = [&](const std::string& printer, const char* showSave) {
    std::string sets = moduleSets;
    sets.replace(sets.find(shipped), shipped.size(), printer + "|A3|A3");
    std::ofstream(handoff_ / "VantorPlotSet.ini", std::ios::binary | std::ios::trunc) << sets;
    ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                   {"CreateDwg", "0"},
                                   {"CreateDwf", "0"},
                                   {"CreatePlt", "0"},
                                   {"ShowBtnSave", showSave},
                                   {"FileNameTemplet", "{DrawCode} {DrawName}"}})
                    .ok());
  };
  ASSERT_TRUE(WriteBatch({{"first.dwg", first.string(), 11, 2}}).ok());
  ASSERT_NO_FATAL_FAILURE(WriteCheckedFrames(
      {{"平面图", "A-01", "0,0,420,297"}, {"立面图", "A-02", "703,0,1000,420"}}));

  std::optional<testkit::ChildProcess> host = StartHost(
      "box 操作完成！请保存并上传文件. => IDOK\n"
      "box 打印完成！ => IDOK\n"
      "box-containing 确定要关闭管理器吗 => IDYES\n"
      "dialog #39131 => click 39237 | click 1\n");
  ASSERT_TRUE(host.has_value());

  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  const fs::path pdfs[] = {folder / "A-01 平面图.pdf", folder / "A-02 立面图.pdf"};
  auto expectFramePdfs = [&] {
    for (const fs::path& pdf : pdfs) {
      SCOPED_TRACE(pdf.filename().string());
      cad::testing::CommandRun info = cad::testing::run_command("pdfinfo '" + pdf.string() + "'");
      EXPECT_NE(info.output.find("(A3)"), std::string::npos) << info.output;
    }
    cad::testing::CommandRun text =
        cad::testing::run_command("pdftotext '" + pdfs[1].string() + "' -");
    EXPECT_NE(text.output.find("FRAME-TWO"), std::string::npos) << text.output;
  };

  pdfSetOn("PDFCreator", "1");
  Type("AcorelVantorPlot\n");
  ASSERT_TRUE(PumpUntil(
      [&] { return std::count(notices_.begin(), notices_.end(), PLUGIN_NOTIFY_CHECK_DONE) > 0; },
      kRunTimeoutMs))
      << Transcript();
  EXPECT_EQ(fs::path(read_["FDwg11.PDF0"]), pdfs[0]);
  EXPECT_EQ(fs::path(read_["FDwg11.PDF1"]), pdfs[1]);
  expectFramePdfs();

  for (const fs::path& pdf : pdfs)
    fs::remove(pdf);
  pdfSetOn("pdfFactory Pro", "0");
  Type("AcorelVantorPlot\n");
  ASSERT_TRUE(PumpUntil([&] { return Transcript().find("打印完成！") != std::string::npos; },
                        kRunTimeoutMs))
      << Transcript();
  expectFramePdfs();
  const std::string framePdf = testkit::ReadFileBytes(pdfs[1]);
  // The manager is open and watches the clipboard, but no frame waits any more.
  const fs::path later = work_ / "later.pdf";
  std::ofstream(later) << "%PDF-1.4 the user's own";
  ASSERT_TRUE(win::put_files_on_clipboard(win::kNoWindow, {later}).ok());
  Type("REGEN\n");  // the host has served the clipboard's notice once it answers
  EXPECT_TRUE(fs::exists(later));
  EXPECT_EQ(testkit::ReadFileBytes(pdfs[1]), framePdf);

  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

// A frame with a barcode placeholder plotted to PDF: with stamps shown in it what a scanner
// reads from the page is the code handed back; hidden from it ("ShowBarcode" 1) the PDF
// holds no stamp and the PLT draws it. The signature placeholder is gone either way.
TEST_F(BatchPlotCrossProcessTest, TheStampOnThePlottedFrameReadsAsItsCode) {
  struct Case {
    const char* name;
    int kind;  // 1 EAN-13, else QR code
    const char* showBarcode;
  };
  const Case cases[] = {{"ean13", 1, "0"}, {"qr", 0, "0"}, {"hidden", 1, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices_.clear();
    read_.clear();
    const fs::path drawing = work_ / (std::string(c.name) + ".dwg");
    cad::testing::CommandRun made = cad::testing::run_command(
        cad::testing::python() +
        "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_stamp_drawing.py' '" +
        drawing.string() + "'");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // The user's copy of the sets with the stamp settings.
    const fs::path sets = handoff_ / "VantorPlotSet.ini";
    fs::copy_file(ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/plot_sets/VantorPlotSet.ini",
                  sets, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(platform::profile::write_string(
                    sets, "Setting", "BARCODE",
                    std::to_string(c.kind) + "|{条码}|001|0.5|1|2.5|-2|0|测试设计院|0.5|-2.5|2|1")
                    .ok());
    ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                   {"CreateDwg", "0"},
                                   {"CreateDwf", "0"},
                                   {"CreatePlt", c.showBarcode},
                                   {"ShowBtnSave", "1"},
                                   {"ShowBarcode", c.showBarcode},
                                   {"HalfPDU", "1"}})
                    .ok());
    ASSERT_TRUE(WriteBatch({{drawing.filename().string(), drawing.string(), 11, 1}}).ok());
    fs::remove(handoff_ / "TmpResultData.ini");
    ASSERT_NO_FATAL_FAILURE(WriteCheckedFrames({{"平面图", "A-01", "0,0,420,297", "Model"}}));

    std::optional<testkit::ChildProcess> host = StartHost(
        "box 操作完成！请保存并上传文件. => IDOK\n"
        "dialog #39131 => click 39237 | click 1\n",
        {}, c.name);
    ASSERT_TRUE(host.has_value());
    Type("AcorelVantorPlot\n");
    ASSERT_TRUE(PumpUntil([&] { return !notices_.empty(); }, kRunTimeoutMs)) << Transcript();
    Type(cad::testing::kQuitDiscardingChanges);
    EXPECT_EQ(host->Wait(kHostExitTimeoutMs), 0);

    const std::string code = read_["FDwg11.BCD0"];
    const fs::path pdf = read_["FDwg11.PDF0"];
    ASSERT_TRUE(fs::exists(pdf)) << pdf;
    const fs::path page = work_ / c.name;
    cad::testing::CommandRun rendered = cad::testing::run_command(
        "pdftoppm -r 300 -png -singlefile '" + pdf.string() + "' '" + page.string() + "'");
    ASSERT_EQ(rendered.exit_code, 0) << rendered.output;
    std::string scanned = cad::testing::command_output("zbarimg --quiet --raw -Sbinary '" +
                                                       page.string() + ".png' 2>/dev/null");
    if (!scanned.empty() && scanned.back() == '\n')
      scanned.pop_back();
    if (std::string(c.showBarcode) == "1") {
      ASSERT_EQ(code.size(), 13u) << code;
      // zbarimg finds no symbol in the PDF (its exit status says so).
      EXPECT_NE(scanned.find("exit status"), std::string::npos) << scanned;
      EXPECT_EQ(scanned.find(code), std::string::npos);
      // The PLT fills one polygon per dark module of the bars; the frame alone has none.
      fs::path plt = pdf;
      const std::string plotted = testkit::ReadFileBytes(plt.replace_extension(".plt"));
      size_t fills = 0;
      for (size_t at = plotted.find("PM0;"); at != std::string::npos;
           at = plotted.find("PM0;", at + 1))
        ++fills;
      EXPECT_GE(fills, 30u) << plotted.substr(0, 400);
    } else if (c.kind == 1) {
      ASSERT_EQ(code.size(), 13u) << code;
      EXPECT_EQ(code.substr(2, 6), "000011");
      EXPECT_EQ(scanned, code);
    } else {
      ASSERT_EQ(code.size(), 36u) << code;
      EXPECT_EQ(scanned, platform::text::utf8_to_ansi("标识：" + code +
                                                      "\r单位:测试设计院\r图名：平面图\r图号：A-01")
                             .text);
    }
    cad::testing::CommandRun text = cad::testing::run_command("pdftotext '" + pdf.string() + "' -");
    EXPECT_EQ(text.output.find("签名"), std::string::npos) << text.output;
    EXPECT_EQ(text.output.find("条码"), std::string::npos) << text.output;
  }
}

// The six id digits of an EAN-13 stamp hold file ids up to 999,999: such a frame's stamp reads
// back with its id; a frame of a drawing whose id they cannot hold (-1, 1,000,000) is never
// stamped with another file's id: it fails, named in the run's last box and on the command
// line, and nothing is made for it. Two runs in one host.
TEST_F(BatchPlotCrossProcessTest, AnEanStampRefusesAFileIdItsDigitsCannotHold) {
  const fs::path sets = handoff_ / "VantorPlotSet.ini";
  fs::copy_file(ATELION_SOURCE_DIR "/cadplugin/tools/batch_plot/plot_sets/VantorPlotSet.ini", sets,
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(platform::profile::write_string(sets, "Setting", "BARCODE",
                                              "1|{条码}|001|0.5|1|2.5|-2|0|测试设计院|0.5|-2.5|2|1")
                  .ok());
  ASSERT_TRUE(WritePlotSettings({{"CreatePdf", "1"},
                                 {"CreateDwg", "0"},
                                 {"CreateDwf", "0"},
                                 {"CreatePlt", "0"},
                                 {"ShowBtnSave", "0"},
                                 {"ShowBarcode", "0"}})
                  .ok());
  std::optional<testkit::ChildProcess> host = StartHost(
      "box-containing 以下图幅打印失败 => IDOK\n"
      "box-containing 确定要关闭管理器吗 => IDYES\n"
      "dialog #39131 => click 39237 | click 2\n");
  ASSERT_TRUE(host.has_value());
  const fs::path folder = platform::fs::temp_folder() / "VantorPlotResult";
  // Each drawing of a run with its id and the one frame the check listed in it.
  struct Drawing {
    int id;
    const char* name;
    const char* code;
  };
  auto run = [&](const std::vector<Drawing>& drawings) {
    std::vector<batch_plot_testing::BatchDrawing> batch;
    const fs::path results = handoff_ / "TmpResultData.ini";
    fs::remove(results);
    for (const Drawing& d : drawings) {
      const fs::path path = work_ / (std::to_string(d.id) + ".dwg");
      const cad::testing::CommandRun made = cad::testing::run_command(
          cad::testing::python() +
          "'" ATELION_SOURCE_DIR "/tests/batch_plot/testdata/make_stamp_drawing.py' '" +
          path.string() + "'");
      EXPECT_EQ(made.exit_code, 0) << made.output;
      batch.push_back({path.filename().string(), path.string(), d.id});
      const std::string section = "FDwg" + std::to_string(d.id);
      for (const auto& [key, value] : std::map<std::string, std::string>{
               {"FCount", "1"}, {"DN0", d.name}, {"DC0", d.code}, {"ED0", "0,0,420,297"}})
        EXPECT_TRUE(platform::profile::write_string(results, section, key, value).ok());
    }
    EXPECT_TRUE(WriteBatch(batch).ok());
    fs::remove_all(folder);
    return Type("AcorelVantorPlot\n");
  };
  auto lastBox = [&] {
    const std::string transcript = Transcript();
    const size_t at = transcript.rfind("以下图幅打印失败");
    return at == std::string::npos ? std::string() : transcript.substr(at, 120);
  };

  std::string printed = run({{999999, "平面图", "A-01"}, {-1, "立面图", "A-02"}});
  EXPECT_NE(printed.find("==错误：图纸的文件ID[-1]超出条码的6位数字，图幅[A-02 立面图]不予盖章"),
            std::string::npos)
      << printed;
  EXPECT_EQ(lastBox().substr(0, lastBox().find('|')), "以下图幅打印失败，已取消：\\nA-02 立面图");
  EXPECT_FALSE(fs::exists(folder / "A-02 立面图.pdf"));
  const fs::path page = work_ / "stamp";
  ASSERT_EQ(
      cad::testing::run_command("pdftoppm -r 300 -png -singlefile '" +
                                (folder / "A-01 平面图.pdf").string() + "' '" + page.string() + "'")
          .exit_code,
      0);
  const std::string scanned = cad::testing::command_output("zbarimg --quiet --raw -Sbinary '" +
                                                           page.string() + ".png' 2>/dev/null");
  ASSERT_GE(scanned.size(), 13u) << scanned;
  EXPECT_EQ(scanned.substr(2, 6), "999999");

  printed = run({{1000000, "剖面图", "A-03"}});
  EXPECT_NE(printed.find("文件ID[1000000]超出条码的6位数字，图幅[A-03 剖面图]不予盖章"),
            std::string::npos)
      << printed;
  EXPECT_EQ(lastBox().substr(0, lastBox().find('|')), "以下图幅打印失败，已取消：\\nA-03 剖面图");
  EXPECT_FALSE(fs::exists(folder / "A-03 剖面图.pdf"));

  Quit(*host, cad::testing::kQuitDiscardingChanges);
}

}  // namespace
