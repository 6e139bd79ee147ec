/*
 * Lets the user choose which open drawings are synchronised, and whether synchronising is on. The
 * names given to the constructor become rows, and those also in m_syncDocs start checked. OK
 * rebuilds m_syncDocs from the checked rows, in list order.
 */
#include "compare/plugin/diff_dialogs.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/data_exchange.h"

namespace ui = platform::ui;

namespace {

constexpr int kListDocs = 215;
constexpr int kCheckSync = 216;
constexpr int kColumnWidthPx = 335;
// Check boxes, full-row selection, double buffering.
constexpr ui::Uint kListExStyles = 0x8024;

}  // namespace

CTBSZDlg::CTBSZDlg(std::vector<std::string> allDocs)
    : ui::Dialog((RegisterDiffResources(), IDD_SYNC_DIALOG)), m_allDocs(std::move(allDocs)) {}

bool CTBSZDlg::on_init_dialog() {
  ui::Dialog::on_init_dialog();
  auto* list = item_as<ui::ListView>(kListDocs);
  // Without the list the dialog still opens, and on_ok then leaves m_syncDocs untouched.
  if (list == nullptr)
    return true;
  list->insert_column(0, "同步文档", kColumnWidthPx);
  list->set_extended_style(kListExStyles);
  for (const std::string& name : m_allDocs) {
    const int row = list->insert_item(list->item_count(), name);
    bool synced = false;
    for (const std::string& wanted : m_syncDocs)
      synced = synced || wanted == name;  // the same letter case only
    list->set_check(row, synced);
  }
  return true;
}

void CTBSZDlg::do_data_exchange(ui::DataExchange& dx) {
  ui::ddx_check(dx, kCheckSync, m_bSync);
}

void CTBSZDlg::on_ok() {
  if (auto* list = item_as<ui::ListView>(kListDocs)) {
    m_syncDocs.clear();
    for (int row = 0; row < list->item_count(); ++row) {
      if (list->check(row))
        m_syncDocs.push_back(list->item_text(row, 0));
    }
  }
  // The base handler comes last, so the rows are read before it can close the dialog.
  ui::Dialog::on_ok();
}
