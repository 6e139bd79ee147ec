/*
 * Turns JSON records and drawing lists into INI files, one function per file. Each writer creates
 * an IniWriter and sends its keys through it, so the order of the calls is the order of the keys
 * in the file. Lists take one of two forms: parallel strings joined with "|", where the same
 * position in each string belongs to the same item, or a count followed by keys with a number at
 * the end.
 */
#include "client/docservices/handoff_ini.h"

#include <initializer_list>

#include "client/shell/json_text.h"
#include "client/transfer/oss_file_info.h"
#include "client/transfer/stored_password.h"
#include "common/handoff/file_names.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/profile/profile.h"

namespace {

// One hand-off file being written: the old file goes first, then key by key.
class IniWriter {
 public:
  // Deleting first matters because the profile functions replace single keys: without it, keys
  // that this run does not write would survive from the last one. GetHandoffFolder also creates
  // the folder, so it is there before the first key is written.
  explicit IniWriter(const char* name) : file_(GetHandoffFolder() / name) {
    (void)platform::fs::delete_file(file_);  // a missing file is no failure
  }

  void Write(const char* section, const std::string& key, const std::string& value) {
    (void)platform::profile::write_string(file_, section, key, value);
  }
  // An empty value leaves the key out altogether, so a reader gets its own default for it; Write
  // would store the key with an empty value instead.
  void WriteIfNotEmpty(const char* section, const std::string& key, const std::string& value) {
    if (!value.empty())
      Write(section, key, value);
  }
  // The members of `record` of the same names.
  void WriteMembers(const char* section, const Json::Value& record,
                    std::initializer_list<const char*> keys) {
    for (const char* key : keys)
      Write(section, key, GetJsonString(record, key));
  }
  // A member that the record lacks reads as empty, so it is left out just like one that is present
  // but empty.
  void WriteMembersIfNotEmpty(const char* section, const Json::Value& record,
                              std::initializer_list<const char*> keys) {
    for (const char* key : keys)
      WriteIfNotEmpty(section, key, GetJsonString(record, key));
  }

 private:
  std::filesystem::path file_;
};

// The elements of a JSON array; none when the value is not an array.
std::vector<Json::Value> Elements(const Json::Value& array) {
  std::vector<Json::Value> elements;
  // The test is needed because a range-for over a JSON object would walk its member values. With
  // it, callers can loop over and count the result without checking the type themselves.
  if (array.isArray()) {
    for (const Json::Value& element : array)
      elements.push_back(element);
  }
  return elements;
}

// "60" and "40" give "60|40", and no items give an empty text. An empty item keeps its place ("a",
// "", "b" give "a||b"), which holds parallel lists in step.
std::string Join(const std::vector<std::string>& items) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      joined += '|';
    joined += items[i];
  }
  return joined;
}

// Matched exactly: any other text, and a missing member, counts as not set.
constexpr const char* kYes = "是";
constexpr const char* kClosed = "关闭";

}  // namespace

std::filesystem::path GetHandoffFolder() {
  std::filesystem::path folder = platform::fs::atelion_folder();
  platform::fs::ensure_folder(folder);
  return folder;
}

void WriteCurPrjInfoIni(const Json::Value& prjInfo) {
  IniWriter ini(kCurPrjInfoIni);
  constexpr const char* s = "PrjInfo";
  ini.WriteMembers(s, prjInfo, {"PMName", "PMCode", "PMCodePre", "ConstructionUnit", "ZYName"});
  // Unlike the groups before and after, which are written even when empty, these keys appear in
  // the file only when the record has a value for them.
  ini.WriteMembersIfNotEmpty(
      s, prjInfo,
      {"LBPMName", "LBPMName2", "LBPMCode", "LBPMCodePre", "LBConstructionUnit",
       "LBConstructionUnit2", "LBZYName", "LBDrawScale", "PrjNowPath"});
  // A fixed value that does not come from the record. It stands between the two groups to keep its
  // place in the key order.
  ini.Write(s, "LBCrNameNum", "8");
  ini.WriteMembers(s, prjInfo,
                   {"T0_BlockName", "LBExtTKLeft", "LBExtTKUp", "StandTKPath", "StandTempPath"});
}

