/*
 * Checks a frame's sets against the kinds that are on and returns the text of the first failure,
 * or an empty string. ValidateFrameSets settles that sets and plotters are present, then hands the
 * PDF plotter to ValidatePdfDriver, which picks a driver family by name and looks at the device
 * list, the file system or the registry for it. Apart from opening registry keys with write access
 * it only reads.
 */
#include "cadplugin/tools/batch_plot/plot_sets/set_validation.h"

#include <system_error>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/registry/registry.h"
#include "platform/text/case.h"
#include "platform/text/format.h"

namespace reg = platform::registry;
namespace plot = platform::cad::plot;

namespace {

// KEY_READ | KEY_WRITE: the drivers' keys must be writable for the plot jobs.
constexpr std::uint32_t kDriverKeyAccess = 0x2001F;

// "无" is the stored word for no plotter, so it counts the same as an empty name.
bool Usable(const PlotSet* set) {
  return set && !set->strPlotter.empty() && set->strPlotter != "无";
}

// Only the device names are upper-cased here, so the caller must pass the plotter already in
// capitals. A part of the name is enough: "DWG TO PDF" is found in "DWG To PDF.pc3".
bool HasDevice(const std::vector<std::string>& devices, const std::string& upperPlotter) {
  for (const std::string& device : devices)
    if (platform::text::to_upper(device).find(upperPlotter) != std::string::npos)
      return true;
  return false;
}

std::string Formatted(const char* text, const std::string& value) {
  return platform::text::format(text, value.c_str());
}

// The first family whose name occurs in the plotter decides, and the later ones are not tried. The
// configured default comes first, so it needs no more than a matching device, even if its name
// also fits a family below.
std::string ValidatePdfDriver(const std::string& plotter, const std::vector<std::string>& devices,
                              const std::string& defPdfDriver) {
  const std::string p = platform::text::to_upper(plotter);
  // The default driver is matched ignoring case: its default is not written in capitals,
  // and the plotter name is compared upper-cased.
  const std::string def = platform::text::to_upper(defPdfDriver);
  // An empty default must be ruled out first: find("") succeeds at position 0, and any plotter
  // would pass for the default driver.
  if (!def.empty() && p.find(def) != std::string::npos) {
    if (!HasDevice(devices, p))
      return Formatted("找不到打印驱动[%s]！", p);
    return {};
  }
  if (p.find("DWG TO PDF") != std::string::npos) {
    if (!HasDevice(devices, p))
      return "当前系统没有找到打印驱动[DWG To PDF.pc3]，请将当前CAD版本的DWG To PDF.pc3驱动复制到"
             "CAD打印机管理器打开的文件夹中，再重试！";
    return {};
  }
  if (p.find("DORO PDF WRITER") != std::string::npos) {
    // With the error code passed in, a path that cannot be queried counts as not installed instead
    // of throwing.
    std::error_code ec;
    if (!std::filesystem::exists(plot::printer_value_path(plot::kDoroIniWindowsPath), ec))
      return "本机没有安装Doro PDF Writer驱动！";
    return {};
  }
  if (p.find("ADOBE PDF") != std::string::npos) {
    const std::string folder = GetAdobePdfOutputFolder();
    if (folder.empty())
      return "当前系统未发现安装Adobe PDF驱动或Adobe "
             "PDF输出文件夹没有设置。\r提示：请到转到打印机设置中"
             "找到[Adobe PDF]，选择[打印首选项]设置输出文件夹！";
    if (!FolderHasEntries(plot::printer_value_path(folder)))
      return "当前系统Adobe PDF输出文件夹设置错误，请与管理员联系重新设置！";
    return {};
  }
  if (p.find("PDFCREATOR") != std::string::npos) {
    // The key is opened for writing too, so one the user may only read fails here as well; the
    // message names both causes.
    if (!reg::open_key(reg::Hive::kCurrentUser, plot::kPdfCreatorProgramKey, kDriverKeyAccess).ok())
      return "本机尚未安装PDFCreator打印机或当前用户没有权限操作注册表！";
    return {};
  }
  if (p.find("PDFFACTORY") != std::string::npos) {
    // The first key that opens gives the verdict, even when its values are wrong. A value that is
    // absent counts as a wrong one.
    for (const char* path : plot::kPdfFactoryKeys) {
      platform::Result<reg::Key> key =
          reg::open_key(reg::Hive::kCurrentUser, path, kDriverKeyAccess);
      if (!key.ok())
        continue;
      platform::Result<std::uint32_t> dialog = key.value().query_dword("ShowDlg");
      platform::Result<std::uint32_t> action = key.value().query_dword("PdfAction");
      if (!dialog.ok() || dialog.value() != plot::kPdfFactoryNoDialog || !action.ok() ||
          action.value() != plot::kPdfFactoryCopyToClipboard)
        return "pdfFactory首选项没有设置【不显示对话框】或【将文件复制到剪贴板】参数！";
      return {};
    }
    return "本机没有安装pdfFactory打印驱动！";
  }
  return "打印驱动设置异常，打印驱动必须是[DWG To PDF、Adobe PDF、pdfFactory、PDFCreator、Doro PDF "
         "Writer]其中之一!";
}

}  // namespace

// Presence is checked for PLT, PDF, DWF and plotters for DWF, PLT, PDF. The PDF plotter comes last
// because its driver check supplies the final result. The presence checks also ensure that the
// sets read below are not null.
std::string ValidateFrameSets(const CPlotNode& node, const CPlotKindsOn& on,
                              const std::vector<std::string>& devices,
                              const std::string& defPdfDriver) {
  const CPlotNode::ConstSlot plt = node.Fields(PlotSetSlot::kPlt);
  const CPlotNode::ConstSlot pdf = node.Fields(PlotSetSlot::kPdf);
  const CPlotNode::ConstSlot dwf = node.Fields(PlotSetSlot::kDwf);
  if (on.plt && (plt.name.empty() || !plt.set))
    return Formatted("图纸【%s】未设置PLT打印机驱动", node.m_strDrawName);
  if (on.pdf && (pdf.name.empty() || !pdf.set))
    return Formatted("图纸【%s】未设置PDF打印机驱动", node.m_strDrawName);
  if (on.dwf && (dwf.name.empty() || !dwf.set))
    return Formatted("图纸【%s】未设置DWF打印机驱动", node.m_strDrawName);
  if (on.dwf && !Usable(dwf.set.get()))
    return Formatted("[%s]驱动打印机设置不正确！", dwf.name);
  if (on.plt && !Usable(plt.set.get()))
    return Formatted("[%s]驱动打印机设置不正确！", plt.name);
  if (on.pdf) {
    if (!Usable(pdf.set.get()))
      return Formatted("[%s]驱动打印机设置不正确！", pdf.name);
    return ValidatePdfDriver(pdf.set->strPlotter, devices, defPdfDriver);
  }
  return {};
}
