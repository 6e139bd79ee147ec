// What the client tells the plug-in about the current project ("CurPrjInfo.ini") and the
// page's plot and check parameters ("TmpCmdSet.ini"), both in the application-data
// folder and read, never deleted, by the plug-in. Reading "TmpCmdSet.ini" also copies the
// plug-in's PDF printer configuration into the host's printer folder when the host's copy
// is missing or older.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

class CAcorelModule;

struct CProjectInfo {
  std::string T0_BlockName;
  std::string PMName, PMCode, ConstructionUnit, ZYName;
  std::string LBPMName, LBPMName2, LBPMCode, LBConstructionUnit, LBConstructionUnit2;
  int LBCrNameNum = 8;
  std::string LBZYName, LBDrawScale;
  std::string StandTKPath, StandTempPath;
};

struct CPlotCheckSettings {
  std::string PlotDlgTitle, T0_BlockName, T0_MarkDwgName, T0_MarkDwgName1, T0_MarkDwgName2;
  std::string T0_MarkDwgCode, BtnPrnText;
  int IsDrawCodeMust = 0, OnlyPrnNotCrDwg = 0, AfterPrnToSave = 0;
  std::string Bar2dContent;
  std::string ShowBtnPrint, ShowBtnSave, ShowBtnAuto, ShowBtnBlock, ShowBtnSplit, WorkMode;
  std::string CreatePlt, CreatePdf, CreateDwf, CreateDwg;
  bool bCreatePlt = false, bCreatePdf = false, bCreateDwf = false, bCreateDwg = false;
  std::string ShowSplitFile, CreatePageNum, CreatePageSize;
  int TKAuthorType = 0, HalfPDU = 0;
  std::string ShowBarcode, DefPdfDriver, ShowViewPltMenu, FileNameTemplet, BarCodeShowNum;
  std::string CheckResultFormat, TKREF_NAME;
  double TKREF_HEIGHT = 1.0;
  int DN_GET_TYPE = 0;
  std::string DN_LT, DN_RT, DN_LB, DN_RB;
};

// Fills the project information; false (nothing changed) when the file is missing.
bool LoadCurPrjInfo(CAcorelModule& module);
// Fills the plot-check settings and the project fields, and copies the printer
// configuration; false when the file is missing.
bool LoadCmdSetIni(CAcorelModule& module);

// base/user/relative with "/" and "\" in the relative part as separators. Empty when the
// user name or the relative part holds ".." or a drive ("X:"), which would lead out of
// the user's folder.
std::string JoinUserPath(std::string_view base, std::string_view user, std::string_view relative);
