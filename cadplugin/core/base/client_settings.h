// What the client hands the plug-in in files of the application-data folder, as the module's
// state holds it: its user settings ("ClientUser.ini"), the current project
// ("CurPrjInfo.ini") and the page's plot and check parameters ("TmpCmdSet.ini"), read by
// palette/project_settings.h.
// Thread: the host's UI thread.
#pragma once

#include <string>

// The client's settings from "ClientUser.ini"; empty until read.
struct CClientSettings {
  std::string WorkPath;
  std::string LoginName;
  std::string DwgLib;
};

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