// Each enabled column adds one item to each of the seven lists, so index i means the same column
// in all of them. Any new list must also get exactly one item per enabled column, even if it is
// empty. With a disabled column followed by two enabled ones of widths 60 and 40, ArWidth is
// "60|40".
void WriteDwgCheckSetIni(const Json::Value& standardCheck, const Json::Value& signPara) {
  IniWriter ini(kDwgCheckSetIni);
  std::vector<std::string> names, codes, widths, marks, shows, musts, fields;
  for (const Json::Value& column : Elements(standardCheck)) {
    // Skipping comes before the first push_back; a skip further down would leave the lists with
    // different lengths.
    if (GetJsonString(column, "Enable") != kYes)
      continue;
    names.push_back(GetJsonString(column, "FileName"));
    codes.push_back(GetJsonString(column, "FileCode"));
    widths.push_back(GetJsonString(column, "Width"));
    marks.push_back(GetJsonString(column, "DataSource"));
    shows.push_back(GetJsonString(column, "Display") == kYes ? "1" : "0");
    musts.push_back(GetJsonString(column, "Mandatory") == kYes ? "1" : "0");
    fields.push_back(GetJsonString(column, "DateFileids"));
  }
  constexpr const char* check = "DwgCheck";
  ini.Write(check, "ArName", Join(names));
  ini.Write(check, "ArCode", Join(codes));
  ini.Write(check, "ArWidth", Join(widths));
  ini.Write(check, "ArMark", Join(marks));
  ini.Write(check, "ArShow", Join(shows));
  ini.Write(check, "ArMust", Join(musts));
  ini.Write(check, "ArFeild", Join(fields));

  std::vector<std::string> sign_codes, labels, types, rile_ids, role_names;
  // These records have no enabling member to pass: each element adds one item to each of the five
  // lists.
  for (const Json::Value& sign : Elements(signPara)) {
    sign_codes.push_back(GetJsonString(sign, "LabelCode"));
    labels.push_back(GetJsonString(sign, "Label"));
    types.push_back(GetJsonString(sign, "Type"));
    rile_ids.push_back(GetJsonString(sign, "RileId"));
    role_names.push_back(GetJsonString(sign, "RoleName"));
  }
  constexpr const char* signs = "SignPara";
  ini.Write(signs, "SnCode", Join(sign_codes));
  ini.Write(signs, "SnLabel", Join(labels));
  ini.Write(signs, "SnType", Join(types));
  ini.Write(signs, "SnRileId", Join(rile_ids));
  ini.Write(signs, "SnRoleName", Join(role_names));
}

void WriteRefRelationIni(const Json::Value& refRelationInfo, int32_t specialtyId) {
  IniWriter ini(kTmpRefRelationIni);
  constexpr const char* s = "Layers";
  std::vector<Json::Value> layers = Elements(refRelationInfo);
  // Tells a reader how many numbered groups follow. Suffixes start at 0 here, so three layers give
  // Count 3 and the keys SPID0 to SPID2.
  ini.Write(s, "Count", std::to_string(layers.size()));
  ini.Write(s, "SpealId", std::to_string(specialtyId));
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::string n = std::to_string(i);
    ini.Write(s, "SPID" + n, std::to_string(GetJsonInt(layers[i], "RefSpecialtyID")));
    ini.Write(s, "LYNM" + n, GetJsonString(layers[i], "LayerName"));
    ini.Write(s, "LYCR" + n, GetJsonString(layers[i], "Color"));
    // Only the exact closed text gives "0"; a layer without IsOpen therefore counts as open.
    ini.Write(s, "LYSS" + n, GetJsonString(layers[i], "IsOpen") == kClosed ? "0" : "1");
  }
}

void WriteLayersInfoIni(const Json::Value& layersInfo) {
  IniWriter ini(kTmpLayersInfoIni);
  constexpr const char* s = "Layers";
  std::vector<Json::Value> layers = Elements(layersInfo);
  // Written even when there are no layers, so a reader finds "0" rather than no key.
  ini.Write(s, "Count", std::to_string(layers.size()));
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::string n = std::to_string(i);
    ini.Write(s, "N" + n, GetJsonString(layers[i], "N"));
    ini.Write(s, "C" + n, GetJsonString(layers[i], "C"));
    ini.Write(s, "S" + n, GetJsonString(layers[i], "S"));
  }
}

