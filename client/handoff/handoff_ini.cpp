/*
 * Writes the INI files that hand project settings, check columns, layers and commands to the
 * AutoCAD plug-in. Each writing function makes one writer for one file name, fills it from JSON
 * values, file records or plain arguments, and ends with Save; no key reaches the disk before
 * that. The document starts empty, so keys of an earlier hand-off do not carry over. The functions
 * share nothing but the hand-off folder.
 */
#include "client/handoff/handoff_ini.h"

#include <initializer_list>

#include "client/transfer/oss_file_info.h"
#include "client/transfer/stored_password.h"
#include "common/handoff/file_names.h"
#include "common/json/json_text.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/folders.h"
#include "platform/fs/win_error.h"
#include "platform/profile/profile_document.h"

namespace {

// Compared exactly with the JSON text, so "1" or "true" would count as no.
constexpr const char* kYes = "是";
constexpr const char* kClosed = "关闭";

// The elements of a JSON array; none when the value is not an array.
std::vector<Json::Value> Elements(const Json::Value& array) {
  std::vector<Json::Value> elements;
  // The check is needed because jsoncpp would also iterate over the members of an object.
  if (array.isArray()) {
    for (const Json::Value& element : array)
      elements.push_back(element);
  }
  return elements;
}

// Empty items keep their place: "a", "" and "b" give "a||b", and no items give "".
std::string Join(const std::vector<std::string>& items) {
  std::string joined;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      joined += '|';
    joined += items[i];
  }
  return joined;
}

// One key of a list of records: the records' values of `member`, joined by "|"; a yes/no
// member is written "1" for kYes and "0" for anything else.
struct JoinedKey {
  // The name in the INI file; "ArName", for example, is filled from the records' "FileName".
  const char* key;
  const char* member;
  bool yes_no = false;
};

// One hand-off file being built: in memory, key by key as the profile functions would
// write them into a new file, then written whole by Save, so the plug-in never reads a
// file that holds only some of its keys.
class IniWriter {
 public:
  // The path is fixed here, and asking for the folder also ensures that it exists before Save
  // needs it.
  explicit IniWriter(const char* name) : file_(GetHandoffFolder() / name) {}

  // A key that the profile functions refuse (a name from the page with '=' or a line
  // break) is left out, as WritePrivateProfileString leaves it out.
  void Write(const char* section, const std::string& key, const std::string& value) {
    (void)document_.write_string(section, key, value);  // a refused key is left out
  }
  // Leaves the key absent instead of empty: the profile-reading functions return the caller's
  // default only for an absent key.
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
  void WriteMembersIfNotEmpty(const char* section, const Json::Value& record,
                              std::initializer_list<const char*> keys) {
    for (const char* key : keys)
      WriteIfNotEmpty(section, key, GetJsonString(record, key));
  }
  void WriteJoined(const char* section, const std::vector<Json::Value>& records,
                   std::initializer_list<JoinedKey> keys) {
    // Each key makes its own pass over the same records, so the n-th item of every list belongs to
    // the n-th record. Empty values are therefore pushed too; skipping one would shift the items
    // after it.
    for (const JoinedKey& joined : keys) {
      std::vector<std::string> values;
      for (const Json::Value& record : records) {
        std::string value = GetJsonString(record, joined.member);
        values.push_back(joined.yes_no ? (value == kYes ? "1" : "0") : value);
      }
      Write(section, joined.key, Join(values));
    }
  }

  platform::Result<void> Save() const { return platform::profile::write_profile(file_, document_); }
  // Deletes the file instead: there is nothing to hand over.
  platform::Result<void> Remove() const {
    platform::Result<void> deleted = platform::fs::delete_file(file_);
    // A file that is already gone counts as removed; any other error goes back to the caller.
    if (!deleted.ok() && !deleted.error().is(platform::fs::ERROR_FILE_NOT_FOUND))
      return deleted;
    return platform::Success{};
  }

 private:
  std::filesystem::path file_;
  platform::profile::ProfileDocument document_;
};

}  // namespace

std::filesystem::path GetHandoffFolder() {
  std::filesystem::path folder = platform::fs::atelion_folder();
  platform::fs::ensure_folder(folder);
  return folder;
}

