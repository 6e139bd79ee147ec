/*
 * Shows the frames' attributes in a grid and writes the edited cells back. Initialisation creates
 * the grid, builds the columns from the configuration and then adds one row per frame. TagColumns
 * links a tag to its column in both directions: reading uses it to fill cells, saving to find the
 * text for an attribute. Edits stay in the grid until OK is confirmed, and row r has to remain
 * frame r until then.
 */
#include "cadplugin/tools/dwg_edit/dlg_dwg_editor.h"

#include "cadplugin/core/dialogs/message_boxes.h"
#include "platform/ui/dialogs/resources.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

ui::DialogTemplate editor_template() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE;
  ui::DialogTemplate dialog;
  dialog.caption = "图幅属性管理";
  dialog.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME;
  dialog.rect = ui::DluRect{0, 0, 611, 315};
  // Controls styled with WS_CHILD alone start hidden: the placeholder, which only lends its
  // rectangle to the grid, and the extract and locate buttons.
  dialog.controls = {
      {"Static", "", IDC_DWG_EDITOR_PLACEHOLDER, win::WS_CHILD, ui::DluRect{0, 0, 611, 288}},
      {"Button", "当前列内容复制到所有行", IDC_DWG_EDITOR_COPY_DOWN, child | ui::WS_TABSTOP,
       ui::DluRect{7, 294, 110, 14}},
      {"Button", "提取图幅信息(&G)", IDC_DWG_EDITOR_EXTRACT, win::WS_CHILD,
       ui::DluRect{124, 294, 80, 14}},
      {"Button", "定位图幅", IDC_DWG_EDITOR_LOCATE, win::WS_CHILD, ui::DluRect{210, 294, 60, 14}},
      {"Button", "保存并关闭", ui::IDOK, child | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON,
       ui::DluRect{476, 294, 62, 14}},
      {"Button", "关闭", ui::IDCANCEL, child | ui::WS_TABSTOP, ui::DluRect{544, 294, 60, 14}},
  };
  return dialog;
}

}  // namespace

void RegisterDwgEditorTemplate() {
  if (!ui::find_dialog(IDD_DWG_EDITOR))
    ui::register_dialog(IDD_DWG_EDITOR, editor_template());
}

// The comma expression registers the template before the base constructor receives its id.
CDlgDwgEditor::CDlgDwgEditor(std::filesystem::path config_file, DwgEditFrames& frames,
                             ui::Hwnd parent)
    : Dialog((RegisterDwgEditorTemplate(), IDD_DWG_EDITOR), parent),
      config_file_(std::move(config_file)),
      frames_(frames) {}

bool CDlgDwgEditor::on_init_dialog() {
  Dialog::on_init_dialog();
  ui::Control* placeholder = item(IDC_DWG_EDITOR_PLACEHOLDER);
  ui::Rect at = placeholder ? placeholder->rect() : client_rect();
  // Without a grid there is nothing to fill, so columns and frames are not read, yet the dialog
  // still opens.
  if (!grid_.Create(win::WS_CHILD | win::WS_VISIBLE, at, hwnd(), IDC_DWG_EDITOR_GRID).ok())
    return true;
  grid_.set_font(font());
  BuildColumns();
  return true;
}

void CDlgDwgEditor::BuildColumns() {
  TagColumns.clear();
  DwgEditConfig config = ReadDwgEditConfig(config_file_);
  // Returning here leaves no columns and no rows, so OK later stops at its empty-grid message.
  if (!config.error.empty()) {
    ShowInfoMsg(config.error);
    return;
  }
  // With ArMark "TH,TM" the map becomes TH to 0 and TM to 1. Hidden columns are inserted too,
  // which keeps grid column numbers equal to configuration positions.
  for (std::size_t i = 0; i < config.columns.size(); ++i) {
    const DwgEditColumn& column = config.columns[i];
    // A later column of the same tag takes the tag over.
    TagColumns[column.tag] = static_cast<int>(i);
    grid_.insert_column(static_cast<int>(i), column.title, column.width_px);
    grid_.set_header_align(static_cast<int>(i), ui::GridAlign::kCenter);  // cells stay left
    grid_.set_column_hidden(static_cast<int>(i), !column.shown);
  }
  if (!config.columns.empty())
    ReadFrames();
}

void CDlgDwgEditor::ReadFrames() {
  auto frames = frames_.ReadFrames();
  for (const auto& attributes : frames) {
    // A frame without any mapped tag still gets its row, since skipping it would shift the row
    // numbers that WriteBack relies on. Rows are appended, so a second call would list the frames
    // twice.
    auto row = grid_.create_row(grid_.column_count());
    for (const auto& [tag, text] : attributes)
      if (auto column = TagColumns.find(tag); column != TagColumns.end())
        row->item(column->second)->set_text(text);
    grid_.add_row(std::move(row));
  }
}

void CDlgDwgEditor::CopyDown() {
  ui::GridRow* current = grid_.selected_row();
  if (!current)
    return;
  // Changes grid cells only; the drawing gets the copied text when WriteBack runs.
  int column = grid_.selected_column();
  ui::GridItem* source = current->item(column);
  std::string text = source ? source->text() : std::string();
  for (int r = 0; r < grid_.row_count(); ++r)
    if (ui::GridRow* row = grid_.row(r); row != current && row->item(column))
      row->item(column)->set_text(text);
}

void CDlgDwgEditor::on_ok() {
  // Both early returns keep the dialog open with its edits; only a confirmed save reaches
  // end_dialog with IDOK, after the writing is done.
  if (grid_.row_count() == 0) {
    ShowInfoMsg("无图幅信息，无法保存！");
    return;
  }
  if (ShowMsgBox("确定要将所有更改内容更新到图纸中吗？", ui::MB_YESNO | ui::MB_ICONQUESTION) !=
      ui::IDYES)
    return;
  WriteBack();
  end_dialog(ui::IDOK);
}

void CDlgDwgEditor::WriteBack() {
  // The callback is asked once per attribute that could be opened. An unmapped tag or a missing
  // row or cell answers nullopt, which leaves the text alone, whereas an empty cell answers an
  // empty string and clears it.
  frames_.WriteFrames([this](int frame, const std::string& tag) -> std::optional<std::string> {
    auto column = TagColumns.find(tag);
    ui::GridRow* row = grid_.row(frame);
    if (column == TagColumns.end() || !row || !row->item(column->second))
      return std::nullopt;
    return row->item(column->second)->text();
  });
}

bool CDlgDwgEditor::on_command(int id, int notice) {
  if (id == IDC_DWG_EDITOR_COPY_DOWN && notice == ui::BN_CLICKED) {
    CopyDown();
    return true;
  }
  return false;
}

void CDlgDwgEditor::on_timer(ui::Uint id) {
  (void)win::kill_timer(hwnd(), id);  // a timer already gone needs no killing
}
