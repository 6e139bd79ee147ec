// DlgMapEdit (template 39113 "图幅修改"): one frame of the manager, its name and code, the
// plot-setting set and the output file of each kind; a kind's rows are shown only while
// its output is "1", later rows moving up into the gap. The caller fills the members,
// runs do_modal and reads them back after IDOK.
// Thread: the host's UI thread.
#pragma once

#include <string>
#include <vector>

#include "cadplugin/tools/batch_plot/plot_sets/set_choice.h"
#include "cadplugin/tools/plot_set.h"
#include "platform/ui/dialogs/dialog.h"

class CAcorelModule;

inline constexpr int IDD_MAP_EDIT = 39113;
inline constexpr int IDC_ME_NAME = 39248;
inline constexpr int IDC_ME_CODE = 39249;
inline constexpr int IDC_ME_PLT_LABEL = 39250;
inline constexpr int IDC_ME_PDF_LABEL = 39251;
inline constexpr int IDC_ME_DWF_LABEL = 39252;
inline constexpr int IDC_ME_PLT_LIST = 39253;
inline constexpr int IDC_ME_PDF_LIST = 39254;
inline constexpr int IDC_ME_DWF_LIST = 39255;
inline constexpr int IDC_ME_PLT_FILE_LABEL = 36271;
inline constexpr int IDC_ME_PDF_FILE_LABEL = 37270;
inline constexpr int IDC_ME_DWF_FILE_LABEL = 36269;
inline constexpr int IDC_ME_PLT_FILE = 39239;
inline constexpr int IDC_ME_PDF_FILE = 39787;
inline constexpr int IDC_ME_DWF_FILE = 39261;
inline constexpr int IDC_ME_PLT_BROWSE = 39262;
inline constexpr int IDC_ME_PDF_BROWSE = 39263;
inline constexpr int IDC_ME_DWF_BROWSE = 39264;
inline constexpr int IDC_ME_PICK_NAME = 39996;
inline constexpr int IDC_ME_PICK_CODE = 39998;
inline constexpr int IDC_ME_LOCATE = 39997;

class DlgMapEdit : public platform::ui::Dialog {
 public:
  // `module`: the plug-in whose output switches and code rule apply; null takes the loaded one.
  explicit DlgMapEdit(CAcorelModule* module = nullptr,
                      platform::ui::Hwnd parent = platform::ui::kNoWindow);

  std::string DrawName;
  std::string DrawCode;
  std::vector<std::string> SetNames;
  std::string PltSetName, PdfSetName, DwfSetName;
  PlotSet* PltSet = nullptr;  // the caller's records, edited in place; may be null
  PlotSet* PdfSet = nullptr;
  PlotSet* DwfSet = nullptr;
  int PltSetEdited = 0, PdfSetEdited = 0, DwfSetEdited = 0;
  std::string PltFile, PdfFile, DwfFile;
  std::string ExtentsText;  // kept, neither shown nor changed

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void ChooseFile(std::string* file, const char* filter);
  CAcorelModule* Module() const;
  CAcorelModule* m_pModule;
  SetChoice m_choice;
};
