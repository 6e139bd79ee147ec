// FileV8Handler: SetCurPrjInfo, the project's labels, print settings and standard folders
// gathered into "CurPrjInfo.ini" for the CAD plug-in.
#include <string>

#include "client/app/atelion_app.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/handoff/handoff_ini.h"
#include "common/json/json_text.h"

namespace fileext {
namespace {

struct LabelMember {
  const char* code;    // FileCode of a StandSet element, ParaKey of a PrnSet element
  const char* member;  // what it sets in the project record
};

constexpr LabelMember kStandSetLabels[] = {
    {"PRJNAME", "LBPMName"},
    {"PRJNAME2", "LBPMName2"},
    {"PRJCODE", "LBPMCode"},
    {"CONSUNIT", "LBConstructionUnit"},
    {"CONSUNIT2", "LBConstructionUnit2"},
    {"TUBIE", "LBZYName"},
    {"DRAWSCALE", "LBDrawScale"},
};
constexpr LabelMember kPrnSetKeys[] = {
    {"T0_BlockName", "T0_BlockName"},
    {"LBExtTKLeft", "LBExtTKLeft"},
    {"LBExtTKUp", "LBExtTKUp"},
};
constexpr size_t kWithTemplateFolder = 6;

// Each element whose `codeKey` names a member sets it to its `valueKey`, in order, so
// the last of a code wins; codes are compared exactly.
template <size_t N>
void SetMembers(Json::Value& record, const std::string& arrayText, const char* codeKey,
                const char* valueKey, const LabelMember (&members)[N]) {
  for (const Json::Value& element : ParseArgumentArray(arrayText)) {
    const std::string code = GetJsonString(element, codeKey);
    for (const LabelMember& m : members)
      if (code == m.code)
        record[m.member] = GetJsonString(element, valueKey);
  }
}

}  // namespace

bool FileV8Handler::HandleSetCurPrjInfo(const Args& passed) {
  const std::string prjText = ReplaceJsonNulls(passed[0].as_string());
  if (IsMissingServerText(prjText))
    return false;
  Json::Value record = ParseArgumentObject(prjText);
  if (!record.isObject())
    record = Json::Value(Json::objectValue);
  const Json::Value* ftpInfo = FindJsonMember(record, "FTPInfo");
  record["PrjNowPath"] = m_app.GetLocalFolderPath(
      GetJsonString(ftpInfo ? *ftpInfo : Json::Value(), "FileBucketCHName"),
      GetJsonString(record, "PMName"));
  SetMembers(record, passed[1].as_string(), "FileCode", "DataSource", kStandSetLabels);
  SetMembers(record, passed[2].as_string(), "ParaKey", "ParaValue", kPrnSetKeys);

  const std::string docText = ReplaceJsonNulls(passed[3].as_string());
  if (IsMissingServerText(docText))
    return false;
  const std::string bucket = GetJsonString(ParseArgumentObject(docText), "FileBucketCHName");
  const Json::Value tkDirInfo = ParseArgumentObject(passed[4].as_string());
  record["StandTKPath"] = bucket + GetJsonString(tkDirInfo, "DisplayPath");
  const std::string tempFolder =
      passed.size() >= kWithTemplateFolder
          ? GetJsonString(ParseArgumentObject(passed[5].as_string()), "DisplayPath")
          : std::string(kDefaultStandTempPath);
  record["StandTempPath"] = bucket + tempFolder;
  // The plug-in would go on with the last project's file: the user is told.
  ShowWriteFailure(m_app, WriteCurPrjInfoIni(record));
  return true;
}

}  // namespace fileext
