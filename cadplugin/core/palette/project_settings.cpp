/*
 * Turns three ini files of the application-data folder into the module's client, project and
 * plot-check records. The client settings have to be loaded before the project information,
 * because the two template paths are joined from the work folder and the login name. The
 * plot-check reader runs on its own: it fills its texts first, then derives flags and the
 * file-name template from them, overwrites some of the project fields, and last copies the printer
 * files named by the driver it has just read. Missing keys take the fallback given at the read, so
 * a loaded file leaves no older value in the fields it covers.
 */
#include "cadplugin/core/palette/project_settings.h"

#include <cctype>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <vector>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "common/handoff/file_names.h"
#include "platform/profile/profile.h"

namespace profile = platform::profile;

namespace {

// Buffer sizes of the readers, in characters.
constexpr size_t kShortChars = 260;
constexpr size_t kLongChars = 2048;
// Both the floor and the replacement for an unusable line width, so a label line never gets fewer
// than eight characters.
constexpr int kMinCharsPerLine = 8;

constexpr const char* kClientUserIni = "ClientUser.ini";
constexpr size_t kClientValueChars = 260;
constexpr const char* kNoLoginInfo = "\n错误：没有找到登录信息！\n";

constexpr const char* kPrjInfo = "PrjInfo";
constexpr const char* kPlotCheck = "PlotCheck";

constexpr const char* kCopyPathFailed = "\n==错误：获取打印驱动路径失败！\n";

// Without a comma, find gives npos and substr keeps the whole text; "XMMC,XMMC1" becomes "XMMC"
// and ",X" becomes empty.
std::string BeforeFirstComma(const std::string& text) {
  return text.substr(0, text.find(','));
}

// The literal two-character sequences "\r" and "\n" become CR and LF.
std::string UnescapeLineBreaks(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end, or before another letter, is copied as it stands; the length
    // test keeps the look-ahead inside the text.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
      out += text[i + 1] == 'r' ? '\r' : '\n';
      // Steps over the letter of the pair, which would otherwise be copied after the line break it
      // stands for.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The cast matters for names with Chinese text: their bytes may be negative as char, and isalpha
// is undefined for those.
bool HasDrive(std::string_view part) {
  return part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

// The parts of a path text between "/" and "\"; empty parts dropped.
std::vector<std::string> PathParts(std::string_view text) {
  // Dropping empty parts also removes a leading separator: "/Std//TK" gives "Std" and "TK". An
  // absolute piece would replace the folder it is appended to in JoinUserPath.
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '/' || c == '\\') {
      if (!part.empty())
        parts.push_back(std::move(part));
      // After the move the string's content is unspecified, so it is emptied before the next part
      // is gathered.
      part.clear();
    } else {
      part += c;
    }
  }
  // The last part has no separator after it and is stored here.
  if (!part.empty())
    parts.push_back(std::move(part));
  return parts;
}

// A file name that stays in its folder: no separator, no drive, not "." or "..".
bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string_view::npos;
}

// Copies when the target is missing or the source is strictly newer; with equal times the host's
// copy stays, so a user's settings in it survive. The copy makes no folders: a missing target
// folder ends in the printed line, and the caller goes on.
void CopyIfNewer(CAcorelModule& module, const std::filesystem::path& source,
                 const std::filesystem::path& target) {
  std::error_code error;
  if (std::filesystem::exists(target, error) &&
      !(GetFileModifyTime(source) > GetFileModifyTime(target)))
    return;
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (error)
    module.host.print("\n==错误：拷贝打印驱动[" + source.string() + "]失败！\n");
}

// Needs DefPdfDriver already read. The pc3 and pmp files are copied independently, so a failure of
// one does not stop the other.
void CopyPrinterConfiguration(CAcorelModule& module) {
  std::filesystem::path printers;
  if (!GetPrinterConfigFolder(module.host, &printers)) {
    module.host.print(kCopyPathFailed);
    return;
  }
  const std::string& driver = module.plotCheck.DefPdfDriver;
  // The source folder depends on the host's release, for example "plotters/2014/Tovra PDF.pc3"
  // beside the plug-in, with the pmp file one folder deeper.
  const std::filesystem::path plotters =
      GetModuleFolder() / "plotters" / std::to_string(GetAcadReleaseYear(module.host));
  const std::filesystem::path pc3 = plotters / (driver + ".pc3");
  const std::filesystem::path pmp = plotters / "PMP Files" / (driver + ".pmp");
  if (!IsPlainFileName(driver)) {
    // A name that would lead out of the folders copies nothing.
    module.host.print("\n==错误：拷贝打印驱动[" + pc3.string() + "]失败！\n");
    return;
  }
  CopyIfNewer(module, pc3, printers / (driver + ".pc3"));
  CopyIfNewer(module, pmp, printers / "PMP Files" / (driver + ".pmp"));
}

}  // namespace

