// The compare plug-in's dialogs (resources 200 to 203 of the module): the two drawings to
// compare, the compare settings with their colour swatches, the synchronised documents,
// and the About box. RegisterDiffResources puts their templates and the module's icon into
// the UI kit under these ids at load (the host's other plug-ins keep theirs apart).
// Thread: the host's UI thread; every dialog is modal with no parent.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_COMPARE_DIALOG = 200;
inline constexpr int IDD_SETTINGS_DIALOG = 201;
inline constexpr int IDD_SYNC_DIALOG = 202;
inline constexpr int IDD_ABOUT_DIALOG = 203;
inline constexpr int IDI_DIFF_ICON = 204;

void RegisterDiffResources();

// Dialog 200 "开始图形比较": the paths of drawing 1 and 2 (edits 200 and 201, browse
// buttons 202 and 203). OK holds them to existing ".dwg" entries (a folder passes).
class CCompareDlg : public platform::ui::Dialog {
 public:
  CCompareDlg();
  std::string m_strFile1;
  std::string m_strFile2;

 protected:
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void Browse(std::string& path);
};

// A flat swatch that shows one colour (a Windows RGB value, red in the low byte).
class CColorButton : public platform::ui::Button {
 public:
  void SetColor(platform::ui::Colour color);
  platform::ui::Colour color() const { return m_color; }
  bool on_erase_background(platform::ui::Canvas& canvas) override;
  void on_paint(platform::ui::Canvas& canvas) override;

 private:
  platform::ui::Colour m_color = 0xFFFFFF;
};

// Dialog 201 "比图设置": what the compare looks at, its precision and the result colours.
class CBTCSSZDlg : public platform::ui::Dialog {
 public:
  CBTCSSZDlg();
  int m_bSameSource = 1;
  int m_bLayer = 1;
  int m_bColor = 1;
  int m_bLinetype = 1;
  int m_bLineweight = 1;
  int m_bTextStyle = 1;
  double m_dPrecision = 0.001;
  platform::ui::Colour m_clrUnique = 0;
  platform::ui::Colour m_clrChanged = 0;
  platform::ui::Colour m_clrSame = 0;
  // The swatch of control 209, 210 or 211 while the dialog is up; null otherwise.
  CColorButton* Swatch(int id) const;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  std::vector<std::unique_ptr<CColorButton>> m_swatches;
};

// Dialog 202 "同步浏览设置": the open documents with a check box each (list 215) and
// whether the views follow each other (check 216).
class CTBSZDlg : public platform::ui::Dialog {
 public:
  explicit CTBSZDlg(std::vector<std::string> allDocs);
  std::vector<std::string> m_allDocs;
  std::vector<std::string> m_syncDocs;  // in: shown checked (same letter case); out: checked
  int m_bSync = 1;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
};

// Dialog 203 "关于软件".
class CDlgAbout : public platform::ui::Dialog {
 public:
  CDlgAbout();

 protected:
  // The module's icon in both picture boxes.
  bool on_init_dialog() override;
};
