/*
 * Offers one set list and one edit button per output kind inside a dialog it does not own. Show
 * has to run first, because it records the caller's names that OnCommand later compares the lists
 * with. Exchange then carries the choices between the lists and the caller's strings. The rows
 * point at the dialog's own members, so results land there directly.
 */
#include "cadplugin/tools/batch_plot/plot_sets/set_choice.h"

#include "platform/ui/dialogs/controls_list.h"

namespace ui = platform::ui;

namespace {

// The room left between one kind's rows and the next one's.
constexpr int kKindGap = 8;

void MoveControlUp(ui::Dialog& dialog, int id, int pixels) {
  if (ui::Control* control = dialog.item(id)) {
    ui::Rect r = control->rect();
    r.top -= pixels;
    r.bottom -= pixels;
    control->move(r);
  }
}

void HideControl(ui::Dialog& dialog, int id) {
  if (ui::Control* control = dialog.item(id))
    control->show(false);
}

}  // namespace

void FillSetNameList(ui::ComboBox* list, const std::vector<std::string>& names,
                     const std::string& selected) {
  if (list == nullptr)
    return;
  list->reset_content();
  int chosen = ui::CB_ERR;
  for (const std::string& name : names) {
    // The position add_string reports is kept, as set_cur_sel needs the entry's place in the list
    // and not the loop's count. Of duplicate names the first one added is chosen.
    const int at = list->add_string(name);
    if (chosen == ui::CB_ERR && name == selected)
      chosen = at;
  }
  list->set_cur_sel(chosen);
}

std::string ChosenSetName(const ui::ComboBox* list) {
  if (list == nullptr || list->cur_sel() < 0)
    return {};
  return list->item_text(list->cur_sel());
}

SetChoice::SetChoice(ui::Dialog& dialog, CAcorelModule* module, std::array<SetChoiceRow, 3> rows)
    : m_dialog(dialog), m_pModule(module), m_rows(std::move(rows)) {}

void SetChoice::Show(const CPlotCheckSettings& settings, const std::vector<std::string>& names,
                     int rowsPerKind) {
  const bool on[] = {settings.CreatePlt == "1", settings.CreatePdf == "1",
                     settings.CreateDwf == "1"};
  for (size_t kind = 0; kind < m_rows.size(); ++kind) {
    const SetChoiceRow& row = m_rows[kind];
    // Copied before Exchange can overwrite the member, and for hidden kinds as well.
    m_given[kind] = *row.name;
    if (on[kind]) {
      FillSetNameList(m_dialog.item_as<ui::ComboBox>(row.listId), names, *row.name);
      continue;
    }
    for (int id : row.controls)
      HideControl(m_dialog, id);
    const ui::Control* measure = row.controls.empty() ? nullptr : m_dialog.item(row.controls[0]);
    // With two rows per kind and a control 20 high the shift is 2 * 20 + 8 = 48. Shifts add up:
    // with PLT and PDF both off, DWF moves up twice.
    const int shift = rowsPerKind * (measure ? measure->rect().height() : 0) + kKindGap;
    for (size_t below = kind + 1; below < m_rows.size(); ++below)
      for (int id : m_rows[below].controls)
        MoveControlUp(m_dialog, id, shift);
  }
}

void SetChoice::EnableEditsWithRecords() {
  for (const SetChoiceRow& row : m_rows)
    if (ui::Control* button = m_dialog.item(row.editId))
      button->enable(*row.set != nullptr);
}

void SetChoice::HideEdits() {
  for (const SetChoiceRow& row : m_rows)
    HideControl(m_dialog, row.editId);
}

void SetChoice::Exchange(bool saving) {
  for (const SetChoiceRow& row : m_rows) {
    auto* list = m_dialog.item_as<ui::ComboBox>(row.listId);
    // Show leaves a hidden kind's list unfilled, so saving from it would replace the caller's name
    // with an empty one.
    if (list == nullptr || list->count() == 0)
      continue;
    if (saving)
      *row.name = ChosenSetName(list);
    else
      list->set_cur_sel(list->find_exact(*row.name));
  }
}

bool SetChoice::OnCommand(int id, int notice) {
  for (size_t kind = 0; kind < m_rows.size(); ++kind) {
    const SetChoiceRow& row = m_rows[kind];
    if (notice == ui::CBN_SELCHANGE && id == row.listId) {
      // Compared with the kept copy, since *row.name may already hold a newer choice. Picking the
      // given name again enables the button again.
      if (ui::Control* button = m_dialog.item(row.editId))
        button->enable(ChosenSetName(m_dialog.item_as<ui::ComboBox>(row.listId)) == m_given[kind]);
      return true;
    }
    if (notice == ui::BN_CLICKED && id == row.editId) {
      // A cancelled edit still counts as handled; it just leaves the flag as it was.
      if (EditSetInSelectMode(m_pModule, *row.set, m_dialog.hwnd()))
        *row.edited = 1;
      return true;
    }
  }
  return false;
}