// Base "/w", user "u1" and relative "Std\TK" give "/w/u1/Std/TK"; an empty relative part gives
// "/w/u1". Callers must take an empty result as a refusal, not as a folder.
std::string JoinUserPath(std::string_view base, std::string_view user, std::string_view relative) {
  std::filesystem::path joined(base);
  for (std::string_view part : {user, relative}) {
    if (HasDrive(part))
      return {};
    for (const std::string& piece : PathParts(part)) {
      // One ".." refuses the whole path, even where later pieces would lead back inside, so no
      // resolving against the disk is needed.
      if (piece == "..")
        return {};
      joined /= piece;
    }
  }
  return joined.string();
}

// Only the work folder is emptied before the file is looked for; without the file, the login name
// and library address of an earlier load remain.
void LoadClientUserIni(CAcorelModule& module) {
  module.client.WorkPath.clear();
  const std::filesystem::path ini = GetAppDataFolder() / kClientUserIni;
  std::error_code error;
  if (!std::filesystem::exists(ini, error)) {
    module.host.print(kNoLoginInfo);
    return;
  }
  module.client.WorkPath = profile::get_string(ini, "Setting", "WorkPath", "", kClientValueChars);
  module.client.LoginName =
      profile::get_string(ini, "UserInfo", "LoginName", "", kClientValueChars);
  module.client.DwgLib = profile::get_string(ini, "UrlInfo", "DwgLib", "", kClientValueChars);
}

// Uses the client's WorkPath and LoginName as they are now, so LoadClientUserIni has to come
// first, as it does at start-up.
bool LoadCurPrjInfo(CAcorelModule& module) {
  const std::filesystem::path file = GetAppDataFolder() / kCurPrjInfoIni;
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    return false;
  auto read = [&](const char* key, size_t chars = kLongChars, const char* fallback = "") {
    return profile::get_string(file, kPrjInfo, key, fallback, chars);
  };
  CProjectInfo& info = module.projectInfo;
  info.T0_BlockName = read("T0_BlockName", kShortChars);
  info.PMName = read("PMName");
  info.PMCode = read("PMCode");
  info.ConstructionUnit = read("ConstructionUnit");
  info.ZYName = read("ZYName");
  // Of the LB fields, the name, code, unit and ZYName keep only the text before the first comma;
  // the ones ending in 2 are stored whole.
  info.LBPMName = BeforeFirstComma(read("LBPMName"));
  info.LBPMName2 = read("LBPMName2");
  info.LBPMCode = BeforeFirstComma(read("LBPMCode"));
  info.LBConstructionUnit = BeforeFirstComma(read("LBConstructionUnit"));
  info.LBConstructionUnit2 = read("LBConstructionUnit2");
  // A width above the int range falls back to 8 and is not held at the maximum: "12" gives 12,
  // while "5", "x" and "99999999999" give 8.
  const long chars = LeadingInteger(read("LBCrNameNum", kLongChars, "8"));
  info.LBCrNameNum =
      chars < kMinCharsPerLine || chars > INT32_MAX ? kMinCharsPerLine : static_cast<int>(chars);
  info.LBZYName = BeforeFirstComma(read("LBZYName"));
  info.LBDrawScale = read("LBDrawScale");
  const CClientSettings& client = module.client;
  // A path that JoinUserPath refuses is stored empty and the load still succeeds; a missing key
  // gives the user's own folder.
  info.StandTKPath = JoinUserPath(client.WorkPath, client.LoginName, read("StandTKPath"));
  info.StandTempPath = JoinUserPath(client.WorkPath, client.LoginName, read("StandTempPath"));
  return true;
}