platform::Result<void> WriteCurPrjInfoIni(const Json::Value& prjInfo) {
  IniWriter ini(kCurPrjInfoIni);
  constexpr const char* s = "PrjInfo";
  // These keys are written even when empty, while the group after them appears only where the
  // project has a value.
  ini.WriteMembers(s, prjInfo, {"PMName", "PMCode", "PMCodePre", "ConstructionUnit", "ZYName"});
  ini.WriteMembersIfNotEmpty(
      s, prjInfo,
      {"LBPMName", "LBPMName2", "LBPMCode", "LBPMCodePre", "LBConstructionUnit",
       "LBConstructionUnit2", "LBZYName", "LBDrawScale", "PrjNowPath"});
  // A fixed value, not taken from prjInfo.
  ini.Write(s, "LBCrNameNum", "8");
  ini.WriteMembers(s, prjInfo,
                   {"T0_BlockName", "LBExtTKLeft", "LBExtTKUp", "StandTKPath", "StandTempPath"});
  return ini.Save();
}

platform::Result<void> WriteDwgCheckSetIni(const Json::Value& standardCheck,
                                           const Json::Value& signPara) {
  IniWriter ini(kDwgCheckSetIni);
  // Filtering comes before joining, so a column that is not enabled leaves no gap: of A, B and C
  // with B not enabled, "ArName" becomes "A|C" and the other lists drop the same place.
  std::vector<Json::Value> enabled;
  for (const Json::Value& column : Elements(standardCheck)) {
    if (GetJsonString(column, "Enable") == kYes)
      enabled.push_back(column);
  }
  ini.WriteJoined("DwgCheck", enabled,
                  {{"ArName", "FileName"},
                   {"ArCode", "FileCode"},
                   {"ArWidth", "Width"},
                   {"ArMark", "DataSource"},
                   {"ArShow", "Display", true},
                   {"ArMust", "Mandatory", true},
                   {"ArFeild", "DateFileids"}});
  // Here no element is filtered out. A value that is not an array still writes all five keys, each
  // with an empty text.
  ini.WriteJoined("SignPara", Elements(signPara),
                  {{"SnCode", "LabelCode"},
                   {"SnLabel", "Label"},
                   {"SnType", "Type"},
                   {"SnRileId", "RileId"},
                   {"SnRoleName", "RoleName"}});
  return ini.Save();
}

platform::Result<void> WriteRefRelationIni(const Json::Value& refRelationInfo,
                                           int32_t specialtyId) {
  IniWriter ini(kTmpRefRelationIni);
  constexpr const char* s = "Layers";
  std::vector<Json::Value> layers = Elements(refRelationInfo);
  // Counted after Elements, so a value that is not an array gives "0" and no numbered keys.
  ini.Write(s, "Count", std::to_string(layers.size()));
  ini.Write(s, "SpealId", std::to_string(specialtyId));
  for (size_t i = 0; i < layers.size(); ++i) {
    // Layer numbers start at 0: three layers give SPID0 to SPID2 with a Count of 3.
    const std::string n = std::to_string(i);
    ini.Write(s, "SPID" + n, std::to_string(GetJsonInt(layers[i], "RefSpecialtyID")));
    ini.Write(s, "LYNM" + n, GetJsonString(layers[i], "LayerName"));
    ini.Write(s, "LYCR" + n, GetJsonString(layers[i], "Color"));
    // Only the exact text kClosed gives "0"; a missing or unknown value counts as open, the
    // opposite default to the kYes members.
    ini.Write(s, "LYSS" + n, GetJsonString(layers[i], "IsOpen") == kClosed ? "0" : "1");
  }
  return ini.Save();
}

platform::Result<void> WriteLayersInfoIni(const Json::Value& layersInfo) {
  IniWriter ini(kTmpLayersInfoIni);
  constexpr const char* s = "Layers";
  std::vector<Json::Value> layers = Elements(layersInfo);
  ini.Write(s, "Count", std::to_string(layers.size()));
  for (size_t i = 0; i < layers.size(); ++i) {
    // The same numbering from 0 as in WriteRefRelationIni, with one-letter keys: the second layer
    // is N1, C1 and S1.
    const std::string n = std::to_string(i);
    ini.Write(s, "N" + n, GetJsonString(layers[i], "N"));
    ini.Write(s, "C" + n, GetJsonString(layers[i], "C"));
    ini.Write(s, "S" + n, GetJsonString(layers[i], "S"));
  }
  return ini.Save();
}

