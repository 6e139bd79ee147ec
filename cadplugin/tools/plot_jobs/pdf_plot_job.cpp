// The PDF job: through the set's plotter, by the way each PDF printer delivers its file.
#include <filesystem>
#include <optional>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/tools/plot_jobs/pdf_factory_file.h"
#include "cadplugin/tools/plot_jobs/plot_jobs.h"
#include "cadplugin/tools/plot_jobs/plot_session.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/fs/file_ops.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/text/case.h"
#include "platform/text/format.h"
#include "platform/win/clipboard_viewers.h"
#include "platform/win/mailslot.h"

namespace cad = platform::cad;
namespace reg = platform::registry;

namespace {

constexpr PlotSetMessages kPdfMessages{"\n设置打印驱动[%s]异常！\n", "\n设置纸张[%s]异常！\n",
                                       "\n设置打印样式[%s]异常！\n"};
constexpr const char* kPlotFileFailed = "\n生成打印文件异常！\n";
// String resources 39331 and 39332.
constexpr const char* kNoPdfCreator = "本机尚未安装PDFCreator打印机或当前用户没有权限操作注册表！";
constexpr const char* kUnknownPdfDriver =
    "打印驱动设置异常，打印驱动必须是[DWG To PDF、Adobe PDF、pdfFactory、PDFCreator、Doro PDF "
    "Writer]其中之一!";
constexpr const char* kPdfCreatorMailslot = "\\\\.\\Mailslot\\mailslot_pdfcreator";
// What the mailslot read takes: 1,022 bytes of a zeroed 1,024-byte buffer.
constexpr std::size_t kPdfCreatorMessageBytes = 1022;
constexpr const char* kMsgPingProgram = "VantorPlotMsgPing.exe";

bool Contains(const std::string& text, const std::string& part) {
  return !part.empty() && text.find(part) != std::string::npos;
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string StemOf(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

// Copies the printer's file over the target and deletes it after a good copy. A file that
// cannot be deleted is told: a later wait for a file of its name may take it.
bool TakePrinterFile(cad::Host& host, const std::string& source, const std::string& target) {
  host.print(
      platform::text::format("\n复制打印文件：[%s]->[%s]\n", source.c_str(), target.c_str()));
  if (!platform::fs::copy_file(source, target, false).ok()) {
    host.print(
        platform::text::format("\n复制打印文件失败！[%s]->[%s]\n", source.c_str(), target.c_str()));
    return false;
  }
  if (!platform::fs::delete_file(source).ok())
    host.print(platform::text::format("\n删除打印文件失败！[%s]\n", source.c_str()));
  return true;
}

std::string DefaultPdfDriver() {
  const CAcorelModule* module = Acorel();
  return module != nullptr ? module->plotCheck.DefPdfDriver : std::string();
}

// PDFCreator's auto-save values, set for one plot and reset after it.
bool SwitchPdfCreatorAutosave(const std::string& outPath) {
  platform::Result<reg::Key> key =
      reg::open_key(reg::Hive::kCurrentUser, cad::plot::kPdfCreatorProgramKey, reg::kKeyAllAccess);
  if (!key.ok())
    return false;
  const std::string folder = FolderOf(outPath) + "/";
  const std::string program = (GetModuleFolder() / kMsgPingProgram).string();
  const std::pair<const char*, std::string> values[] = {
      {"UseAutosave", "1"},
      {"UseAutosaveDirectory", "1"},
      {"AutosaveDirectory", folder},
      {"AutosaveFilename", StemOf(outPath)},
      {"RunProgramAfterSaving", "1"},
      {"RunProgramAfterSavingProgramname", program},
      {"RunProgramAfterSavingProgramParameters", "\"<OutputFilename>\""},
  };
  for (const auto& [name, data] : values) {
    // A value that cannot be written shows in the plot's outcome.
    (void)key.value().set_string(name, data);
  }
  return true;
}

void ResetPdfCreatorAutosave() {
  platform::Result<reg::Key> key =
      reg::open_key(reg::Hive::kCurrentUser, cad::plot::kPdfCreatorProgramKey, reg::kKeyAllAccess);
  if (!key.ok())
    return;
  for (const char* name : {"UseAutosave", "RunProgramAfterSaving"})
    (void)key.value().set_string(name, "0");  // best effort: the next plot sets it anew
  for (const char* name :
       {"AutosaveDirectory", "AutosaveFilename", "RunProgramAfterSavingProgramname"})
    (void)key.value().set_string(name, "");  // best effort: the next plot sets it anew
}

// A value not written would leave DORO writing where the last plot told it to.
platform::Result<void> WriteDoroSettings(const std::string& outPath) {
  const std::filesystem::path ini = cad::plot::printer_value_path(cad::plot::kDoroIniWindowsPath);
  std::error_code error;
  std::filesystem::create_directories(ini.parent_path(), error);
  const std::pair<const char*, std::string> values[] = {
      {"Path", FolderOf(outPath)},
      {"File", StemOf(outPath)},
      {"Producer", "Tessalane"},
      {"Author", "管理员"},
      {"LaunchViewer", "0"},
      {"AutoStart", "1"},
      {"Overwrite", "1"},
      {"Version", "3"},
      {"ReducedUI", "3"},
      {"OutputFormat", "pdf"},
      {"ColorImageResolution", "300"},
      {"ColorConversionStrategy", "UseDeviceIndependentColor"},
  };
  for (const auto& [key, value] : values)
    ATELION_RETURN_IF_ERROR(platform::profile::write_string(ini, "Values", key, value));
  return platform::Success{};
}

}  // namespace

PdfPlotJob::PdfPlotJob(cad::Host& host, std::string strOutPath)
    : m_strOutPath(std::move(strOutPath)), m_strDefPdfDriver(DefaultPdfDriver()), m_host(host) {}

int PdfPlotJob::Plot(int window, cad::Point3d& corner1, cad::Point3d& corner2) {
  if (m_pPlotSet == nullptr)
    return 0;
  const PlotSet& set = *m_pPlotSet;
  PlotSession session(m_host, set);
  // The PDF window is widened a little, so that the frame's own lines are inside it.
  constexpr double kPdfWindowMargin = 0.0001;
  int result = 0;
  platform::Result<void> done = [&]() -> platform::Result<void> {
    ATELION_RETURN_IF_ERROR(session.Prepare(window, corner1, corner2, kPdfWindowMargin, m_nExtents,
                                            RotationRule::kLandscapeIsZero, kPdfMessages));
    const std::string plotter = platform::text::to_upper(set.strPlotter);
    // The configured name is upper-cased too: compared as configured, "Tovra PDF" would
    // never be found in the upper-cased plotter name.
    const std::string defaultDriver = platform::text::to_upper(m_strDefPdfDriver);
    if (set.bPlotToFile && (Contains(plotter, "DWG TO PDF") || Contains(plotter, defaultDriver))) {
      if (m_nPreview != 0) {
        ATELION_RETURN_IF_ERROR(session.Preview());
      } else {
        ATELION_ASSIGN_OR_RETURN(bool plotted, session.PlotToFile(m_strOutPath));
        result = plotted ? 1 : 0;
        if (!plotted)
          m_host.print(kPlotFileFailed);
      }
    } else if (Contains(plotter, "ADOBE PDF")) {
      if (m_nPreview != 0) {
        ATELION_RETURN_IF_ERROR(session.Preview());
      } else {
        ATELION_ASSIGN_OR_RETURN(bool printed, session.PlotToDevice());
        if (!printed) {
          m_host.print(kPlotFileFailed);
        } else {
          // Mostly there is none; one that stays makes the copy below fail, which says so.
          (void)platform::fs::delete_file(m_strOutPath);
          const std::string source = WaitForAdobePdfOutput(m_host, m_waitSleep);
          if (!source.empty())
            result = TakePrinterFile(m_host, source, m_strOutPath) ? 1 : 0;
        }
      }
    } else if (Contains(plotter, "PDFCREATOR")) {
      if (!SwitchPdfCreatorAutosave(m_strOutPath)) {
        m_host.print(std::string("\n") + kNoPdfCreator + "\n");
        return platform::Success{};
      }
      if (m_nPreview != 0) {
        platform::Result<void> shown = session.Preview();
        ResetPdfCreatorAutosave();
        ATELION_RETURN_IF_ERROR(shown);
      } else {
        // Made before the plot, so that a message program quicker than the plot's
        // return is not lost; read for a bounded time.
        platform::Result<platform::win::Mailslot> slot = platform::win::Mailslot::create(
            kPdfCreatorMailslot, 0, static_cast<std::uint32_t>(m_nPdfCreatorWaitMs));
        if (!slot.ok()) {
          ResetPdfCreatorAutosave();
          m_host.print("\nPDFCreator消息通知器创建失败!\n");
          return session.ReadPaperAndScale(&m_dPaperWidth, &m_dPaperHeight, &m_dScaleRatio);
        }
        platform::Result<bool> printed = session.PlotToDevice();
        if (printed.ok() && printed.value()) {
          m_host.print("\n等待PDFCreator打印任务...\n");
          if (slot.value().read(kPdfCreatorMessageBytes).ok()) {
            m_host.print("\nPDFCreator打印任务完成...\n\n");
            result = 1;
          } else {
            m_host.print(kPlotFileFailed);
          }
        } else if (printed.ok()) {
          m_host.print(kPlotFileFailed);
        }
        ResetPdfCreatorAutosave();
        ATELION_RETURN_IF_ERROR(printed);
      }
    } else if (Contains(plotter, "PDFFACTORY")) {
      if (m_nPreview != 0) {
        ATELION_RETURN_IF_ERROR(session.Preview());
      } else {
        const std::uint32_t before = platform::win::get_clipboard_sequence_number();
        const std::filesystem::file_time_type began = PdfFactoryPlotStart();
        const cad::Document* plotted = m_host.documents().current();
        const std::string ownName =
            plotted != nullptr ? PdfFactoryFileName(plotted->file_name()) : std::string();
        ATELION_ASSIGN_OR_RETURN(bool printed, session.PlotToDevice());
        if (!printed) {
          m_host.print(kPlotFileFailed);
        } else {
          result = 1;
          // Only a list put there since this plot began, and only its own PDF: the
          // clipboard may hold the user's files, a PDF of the same name among them.
          std::string source;
          if (platform::win::get_clipboard_sequence_number() != before)
            source = GetClipboardFile();
          if (!source.empty() && IsPdfFactoryFile(source, ownName, began))
            (void)TakePrinterFile(m_host, source, m_strOutPath);  // it tells its own failure
          else if (!WrittenSince(m_strOutPath, began))  // else the manager took it already
            m_host.print("\n获取打印文件异常，请检查pdfFactory Pro配置是否正确.\n");
        }
      }
    } else if (Contains(plotter, "DORO PDF WRITER")) {
      if (m_nPreview != 0) {
        ATELION_RETURN_IF_ERROR(session.Preview());
      } else {
        std::error_code error;
        std::filesystem::create_directories(FolderOf(m_strOutPath), error);
        ATELION_RETURN_IF_ERROR(WriteDoroSettings(m_strOutPath));
        ATELION_ASSIGN_OR_RETURN(bool printed, session.PlotToDevice());
        result = printed ? 1 : 0;
        if (!printed)
          m_host.print(kPlotFileFailed);
      }
    } else {
      m_host.print(std::string("\n") + kUnknownPdfDriver + "\n");
    }
    return session.ReadPaperAndScale(&m_dPaperWidth, &m_dPaperHeight, &m_dScaleRatio);
  }();
  if (!done.ok()) {
    m_host.print("\n生成打印文件失败[PDF]！\n");
    return 0;
  }
  return result;
}
