/*
 * Turns the INI files left by the plug-in into records and JSON values for the client. Each reader
 * binds an IniReader to one section; those with lists take a bounded count from it and walk the
 * numbered keys. Readers of several keys hold a ReadBatch meanwhile. The drawings from
 * ReadCheckDoneCmdData are what ReadResultFrames needs: the file id selects the section and the
 * record gives the PDF's remote path. The Take functions delete their file after reading, so a
 * second call finds nothing, while the Read functions leave theirs in place.
 */
#include "client/handoff/plugin_notice_files.h"

#include <algorithm>
#include <cstdlib>

#include "client/handoff/exchange_rules.h"
#include "client/handoff/handoff_ini.h"
#include "client/transfer/stored_password.h"
#include "common/encoding/text_encoding.h"
#include "common/handoff/file_names.h"
#include "common/json/json_text.h"
#include "platform/fs/file_ops.h"
#include "platform/profile/profile.h"
#include "platform/text/base64_text.h"

namespace profile = platform::profile;
using platform::text::Base64Text;

namespace {

constexpr const char* kCmdData = "CmdData";
// A frame's PAS<j> without the key: one part, so no width or height.
constexpr const char* kDefaultPaperSize = "1.0";
// Used when TKS<j> is absent; a key that is present but empty keeps its empty value.
constexpr const char* kDefaultTitleBlockScale = "1.0";
constexpr const char* kPdfExtension = ".pdf";
// PAS<j> gives a width and a height only with at least this many parts.
constexpr size_t kPaperSizeParts = 3;

std::filesystem::path Handoff(const char* name) {
  return GetHandoffFolder() / name;
}

// Holds the path and section but no content: each call goes to the profile functions again. The
// ReadBatch in the calling function is what keeps hundreds of lookups down to one parse.
class IniReader {
 public:
  IniReader(const char* name, std::string section)
      : file_(Handoff(name)), section_(std::move(section)) {}
  // The size includes the terminator, so the default leaves room for 1023 characters.
  std::string Text(const std::string& key, const char* fallback = "",
                   size_t chars = kNoticeValueReadChars) const {
    return profile::get_string(file_, section_, key, fallback, chars);
  }
  int Int(const std::string& key) const { return profile::get_int(file_, section_, key, 0); }
  // A count of entries: none for a negative one, at most kMaxNoticeFileCount.
  int Count(const std::string& key) const { return std::clamp(Int(key), 0, kMaxNoticeFileCount); }

 private:
  std::filesystem::path file_;
  std::string section_;
};

// Gives at least one part, even for an empty text, and keeps empty parts, also after a trailing
// comma. "420,297,1" gives three parts and "420,297" two.
std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    parts.push_back(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos)
      return parts;
    start = comma + 1;
  }
}

void DeleteIgnoringFailure(const char* name) {
  // Missing already, or held by the plug-in: either way nothing more can be done here.
  (void)platform::fs::delete_file(Handoff(name));
}

}  // namespace

CheckDoneCmdData ReadCheckDoneCmdData() {
  const profile::ReadBatch batch;
  const IniReader ini(kTmpCmdDataIni, kCmdData);
  CheckDoneCmdData data;
  FileServerInfo& server = data.server;
  server.nTransferType = ini.Int("NetType");
  // The other members keep their defaults here, so a caller tells this case by the transfer type.
  // An empty drawing list alone does not mean it, as a count of 0 gives that too.
  if (server.nTransferType == 0)
    return data;
  data.nDirId = ini.Int("CurDirId");
  data.nPrjId = ini.Int("CurPMId");
  server.nServerId = ini.Int("CurFTPId");
  server.nPort = ini.Int("FilePort");
  server.strBucket = ini.Text("Bucket");
  server.strServer = DecodeBase64Text(Base64Text(ini.Text("FileServer")));
  server.strUser = DecodeBase64Text(Base64Text(ini.Text("UserID")));
  // The protection is the outer layer: it has to come off before the base64 text beneath it can be
  // decoded.
  server.strPassword = DecodeBase64Text(Base64Text(UnprotectStoredPassword(ini.Text("UserPass"))));
  data.strOwnerUserId = ini.Text("OwnerUserId");
  server.strEngineService = ini.Text("EngineService");
  const int count = ini.Count("FileCount");
  // Drawings are numbered from 1, with the count itself as the last number; result frames are
  // numbered from 0.
  for (int n = 1; n <= count; ++n) {
    const std::string i = std::to_string(n);
    OSSFileInfo drawing;
    drawing.m_strLocalPath = ini.Text("LF" + i);
    drawing.m_strRemotePath = ini.Text("RF" + i);
    drawing.m_nFileId = ini.Int("FD" + i);
    drawing.m_nFileVer = ini.Int("FV" + i);
    // The file holds these values once for all drawings. They are copied into each record so that
    // it can be used by itself; server name, user and password stay in data.server only.
    drawing.m_nTransferType = server.nTransferType;
    drawing.m_nDirId = data.nDirId;
    drawing.m_nPrjId = data.nPrjId;
    drawing.m_nServerId = server.nServerId;
    drawing.m_nServerPort = server.nPort;
    drawing.m_strBucket = server.strBucket;
    drawing.m_strEngineService = server.strEngineService;
    drawing.m_strOwnerUserId = data.strOwnerUserId;
    data.drawings.push_back(std::move(drawing));
  }
  return data;
}