platform::Result<void> WriteCmdSetIni(const Json::Value& printParameter,
                                      const Json::Value& prjInfo) {
  IniWriter ini(kTmpCmdSetIni);
  for (const Json::Value& parameter : Elements(printParameter)) {
    // The key name comes from the data itself, so a name that the profile functions refuse drops
    // just this parameter and the loop goes on.
    ini.Write("PlotCheck", GetJsonString(parameter, "ParaKey"),
              GetJsonString(parameter, "ParaValue"));
  }
  constexpr const char* s = "PrjInfo";
  ini.WriteMembers(s, prjInfo, {"PMName", "PMCode", "PMCodePre", "ConstructionUnit", "ZYName"});
  // A shorter list than in WriteCurPrjInfoIni: the second names, the drawing scale and the current
  // path are not written here.
  ini.WriteMembersIfNotEmpty(
      s, prjInfo, {"LBPMName", "LBPMCode", "LBPMCodePre", "LBConstructionUnit", "LBZYName"});
  ini.WriteMembers(s, prjInfo, {"T0_BlockName"});
  return ini.Save();
}

platform::Result<void> WriteCmdDataIni(int32_t nCmd, const std::vector<OSSFileInfo>& files) {
  IniWriter ini(kTmpCmdDataIni);
  // Must come before front(), which needs at least one file. Removing the file also keeps an
  // earlier command from staying behind.
  if (files.empty())
    return ini.Remove();
  constexpr const char* s = "CmdData";
  // Directory, project, server and account are written once, from the first file, so all files of
  // one call have to share them.
  const OSSFileInfo& first = files.front();
  ini.Write(s, "CmdType", std::to_string(nCmd));
  ini.Write(s, "NetType", std::to_string(first.m_nTransferType));
  ini.Write(s, "CurDirId", std::to_string(first.m_nDirId));
  ini.Write(s, "CurPMId", std::to_string(first.m_nPrjId));
  ini.Write(s, "CurFTPId", std::to_string(first.m_nServerId));
  ini.Write(s, "FilePort", std::to_string(first.m_nServerPort));
  ini.Write(s, "EngineService", first.m_strEngineService);
  // Server, user and password go in the page's form, the password protected for the
  // current user; the client reads them back with the plug-in's results.
  ini.Write(s, "FileServer", first.m_strServer.sent().encoded());
  ini.Write(s, "Bucket", first.m_strBucket);
  ini.Write(s, "UserID", first.m_strUserId.sent().encoded());
  // Encoded first and protected second, so a reader has to undo the protection before the
  // encoding.
  ini.Write(s, "UserPass", ProtectStoredPassword(first.m_strPassword.sent().encoded()));
  ini.Write(s, "OwnerUserId", first.m_strOwnerUserId);
  ini.Write(s, "FileCount", std::to_string(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    // File numbers start at 1, unlike the layer numbers: two files give FN1 and FN2 with a
    // FileCount of 2.
    const std::string n = std::to_string(i + 1);
    ini.Write(s, "FN" + n, files[i].m_strFileName);
    ini.Write(s, "LF" + n, files[i].m_strLocalPath);
    ini.Write(s, "RF" + n, files[i].m_strRemotePath);
    ini.Write(s, "FD" + n, std::to_string(files[i].m_nFileId));
    ini.Write(s, "FV" + n, std::to_string(files[i].m_nFileVer));
  }
  return ini.Save();
}

platform::Result<void> WriteDwgBindIni(const std::string& strDwgFile,
                                       const std::vector<std::string>& downloaded) {
  IniWriter ini(kTmpDwgBindDataIni);
  constexpr const char* s = "CmdData";
  ini.Write(s, "DwgFile", strDwgFile);
  // With nothing downloaded the file is still written, with a FileCount of 0 and no LF keys;
  // WriteCmdDataIni removes its file in that case.
  ini.Write(s, "FileCount", std::to_string(downloaded.size()));
  for (size_t i = 0; i < downloaded.size(); ++i)
    ini.Write(s, "LF" + std::to_string(i + 1), downloaded[i]);
  return ini.Save();
}

platform::Result<void> WriteDwgGetMsgIni(const std::string& strPath, int32_t nFileId,
                                         int32_t nPrjId, int32_t nDirId) {
  IniWriter ini(kTmpDwgGetMsgDataIni);
  constexpr const char* s = "CmdData";
  // Describes a single drawing, so the keys carry no number and there is no FileCount.
  ini.Write(s, "CurrDwgFile", strPath);
  ini.Write(s, "CurrFileId", std::to_string(nFileId));
  ini.Write(s, "CurrPrjId", std::to_string(nPrjId));
  ini.Write(s, "CurrDirId", std::to_string(nDirId));
  return ini.Save();
}
