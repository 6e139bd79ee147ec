// The hand-off INI files that the client writes for the CAD plug-in, in the "Atelion"
// folder of the user's application data. Each writer deletes the old file first, then
// writes key by key through the profile functions, so every file is new, in code page
// 936, with its sections and keys in the order the plug-in expects. JSON values are
// read with GetJsonString / GetJsonInt: a missing member gives an empty value, a
// member that is not an array gives no elements.
// None reports a failure: a key that cannot be written is lost.
// Thread: the caller's (the browser's renderer thread or the main thread).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class OSSFileInfo;

// The folder of the hand-off files, created when missing.
std::filesystem::path GetHandoffFolder();

// "CurPrjInfo.ini" [PrjInfo] from the project record of FileClient.SetCurPrjInfo.
void WriteCurPrjInfoIni(const Json::Value& prjInfo);

// "DwgCheckSet.ini": [DwgCheck] from the enabled check columns, [SignPara] from every
// signature parameter.
void WriteDwgCheckSetIni(const Json::Value& standardCheck, const Json::Value& signPara);

// "TmpRefRelation.ini" [Layers] from the reference's layer settings.
void WriteRefRelationIni(const Json::Value& refRelationInfo, int32_t specialtyId);

// "TmpLayersInfo.ini" [Layers] from the layer list of the drawing check.
void WriteLayersInfoIni(const Json::Value& layersInfo);

// "TmpCmdSet.ini": [PlotCheck] from PrintParameter, then [PrjInfo].
void WriteCmdSetIni(const Json::Value& printParameter, const Json::Value& prjInfo);

// "TmpCmdData.ini" [CmdData]: the tool code and the drawings concerned; the transfer
// values come from the first record, the password protected for the current user.
// With no records the old file is deleted and nothing is written, so that the plug-in
// never works on the drawings of an earlier run.
void WriteCmdDataIni(int32_t nCmd, const std::vector<OSSFileInfo>& files);

// "TmpDwgGetMsgData.ini" [CmdData]: the drawing AutoCAD is started with and its ids.
void WriteDwgGetMsgIni(const std::string& strPath, int32_t nFileId, int32_t nPrjId, int32_t nDirId);
