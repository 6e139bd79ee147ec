// SetChoice: the choice of a plot-setting set for each output kind (PLT, PDF, DWF) that the
// default sets' dialog and the frame edit share. A kind whose output is not "1" has its
// controls hidden and the kinds below it moved up into the gap; a shown kind's list holds the
// set names with the caller's name chosen. A kind's "编辑设置" is enabled only while its list
// shows the name the caller gave, and edits the caller's own record of that set in the
// editor's select mode. The dialog owns the choice and hands it its notices.
// Thread: the host's UI thread.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cadplugin/core/base/client_settings.h"
#include "cadplugin/tools/plot_set.h"
#include "platform/ui/dialogs/dialog.h"

class CAcorelModule;
namespace platform::ui {
class ComboBox;
}

// "编辑设置" of PLT, PDF and DWF, in both dialogs.
inline constexpr int IDC_EDIT_PLT_SET = 40015;
inline constexpr int IDC_EDIT_PDF_SET = 40016;
inline constexpr int IDC_EDIT_DWF_SET = 40017;

// One kind's controls, and the dialog's members the caller fills and reads back.
struct SetChoiceRow {
  int listId = 0;
  int editId = 0;
  // Every control of the kind's rows, the one whose height measures them first.
  std::vector<int> controls;
  std::string* name = nullptr;  // the chosen name; a hidden kind keeps the caller's
  PlotSet** set = nullptr;      // the caller's record of the set; may point at null
  int* edited = nullptr;        // set to 1 once the editor handed the record back with OK
};

class SetChoice {
 public:
  // The rows in PLT, PDF, DWF order; they point into `dialog`, which outlives the choice.
  SetChoice(platform::ui::Dialog& dialog, CAcorelModule* module, std::array<SetChoiceRow, 3> rows);

  // At the dialog's start: the kinds that are off hidden, each moving the kinds below it up
  // by `rowsPerKind` times its first control's height and a gap; the others' lists filled.
  void Show(const CPlotCheckSettings& settings, const std::vector<std::string>& names,
            int rowsPerKind);
  // Each "编辑设置" enabled only when the caller gave a record to edit.
  void EnableEditsWithRecords();
  void HideEdits();
  // The chosen names into the members (saving) or the members' names chosen; a kind whose
  // list is empty (hidden) is left alone.
  void Exchange(bool saving);
  // A list's change or an edit button's click: true when it was one of the choice's.
  bool OnCommand(int id, int notice);

 private:
  platform::ui::Dialog& m_dialog;
  CAcorelModule* m_pModule;
  std::array<SetChoiceRow, 3> m_rows;
  // The names as the caller gave them, for the edit buttons' rule.
  std::array<std::string, 3> m_given;
};

// The list emptied and filled with `names` in their order, `selected` chosen (none when
// it is not among them).
void FillSetNameList(platform::ui::ComboBox* list, const std::vector<std::string>& names,
                     const std::string& selected);
// The chosen entry, "" when none.
std::string ChosenSetName(const platform::ui::ComboBox* list);
// Runs the editor in select mode on `set`: 1 when it handed the set back with OK. Defined
// beside the editor (dlg_plot_setting.cpp), which opens the default sets' dialog in turn:
// declared here, it keeps the editor's header and this one from including each other.
int EditSetInSelectMode(CAcorelModule* module, PlotSet* set, platform::ui::Hwnd parent);
