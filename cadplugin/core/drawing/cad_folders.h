// The host's printer and plot-style folders, the PDF printer's output folder, and what
// the plug-in asks of drawing files before it opens or inserts them.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>

#include "platform/cad/host/host_api.h"

// PrinterConfigDir (its last element when it is a ";" list); false when there is none.
bool GetPrinterConfigFolder(platform::cad::Host& host, std::filesystem::path* folder);
// PrinterStyleSheetDir the same way; "" when there is none.
std::string GetPlotStyleFolder(platform::cad::Host& host);
// The output folder configured for the Adobe PDF printer; "" when any step fails.
std::string GetAdobePdfOutputFolder();
// The file's last-write time as local time "%Y-%m-%d %H:%M:%S"; now when it has none.
std::string GetFileModifyTime(const std::filesystem::path& file);
// Without an open document false; else whether the running release reads the file, and
// when it does not, the box "高版本的DWG文件，无法直接引用！".
bool CheckDwgVersionForInsert(platform::cad::Host& host, const std::filesystem::path& file);
// Save of the active drawing: 1 when it is saved afterwards, 0 when not or on an error,
// whose text goes into `reason` when one is given.
int SaveActiveDwg(platform::cad::Host& host, std::string* reason = nullptr);
// ZoomExtents of the active drawing; false on an automation error.
bool AcadZoomExtents(platform::cad::Host& host);
// The first file of the file list on the clipboard, at most 520 characters; "" when the
// clipboard cannot be opened or holds no file list.
std::string GetClipboardFile();
