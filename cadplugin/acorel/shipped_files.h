// What ships beside the plug-in besides its modules: the settings of the batch tools and
// the directory's template drawings, written at build time by the project's own INI and
// drawing writers so that a fresh installation's tools work as they come.
//   "TLVantorDwgDir.ini"                    [DwgDir]: the directory's items, pages, templates
//   "TLVantorPlotSet.ini"                   [DwgEdit]: the title-block editor's columns;
//                                           [Setting]: the output options' two keys
//   "图纸目录-首页.dwg", "图纸目录-次页.dwg"   the directory's head and following pages
// Thread: any.
#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace acorel_shipped {

inline constexpr const char* kHeadPageTemplate = "图纸目录-首页.dwg";
inline constexpr const char* kNextPageTemplate = "图纸目录-次页.dwg";

// The title-block editor's shipped columns: the tags of the title frames the platform's
// standard frames carry (drawing name, drawing number, project, scale, date).
inline constexpr const char* kDwgEditTitles = "图纸名称,图号,工程名称,比例,日期";
inline constexpr const char* kDwgEditWidths = "300,160,240,80,100";
inline constexpr const char* kDwgEditTags = "TM,TH,XMMC,BL,RQ";
inline constexpr const char* kDwgEditShown = "1,1,1,1,1";

// Writes the two settings files into `folder` (code page 936, CRLF, as the profile
// functions write a new file).
[[nodiscard]] platform::Result<void> WriteShippedSettings(const std::filesystem::path& folder);

// Writes the head-page and following-page template drawings into `folder`.
[[nodiscard]] platform::Result<void> WriteDirectoryTemplates(const std::filesystem::path& folder);

}  // namespace acorel_shipped
