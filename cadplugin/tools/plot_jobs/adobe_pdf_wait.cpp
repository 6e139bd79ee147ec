/*
 * Finds the PDF that the Adobe printer left for the active drawing by polling its output folder.
 * Two candidate paths are built first, then looked for after each sleep until one exists or the
 * rounds run out. An empty answer means the folder setting failed; a non-empty one does not prove
 * that the file exists.
 */
#include "cadplugin/tools/plot_jobs/adobe_pdf_wait.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/dialogs/message_boxes.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/plot/devices/printers.h"
#include "platform/text/format.h"

namespace {

constexpr int kAdobePdfRoundMs = 1000;

bool FileExists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

void SleepForReal(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string WaitForAdobePdfOutput(platform::cad::Host& host, const PdfWaitSleep& sleep) {
  const std::string name = std::filesystem::path(GetActiveDwgPath(host)).stem().string();
  const std::string configured = GetAdobePdfOutputFolder();
  if (configured.empty()) {
    ShowInfoMsg("当前系统未发现安装Adobe PDF驱动或Adobe PDF输出文件夹没有设置！");
    return {};
  }
  const std::filesystem::path folder = platform::cad::plot::printer_value_path(configured);
  if (!FolderHasEntries(folder)) {
    ShowInfoMsg("当前系统Adobe PDF输出文件夹设置错误，请与管理员联系重新设置！");
    return {};
  }
  const std::string first = (folder / (name + ".pdf")).string();
  std::string second = first;
  // With no current document both paths stay the same. For drawing "plan" and layout "A1" the
  // second is "plan A1 (1).pdf".
  if (platform::cad::Document* document = host.documents().current()) {
    const std::string layout = host.layouts().current_layout(*document);
    second = (folder / (name + " " + layout + " (1).pdf")).string();
  }
  for (int round = 0; round < kAdobePdfWaitRounds; ++round) {
    sleep(kAdobePdfRoundMs);
    if (FileExists(second) || FileExists(first))
      break;
  }
  // The longer name wins when both exist, since the plain one may then be an older file.
  if (FileExists(second))
    return second;
  if (!FileExists(first))
    host.print(platform::text::format("\nPDF打印文件未生成：[%s]\n", second.c_str()));
  return first;
}