bool LoadCmdSetIni(CAcorelModule& module) {
  CPlotCheckSettings& s = module.plotCheck;
  // These three are set even when the file is missing and false is returned. CreateDwg and
  // ShowSplitFile are then "1", whereas a file without those keys makes them "0".
  s.CreateDwg = "1";
  s.ShowSplitFile = "1";
  s.HalfPDU = 0;
  const std::filesystem::path file = GetAppDataFolder() / kTmpCmdSetIni;
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    return false;
  auto text = [&](const char* key, const char* fallback, size_t chars) {
    return profile::get_string(file, kPlotCheck, key, fallback, chars);
  };
  // A value outside the int range becomes 0 and not the key's fallback.
  auto number = [&](const char* key, const char* fallback, size_t chars) {
    const long value = LeadingInteger(text(key, fallback, chars));
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int>(value);
  };
  s.PlotDlgTitle = text("PlotDlgTitle", "多文件批量转换/打印管理器", kShortChars);
  s.T0_BlockName = text("T0_BlockName", "", kShortChars);
  s.T0_MarkDwgName = text("T0_MarkDwgName", "", kShortChars);
  s.T0_MarkDwgName1 = text("T0_MarkDwgName1", "", kShortChars);
  s.T0_MarkDwgName2 = text("T0_MarkDwgName2", "", kShortChars);
  s.T0_MarkDwgCode = text("T0_MarkDwgCode", "", kShortChars);
  s.BtnPrnText = text("BtnPrnText", "图纸打印", kShortChars);
  s.IsDrawCodeMust = number("IsDrawCodeMust", "0", kShortChars);
  s.OnlyPrnNotCrDwg = number("OnlyPrnNotCrDwg", "0", kShortChars);
  s.AfterPrnToSave = number("AfterPrnToSave", "0", kShortChars);
  // An ini value is a single line, so its breaks are written as backslash pairs. The fallback
  // already holds real CRs, which pass through unchanged.
  s.Bar2dContent = UnescapeLineBreaks(
      text("Bar2dContent", "标识：%s\r单位:%s\r图名：%s\r图号：%s", kShortChars));
  s.ShowBtnPrint = text("ShowBtnPrint", "1", kLongChars);
  s.ShowBtnSave = text("ShowBtnSave", "1", kLongChars);
  s.ShowBtnAuto = text("ShowBtnAuto", "1", kLongChars);
  s.ShowBtnBlock = text("ShowBtnBlock", "1", kLongChars);
  s.ShowBtnSplit = text("ShowBtnSplit", "1", kLongChars);
  s.WorkMode = text("WorkMode", "0", kLongChars);
  s.CreatePlt = text("CreatePlt", "0", kLongChars);
  s.CreatePdf = text("CreatePdf", "1", kLongChars);
  s.CreateDwf = text("CreateDwf", "0", kLongChars);
  s.CreateDwg = text("CreateDwg", "0", kLongChars);
  s.ShowSplitFile = text("ShowSplitFile", "0", kLongChars);
  s.CreatePageNum = text("CreatePageNum", "1", kLongChars);
  s.CreatePageSize = text("CreatePageSize", "1", kLongChars);
  s.TKAuthorType = number("TKAuthorType", "0", kLongChars);
  s.HalfPDU = number("HalfPDU", "0", kLongChars);
  s.ShowBarcode = text("ShowBarcode", "1", kLongChars);
  s.DefPdfDriver = text("DefPdfDriver", "Tovra PDF", kLongChars);
  s.ShowViewPltMenu = text("ShowViewPltMenu", "0", kLongChars);
  // HalfPDU must have been read by now, since it chooses which key and which fallback name the
  // output files.
  s.FileNameTemplet =
      s.HalfPDU == 1 ? text("FileNameHalfTemplet", "{DrawCode}(半成品) {DrawName}", kShortChars)
                     : text("FileNameTemplet", "{DrawCode} {DrawName}", kShortChars);
  s.BarCodeShowNum = text("BarCodeShowNum", "0", kLongChars);
  s.CheckResultFormat = text("CheckResultFormat", "", kShortChars);
  s.TKREF_NAME = text("TKREF_NAME", "", kLongChars);
  s.TKREF_HEIGHT = LeadingNumber(text("TKREF_HEIGHT", "1.0", kLongChars));
  s.DN_GET_TYPE = number("DN_GET_TYPE", "0", kLongChars);
  s.DN_LT = text("DN_LT", "", kLongChars);
  s.DN_RT = text("DN_RT", "", kLongChars);
  s.DN_LB = text("DN_LB", "", kLongChars);
  s.DN_RB = text("DN_RB", "", kLongChars);

  // Only the exact text "1" switches an output on; "yes" or "01" leaves it off.
  s.bCreatePlt = s.CreatePlt == "1";
  s.bCreatePdf = s.CreatePdf == "1";
  s.bCreateDwf = s.CreateDwf == "1";
  s.bCreateDwg = s.CreateDwg == "1";
  // With the save button hidden, saving after a print is switched off too, whatever the file says.
  if (s.ShowBtnSave == "0")
    s.AfterPrnToSave = 0;

  // Replaces what LoadCurPrjInfo stored in these five fields, with empty texts where the keys are
  // missing; the LB fields and template paths stay.
  CProjectInfo& info = module.projectInfo;
  info.T0_BlockName = s.T0_BlockName;
  info.PMName = profile::get_string(file, kPrjInfo, "PMName", "", kLongChars);
  info.PMCode = profile::get_string(file, kPrjInfo, "PMCode", "", kLongChars);
  info.ConstructionUnit = profile::get_string(file, kPrjInfo, "ConstructionUnit", "", kLongChars);
  info.ZYName = profile::get_string(file, kPrjInfo, "ZYName", "", kLongChars);

  // Comes after the reads because it takes the driver name from them. A failed copy is only
  // printed; the settings still count as loaded.
  CopyPrinterConfiguration(module);
  return true;
}