std::vector<ResultFrame> ReadResultFrames(const OSSFileInfo& drawing) {
  const profile::ReadBatch batch;
  // File id 101 reads section [FDwg101]. The file version plays no part in the section name.
  const IniReader ini(kTmpResultDataIni, "FDwg" + std::to_string(drawing.m_nFileId));
  std::vector<ResultFrame> frames;
  const int count = ini.Count("FCount");
  for (int j = 0; j < count; ++j) {
    const std::string n = std::to_string(j);
    ResultFrame frame;
    Json::Value& col = frame.dwgCol;
    col["DrawingName"] = ini.Text("DN" + n);
    col["DrawingCode"] = ini.Text("DC" + n);
    col["MapsScale"] = ini.Text("TF" + n);
    col["Layout"] = ini.Text("BJ" + n);
    col["PageNum"] = ini.Text("PN" + n);
    col["Keyword"] = ini.Text("KW" + n);
    const std::string plotted = ini.Text("DWG" + n);
    // Without a plotted name the two PDF members are left out of the object altogether, not set to
    // empty texts.
    if (!plotted.empty()) {
      const std::string pdfName = plotted + kPdfExtension;
      // For file id 101, version 3 and /项目/一层.dwg, the name 一层平面.pdf gives
      // /项目/Markup/101_3/一层平面.pdf.
      frame.strPdfRemotePath = BuildRecordMarkupPath(drawing, pdfName);
      col["PDFFileName"] = pdfName;
      col["PDFFTPPath"] = frame.strPdfRemotePath;
    }
    col["Extent"] = ini.Text("ED" + n);
    col["TKScale"] = ini.Text("TKS" + n, kDefaultTitleBlockScale);
    col["TKScaleUserInput"] = ini.Text("SS" + n);
    const std::vector<std::string> paper = SplitAtCommas(ini.Text("PAS" + n, kDefaultPaperSize));
    // "420,297,1" gives width 420.0 and height 297.0; the third part only has to be there. With
    // fewer parts both members stay absent, so the default paper size never shows up as a width.
    // Text that is no number becomes 0.
    if (paper.size() >= kPaperSizeParts) {
      col["DwgWidth"] = std::atof(paper[0].c_str());
      col["DwgHeight"] = std::atof(paper[1].c_str());
    }
    col["DwgSignInfo"] = ini.Text("SG" + n, "", kSignInfoReadChars);
    frame.strPdfLocalPath = ini.Text("PDF" + n);
    frames.push_back(std::move(frame));
  }
  return frames;
}

// One file holds the sections of several drawings, so this belongs after the frames of the last
// drawing have been read.
void DeleteResultDataIni() {
  DeleteIgnoringFailure(kTmpResultDataIni);
}

XrefSavedData ReadXrefSavedData() {
  const profile::ReadBatch batch;
  const IniReader ini(kTmpDwgXrefDataIni, kCmdData);
  XrefSavedData data;
  data.strDwgFile = ini.Text("DwgFile");
  Json::Value list(Json::arrayValue);
  const int count = ini.Count("XrefCount");
  for (int n = 1; n <= count; ++n) {
    const std::string id = ini.Text("XRI" + std::to_string(n));
    const std::string version = ini.Text("XRV" + std::to_string(n));
    // An incomplete pair is skipped and the loop goes on, so later pairs move up in the list: with
    // pair 2 incomplete, pairs 1 and 3 become its two elements.
    if (id.empty() || version.empty())
      continue;
    Json::Value entry;
    entry["FileId"] = id;
    entry["FileVer"] = version;
    list.append(entry);
  }
  // This literal has no line end, unlike the text from the JSON writer, which ends with one.
  data.strXrefText = "[]";
  if (!list.empty() && !data.strDwgFile.empty())
    WriteJsonText(list, data.strXrefText);
  return data;
}

// The value is read before the delete, and the path is returned even if the delete fails; the next
// call would then give the same path again.
std::string TakeClosedDwgFile() {
  const std::string path = IniReader(kTmpDwgBackDataIni, kCmdData).Text("ClosedDwgFile");
  DeleteIgnoringFailure(kTmpDwgBackDataIni);
  return path;
}

std::vector<UnboundXrefEntry> TakeUnboundXrefs() {
  std::vector<UnboundXrefEntry> unbound;
  {
    // The inner block ends the batch and the reader before the file is deleted.
    const profile::ReadBatch batch;
    const IniReader ini(kTmpDwgBindDataIni, kCmdData);
    const int count = ini.Count("UnboundCount");
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      unbound.push_back({ini.Text("UnboundName" + n), ini.Text("UnboundFile" + n)});
    }
  }
  DeleteIgnoringFailure(kTmpDwgBindDataIni);
  return unbound;
}

std::string ReadCurrDwgFile() {
  return IniReader(kTmpDwgGetMsgDataIni, kCmdData).Text("CurrDwgFile");
}

void WriteCurrSpecialtyName(const std::string& strName) {
  // The plug-in reads an empty name when the write fails, as for an unlisted drawing.
  (void)profile::write_string(Handoff(kTmpDwgGetMsgDataIni), kCmdData, "CurrSpealName", strName);
}
