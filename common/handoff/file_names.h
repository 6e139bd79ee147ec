// Names of the hand-off INI files in the "Atelion" folder of the user's application
// data. The client writes the first group, the plug-in the second; the plug-in answers
// into the last two of the first group.
#pragma once

inline constexpr const char* kCurPrjInfoIni = "CurPrjInfo.ini";
inline constexpr const char* kDwgCheckSetIni = "DwgCheckSet.ini";
inline constexpr const char* kTmpRefRelationIni = "TmpRefRelation.ini";
inline constexpr const char* kTmpLayersInfoIni = "TmpLayersInfo.ini";
inline constexpr const char* kTmpCmdSetIni = "TmpCmdSet.ini";
inline constexpr const char* kTmpCmdDataIni = "TmpCmdData.ini";
inline constexpr const char* kTmpDwgGetMsgDataIni = "TmpDwgGetMsgData.ini";
inline constexpr const char* kTmpDwgBindDataIni = "TmpDwgBindData.ini";

inline constexpr const char* kTmpDwgXrefDataIni = "TmpDwgXrefData.ini";
inline constexpr const char* kTmpDwgBackDataIni = "TmpDwgBackData.ini";
inline constexpr const char* kTmpResultDataIni = "TmpResultData.ini";