void WriteCmdSetIni(const Json::Value& printParameter, const Json::Value& prjInfo) {
  IniWriter ini(kTmpCmdSetIni);
  for (const Json::Value& parameter : Elements(printParameter)) {
    // The key's name comes from the data. When two parameters share a ParaKey, the second write
    // replaces the value of the first, so the later one wins.
    ini.Write("PlotCheck", GetJsonString(parameter, "ParaKey"),
              GetJsonString(parameter, "ParaValue"));
  }
  constexpr const char* s = "PrjInfo";
  // A shorter set of keys than WriteCurPrjInfoIni writes, listed separately: a key added there
  // does not appear here by itself.
  ini.WriteMembers(s, prjInfo, {"PMName", "PMCode", "PMCodePre", "ConstructionUnit", "ZYName"});
  ini.WriteMembersIfNotEmpty(
      s, prjInfo, {"LBPMName", "LBPMCode", "LBPMCodePre", "LBConstructionUnit", "LBZYName"});
  ini.WriteMembers(s, prjInfo, {"T0_BlockName"});
}

void WriteCmdDataIni(int32_t nCmd, const std::vector<OSSFileInfo>& files) {
  IniWriter ini(kTmpCmdDataIni);
  // This test must stay after the IniWriter is built, since its constructor removes the old file,
  // and before front(), which is undefined on an empty vector.
  if (files.empty())
    return;
  constexpr const char* s = "CmdData";
  // Callers must pass drawings that share one transfer type, directory, project, server and user,
  // because these values are written once, from this record.
  const OSSFileInfo& first = files.front();
  ini.Write(s, "CmdType", std::to_string(nCmd));
  ini.Write(s, "NetType", std::to_string(first.m_nTransferType));
  ini.Write(s, "CurDirId", std::to_string(first.m_nDirId));
  ini.Write(s, "CurPMId", std::to_string(first.m_nPrjId));
  ini.Write(s, "CurFTPId", std::to_string(first.m_nServerId));
  ini.Write(s, "FilePort", std::to_string(first.m_nServerPort));
  ini.Write(s, "EngineService", first.m_strEngineService);
  ini.Write(s, "FileServer", first.m_strServer);
  ini.Write(s, "Bucket", first.m_strBucket);
  ini.Write(s, "UserID", first.m_strUserId);
  ini.Write(s, "UserPass", ProtectStoredPassword(first.m_strPassword));
  ini.Write(s, "OwnerUserId", first.m_strOwnerUserId);
  ini.Write(s, "FileCount", std::to_string(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    // Suffixes start at 1 here, unlike the layer files: three drawings give FN1 to FN3 and no FN0.
    const std::string n = std::to_string(i + 1);
    ini.Write(s, "FN" + n, files[i].m_strFileName);
    ini.Write(s, "LF" + n, files[i].m_strLocalPath);
    ini.Write(s, "RF" + n, files[i].m_strRemotePath);
    ini.Write(s, "FD" + n, std::to_string(files[i].m_nFileId));
    ini.Write(s, "FV" + n, std::to_string(files[i].m_nFileVer));
  }
}

void WriteDwgGetMsgIni(const std::string& strPath, int32_t nFileId, int32_t nPrjId,
                       int32_t nDirId) {
  // The section has the same name as the one in WriteCmdDataIni but lies in another file, so
  // neither writer touches the other's keys. Ids are written as they come, negative ones included.
  IniWriter ini(kTmpDwgGetMsgDataIni);
  constexpr const char* s = "CmdData";
  ini.Write(s, "CurrDwgFile", strPath);
  ini.Write(s, "CurrFileId", std::to_string(nFileId));
  ini.Write(s, "CurrPrjId", std::to_string(nPrjId));
  ini.Write(s, "CurrDirId", std::to_string(nDirId));
}
