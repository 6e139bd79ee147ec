// The hand-off INI files that the client writes for the CAD plug-in, in the "Atelion"
// folder of the user's application data. Each writer builds its file in memory, key by
// key as the profile functions would write them into a new file (code page 936, the
// sections and keys in the order the plug-in expects), and then replaces the old file
// with it in one write, so the plug-in finds the old file or the new one. JSON values
// are read with GetJsonString / GetJsonInt: a missing member gives an empty value, a
// member that is not an array gives no elements. A key that the profile functions refuse
// (a name from the page that holds '=' or a line break) is left out; a file that cannot
// be written fails the writer with the profile functions' error, and the old file stays.
// Thread: the caller's (the browser's renderer thread or the main thread).
#pragma once

#include <json/json.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

class OSSFileInfo;

// The folder of the hand-off files, created when missing.
std::filesystem::path GetHandoffFolder();

// "CurPrjInfo.ini" [PrjInfo] from the project record of FileClient.SetCurPrjInfo.
platform::Result<void> WriteCurPrjInfoIni(const Json::Value& prjInfo);

// "DwgCheckSet.ini": [DwgCheck] from the enabled check columns, [SignPara] from every
// signature parameter.
platform::Result<void> WriteDwgCheckSetIni(const Json::Value& standardCheck,
                                           const Json::Value& signPara);

// "TmpRefRelation.ini" [Layers] from the reference's layer settings.
platform::Result<void> WriteRefRelationIni(const Json::Value& refRelationInfo, int32_t specialtyId);

// "TmpLayersInfo.ini" [Layers] from the layer list of the drawing check.
platform::Result<void> WriteLayersInfoIni(const Json::Value& layersInfo);

// "TmpCmdSet.ini": [PlotCheck] from PrintParameter, then [PrjInfo].
platform::Result<void> WriteCmdSetIni(const Json::Value& printParameter,
                                      const Json::Value& prjInfo);

// "TmpCmdData.ini" [CmdData]: the tool code and the drawings concerned; the transfer
// values come from the first record, the password protected for the current user.
// With no records the old file is deleted and nothing is written, so that the plug-in
// never works on the drawings of an earlier run.
platform::Result<void> WriteCmdDataIni(int32_t nCmd, const std::vector<OSSFileInfo>& files);

// "TmpDwgBindData.ini" [CmdData] before the bind record (47): the drawing (DwgFile) and the
// files this download wrote for it (FileCount, LF1..), which alone the plug-in may delete
// once the drawing is bound; a copy that was there before may hold the user's edits.
platform::Result<void> WriteDwgBindIni(const std::string& strDwgFile,
                                       const std::vector<std::string>& downloaded);

// "TmpDwgGetMsgData.ini" [CmdData]: the drawing AutoCAD is started with and its ids.
platform::Result<void> WriteDwgGetMsgIni(const std::string& strPath, int32_t nFileId,
                                         int32_t nPrjId, int32_t nDirId);
