#include "cadplugin/tools/batch_plot/dlg_vantor_mult_plot.h"

#include <system_error>

#include "cadplugin/core/cad_application.h"
#include "cadplugin/core/message_boxes.h"
#include "cadplugin/core/plugin_folders.h"
#include "cadplugin/core/row_images.h"
#include "cadplugin/core/text_helpers.h"
#include "cadplugin/tools/batch_plot/batch_input.h"
#include "cadplugin/tools/batch_plot/manager_buttons.h"
#include "cadplugin/tools/batch_plot/plot_nodes.h"
#include "platform/fs/folders.h"
#include "platform/shell/shell.h"
#include "platform/text/format.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/win/clipboard_viewers.h"

namespace ui = platform::ui;
namespace win = platform::win;
namespace fs = std::filesystem;

namespace {

constexpr ui::Colour kDrawingNameColour = ui::rgb(0, 0, 255);
constexpr const char* kDrawingRow = "0";
constexpr const char* kFrameRow = "1";

ui::DialogTemplate ManagerTemplate() {
  const ui::Uint child = win::WS_CHILD | win::WS_VISIBLE | ui::WS_TABSTOP;
  const ui::Uint check = child | ui::BS_AUTOCHECKBOX;
  ui::DialogTemplate d;
  d.caption = "多文件批量转换/打印管理器";
  d.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU;
  d.font_face = "MS Shell Dlg";
  d.font_points = 9;
  d.rect = ui::DluRect{0, 0, 580, 357};
  d.controls = {
      {"Button", "自动识别图纸", IDC_AUTO_FIND, child, ui::DluRect{187, 6, 70, 24}},
      {"Button", "拉框添加图纸", IDC_WINDOW_ADD, child, ui::DluRect{261, 6, 70, 24}},
      {"Button", "效果预览", IDC_PREVIEW, child, ui::DluRect{335, 6, 57, 24}},
      {"Button", "图纸打印", IDC_PLOT, child, ui::DluRect{396, 6, 57, 24}},
      {"Button", "保存上传", ui::IDOK, child | ui::BS_DEFPUSHBUTTON, ui::DluRect{457, 6, 57, 24}},
      {"Button", "退出", ui::IDCANCEL, child, ui::DluRect{518, 6, 57, 24}},
      {"Button", "删除图幅", IDC_DELETE_FRAMES, child, ui::DluRect{6, 105, 35, 38}},
      {"Button", "批量设置", IDC_BATCH_SET, child, ui::DluRect{6, 23, 35, 38}},
      {"Button", "全选", IDC_SELECT_ALL, win::WS_CHILD, ui::DluRect{6, 230, 35, 15}},
      {"Button", "全不选", IDC_SELECT_NONE, win::WS_CHILD, ui::DluRect{6, 224, 35, 30}},
      {"Button", "驱动模板", IDC_DRIVER, child, ui::DluRect{6, 187, 35, 38}},
      {"Button", "生成选项", IDC_OPTIONS, child, ui::DluRect{6, 146, 35, 38}},
      {"Button", "拆分识别", IDC_SPLIT_FIND, win::WS_CHILD, ui::DluRect{6, 230, 38, 24}},
      {"Static", "", IDC_GRID_PLACE, win::WS_CHILD, ui::DluRect{47, 35, 528, 309}},
      {"Button", "定位图幅", IDC_LOCATE, child, ui::DluRect{6, 64, 35, 38}},
      {"Button", "图幅全选/全不选", IDC_TOGGLE_SELECT, check, ui::DluRect{47, 21, 79, 10}},
      {"Button", "图幅全部展开/隐藏", IDC_TOGGLE_EXPAND, check, ui::DluRect{47, 8, 79, 10}},
  };
  return d;
}

// The manager's strings of the string table.
constexpr std::pair<int, const char*> kStrings[] = {
    {39039, "图纸多文件打印管理器"},
    {39028, "请首先进行【打印】，再选择需要【保存】的图幅."},
    {39031, "图纸【%s】未生成DWG文件，不能保存."},
    {39032, "图纸【%s】未生成PLT文件，不能保存."},
    {39033, "图纸【%s】未生成PDF文件，不能保存."},
    {39034, "图纸【%s】未生成DWF文件，不能保存."},
    {39036, "请选择需要【修改】的图幅."},
    {39030, "请首先进行【图幅自动识别】，再重试次功能！"},
};

CDlgVantorMultPlot* g_pVantorMultPlot = nullptr;
// A closed manager waits here until the next command or the module's end: its window is
// gone, but the handler that closed it may still run on the object.
std::unique_ptr<CToolWindow> g_closedManager;

bool IsOne(const std::string& setting) {
  return setting == "1";
}

}  // namespace

void RegisterVantorPlotResources() {
  if (!ui::find_dialog(IDD_VANTOR_MULT_PLOT))
    ui::register_dialog(IDD_VANTOR_MULT_PLOT, ManagerTemplate());
  for (const auto& [id, text] : kStrings)
    if (!ui::has_string(id))
      ui::register_string(id, text);
}

CDlgVantorMultPlot* VantorMultPlot() {
  return g_pVantorMultPlot;
}

void FreeClosedVantorMultPlot() {
  g_closedManager.reset();
}

CDlgVantorMultPlot::CDlgVantorMultPlot(CAcorelModule& module, ui::Hwnd owner)
    : Dialog((RegisterVantorPlotResources(), IDD_VANTOR_MULT_PLOT), owner),
      m_frameFinder(module.host),
      m_module(module) {
  g_pVantorMultPlot = this;
}

CDlgVantorMultPlot::~CDlgVantorMultPlot() {
  if (hwnd())
    LeaveClipboardChain();
  if (g_pVantorMultPlot == this)
    g_pVantorMultPlot = nullptr;
}

bool CDlgVantorMultPlot::on_init_dialog() {
  Dialog::on_init_dialog();
  return true;
}

bool CDlgVantorMultPlot::IsOutputOn(OutputKind kind) const {
  const CPlotCheckSettings& s = Settings();
  switch (kind) {
    case OutputKind::kDwg:
      return IsOne(s.CreateDwg) && s.bCreateDwg;
    case OutputKind::kPlt:
      return IsOne(s.CreatePlt) && s.bCreatePlt;
    case OutputKind::kPdf:
      return IsOne(s.CreatePdf) && s.bCreatePdf;
    case OutputKind::kDwf:
      return IsOne(s.CreateDwf) && s.bCreateDwf;
  }
  return false;
}

bool CDlgVantorMultPlot::InitManager() {
  const CPlotCheckSettings& s = Settings();
  set_text(s.PlotDlgTitle.empty() ? "多文件批量转换/打印管理器" : s.PlotDlgTitle);
  ui::Control* place = item(IDC_GRID_PLACE);
  const ui::Rect at = place ? place->rect() : client_rect();
  if (m_wndGrid.Create(win::WS_CHILD | win::WS_VISIBLE | ui::WS_BORDER, at, hwnd(), IDC_DWG_GRID)
          .ok()) {
    m_wndGrid.set_font(font());
    m_wndGrid.m_pManager = this;
    m_wndGrid.set_image_list(RowImageList());
  }
  BuildColumns();
  SetUpManagerButtons(*this);
  if (ui::Control* plot = item(IDC_PLOT); plot && !s.BtnPrnText.empty())
    plot->set_text(s.BtnPrnText);
  if (ui::Control* save = item(ui::IDOK); save && s.ShowBtnSave == "0")
    save->enable(false);
  if (ui::Control* autoFind = item(IDC_AUTO_FIND))
    autoFind->show(IsOne(s.ShowBtnAuto));
  for (int id : {IDC_SPLIT_FIND, IDC_WINDOW_ADD})
    if (ui::Control* button = item(id))
      button->show(IsOne(s.ShowBtnSplit));

  LoadPlotSetsIni(m_plotSettings, GetAppDataFolder(), GetModuleFolder());
  if (!m_strBarCodeShowNum.empty()) {
    const int show = static_cast<int>(std::strtol(m_strBarCodeShowNum.c_str(), nullptr, 10));
    m_plotSettings.m_stamp.nShowCodeText = show;
    m_plotSettings.m_stamp.nShowStampText = show;
  }
  m_strResultFolder = platform::fs::temp_folder() / kResultFolderName;
  std::error_code ec;
  fs::create_directories(m_strResultFolder, ec);  // a failure shows in the writes later
  for (int id : {IDC_TOGGLE_EXPAND, IDC_TOGGLE_SELECT})
    if (auto* box = item_as<ui::Button>(id))
      box->set_check(ui::BST_CHECKED);
  if (m_bWithCheckResults == 1)
    LoadBatchWithCheckResults();
  else
    RefreshGrid();
  m_hNextViewer = win::set_clipboard_viewer(hwnd());
  m_bInViewerChain = true;
  return true;
}

void CDlgVantorMultPlot::BuildColumns() {
  const CPlotCheckSettings& s = Settings();
  int next = 0;
  auto add = [&](const char* title, int width, int* member, ui::GridAlign align) {
    *member = m_wndGrid.insert_column(next, title, width, align);
    ++next;
  };
  const ui::GridAlign left = ui::GridAlign::kLeft;
  add("文件名称", 250, &m_nColFileName, left);
  add("选择", 40, &m_nColSelect, ui::GridAlign::kCenter);
  add("图纸名称", 150, &m_nColDrawName, left);
  add("图纸编号", 100, &m_nColDrawCode, left);
  if (IsOne(s.CreateDwg))
    add("DWG", 50, &m_nColDwg, left);
  if (IsOne(s.CreatePlt))
    add("PLT", 50, &m_nColPlt, left);
  if (IsOne(s.CreatePdf))
    add("PDF", 50, &m_nColPdf, left);
  if (IsOne(s.CreateDwf))
    add("DWF", 50, &m_nColDwf, left);
  if (IsOne(s.CreatePageNum))
    add("页号", 50, &m_nColPageNum, left);
  if (IsOne(s.CreatePageSize))
    add("图幅", 80, &m_nColPageSize, left);
  if (IsOne(s.CreatePlt) && !IsOne(s.CreatePageSize))
    add("折A1幅面", 100, &m_nColFoldA1, left);
  add("所在布局", 100, &m_nColLayout, left);
  add("文件路径", 500, &m_nColFilePath, left);
  m_wndGrid.set_column_hidden(m_nColFilePath, !IsOne(s.ShowSplitFile));
  add("图纸范围", 300, &m_nColExtents, left);
  for (auto [title, member] :
       {std::pair{"NodeType", &m_nColNodeType}, std::pair{"FileID", &m_nColFileId},
        std::pair{"FileVer", &m_nColFileVer}, std::pair{"Warnning", &m_nColWarning}}) {
    add(title, 0, member, left);
    m_wndGrid.set_column_hidden(*member, true);
  }
}

bool CDlgVantorMultPlot::IsFrameRow(const ui::GridRow* row) const {
  const ui::GridItem* type = row ? row->item(m_nColNodeType) : nullptr;
  return type && type->text() == kFrameRow;
}

void CDlgVantorMultPlot::RefreshGrid() {
  DeleteAllNodes();
  m_wndGrid.remove_all();
  for (size_t i = 0; i < m_arrFileNames.size(); ++i) {
    auto row = m_wndGrid.create_row(m_wndGrid.column_count());
    ui::GridItem* name = row->item(m_nColFileName);
    name->set_text(m_arrFileNames[i]);
    name->set_image(kDrawingRowImage);
    name->set_colours(ui::kDefaultColour, kDrawingNameColour);
    row->replace_item(m_nColSelect, ui::GridItem::make_check(true));
    row->item(m_nColFilePath)->set_text(m_arrLocalFiles[i]);
    row->item(m_nColNodeType)->set_text(kDrawingRow);
    row->item(m_nColFileId)->set_text(m_arrFileIds[i]);
    row->item(m_nColFileVer)->set_text(m_arrFileVers[i]);
    for (int c = 0; c < row->item_count(); ++c)
      row->item(c)->set_allow_edit(c == m_nColSelect);
    m_wndGrid.add_row(std::move(row));
  }
  m_wndGrid.invalidate();
}

void CDlgVantorMultPlot::FillFrameCells(ui::GridRow& row, const CPlotNode& node) {
  const CPlotCheckSettings& s = Settings();
  ui::GridItem* name = row.item(m_nColFileName);
  name->set_text(node.m_strFileName);
  name->set_image(kFrameRowImage);
  row.replace_item(m_nColSelect, ui::GridItem::make_check(true));
  row.item(m_nColDrawName)->set_text(node.m_strDrawName);
  row.item(m_nColDrawCode)->set_text(node.m_strDrawCode);
  auto state = [&](OutputKind kind, int column, const std::string& text) {
    if (column >= 0 && column < row.item_count() && IsOutputOn(kind))
      row.item(column)->set_text(text);
  };
  if (IsOne(s.CreateDwg))
    state(OutputKind::kDwg, m_nColDwg, node.m_strDwgState);
  if (IsOne(s.CreatePlt))
    state(OutputKind::kPlt, m_nColPlt, node.m_strPltState);
  if (IsOne(s.CreatePdf))
    state(OutputKind::kPdf, m_nColPdf, node.m_strPdfState);
  if (IsOne(s.CreateDwf))
    state(OutputKind::kDwf, m_nColDwf, node.m_strDwfState);
  if (IsOne(s.CreatePageNum) && !node.m_strPageNum.empty())
    row.item(m_nColPageNum)->set_text(node.m_strPageNum + "/" + node.m_strPageMax);
  if (IsOne(s.CreatePageSize))
    row.item(m_nColPageSize)->set_text(node.m_strPageSize);
  row.item(m_nColLayout)->set_text(node.m_strLayout);
  row.item(m_nColFilePath)->set_text(node.m_strOutDwgPath);
  row.item(m_nColExtents)->set_text(node.m_strExtents);
  row.item(m_nColNodeType)->set_text(kFrameRow);
  for (int c = 0; c < row.item_count(); ++c)
    row.item(c)->set_allow_edit(c == m_nColSelect);
}

ui::GridRow* CDlgVantorMultPlot::AddFrameRow(ui::GridRow* drawingRow,
                                             std::unique_ptr<CPlotNode> node) {
  auto row = m_wndGrid.create_row(m_wndGrid.column_count());
  FillFrameCells(*row, *node);
  row->set_data(reinterpret_cast<std::uintptr_t>(node.get()));
  m_nodes.push_back(std::move(node));
  ui::GridRow* added = drawingRow->add_sub_row(std::move(row));
  m_wndGrid.invalidate();
  return added;
}

std::unique_ptr<CPlotNode> CDlgVantorMultPlot::CreateNode(const CFoundFrame& frame) const {
  const CNodeContext context{m_plotSettings, m_strResultFolder, Settings().T0_BlockName,
                             Settings().FileNameTemplet, [this](const fs::path& path) {
                               for (const std::unique_ptr<CPlotNode>& node : m_nodes)
                                 if (EqualNoCase(node->m_strOutDwgPath, path.string()))
                                   return true;
                               return false;
                             }};
  return CreatePlotNode(context, frame);
}

void CDlgVantorMultPlot::LoadBatchWithCheckResults() {
  const fs::path folder = GetAppDataFolder();
  for (CBatchEntry& entry : ReadCompleteBatchEntries(folder / kCmdDataFileName)) {
    m_arrFileNames.push_back(std::move(entry.name));
    m_arrLocalFiles.push_back(std::move(entry.localFile));
    m_arrFileIds.push_back(std::move(entry.fileId));
    m_arrFileVers.push_back(std::move(entry.fileVer));
  }
  if (m_arrFileNames.empty())
    return;
  RefreshGrid();
  const fs::path results = folder / kResultDataFileName;
  std::vector<ui::GridRow*> drawings;
  for (int i = 0; i < m_wndGrid.row_count(); ++i)
    drawings.push_back(m_wndGrid.row(i));
  for (ui::GridRow* drawing : drawings) {
    const std::string fileId = drawing->item(m_nColFileId)->text();
    const long fileVer = std::strtol(drawing->item(m_nColFileVer)->text().c_str(), nullptr, 10);
    const std::vector<CCheckFrame> frames = ReadCheckFrames(results, fileId);
    for (size_t k = 0; k < frames.size(); ++k) {
      const CCheckFrame& f = frames[k];
      CFoundFrame found{
          f.drawCode, f.drawName, f.layout,           f.x1, f.y1, f.x2, f.y2, 0, f.pageNum, "",
          f.sheet,    "",         f.scaleDenominator, "",   ""};
      std::unique_ptr<CPlotNode> node = CreateNode(found);
      node->m_nResultIndex = static_cast<int>(k);
      node->m_nFileVer = fileVer;
      node->m_strDwgKey = fileId;
      m_checkNodes.insert(node.get());
      AddFrameRow(drawing, std::move(node));
    }
    m_wndGrid.expand(drawing, true);
  }
}

void CDlgVantorMultPlot::FreeNode(ui::GridRow* row) {
  CPlotNode* node = CDwgGridCtrl::NodeOf(row);
  if (node == nullptr)
    return;
  row->set_data(0);
  DropPdfWait(node);
  m_checkNodes.erase(node);
  std::erase_if(m_nodes, [node](const std::unique_ptr<CPlotNode>& n) { return n.get() == node; });
}

void CDlgVantorMultPlot::RemoveFrameRows(ui::GridRow* drawingRow) {
  if (drawingRow == nullptr)
    return;
  std::vector<ui::GridRow*> subs;
  for (const auto& sub : drawingRow->sub_rows())
    subs.push_back(sub.get());
  for (ui::GridRow* sub : subs) {
    FreeNode(sub);
    m_wndGrid.remove_row(sub);
  }
}

void CDlgVantorMultPlot::DeleteRow(int index) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  if (row == nullptr)
    return;
  for (ui::GridRow* inner : [&] {
         std::vector<ui::GridRow*> all;
         for (const auto& sub : row->sub_rows())
           all.push_back(sub.get());
         return all;
       }())
    FreeNode(inner);
  FreeNode(row);
  m_wndGrid.remove_row(row);
}

void CDlgVantorMultPlot::DeleteAllNodes() {
  for (ui::GridRow* row : m_wndGrid.AllRows())
    row->set_data(0);
  m_checkNodes.clear();
  m_nodes.clear();
}

std::vector<ui::GridRow*> CDlgVantorMultPlot::TickedFrameRows() const {
  std::vector<ui::GridRow*> rows;
  for (ui::GridRow* row : m_wndGrid.AllRows()) {
    const ui::GridItem* select = row->item(m_nColSelect);
    if (IsFrameRow(row) && select && select->checked() && CDwgGridCtrl::NodeOf(row))
      rows.push_back(row);
  }
  return rows;
}

void CDlgVantorMultPlot::OpenKindResult(int index, OutputKind kind) {
  ui::GridRow* row = m_wndGrid.RowAt(index);
  CPlotNode* node = row ? CDwgGridCtrl::NodeOf(row) : nullptr;
  if (node == nullptr)
    return;
  const std::string* state = &node->m_strPdfState;
  const char* label = "PDF";
  std::string file;
  if (kind == OutputKind::kPdf) {
    file = OutputFileOf(node->m_strOutText2, "pdf");
  } else if (kind == OutputKind::kDwf) {
    state = &node->m_strDwfState;
    label = "DWF";
    file = OutputFileOf(node->m_strOutDwgPath, "dwf");
  } else {
    state = &node->m_strPltState;
    label = "PLT";
    file = OutputFileOf(node->m_strOutDwgPath, "plt");
  }
  if (*state == kStateNotMade) {
    ShowInfoMsg(platform::text::format("【%s】文件未生成，不能浏览.", label));
    return;
  }
  (void)platform::shell::shell_execute({"open", file, "", "", platform::shell::kShowNormal});
}

void CDlgVantorMultPlot::OpenPdfResult(int index) {
  OpenKindResult(index, OutputKind::kPdf);
}
void CDlgVantorMultPlot::OpenDwfResult(int index) {
  OpenKindResult(index, OutputKind::kDwf);
}
void CDlgVantorMultPlot::OpenPltResult(int index) {
  OpenKindResult(index, OutputKind::kPlt);
}

void CDlgVantorMultPlot::OpenResultFolder() {
  (void)platform::shell::shell_execute(
      {"open", m_strResultFolder.string(), "", "", platform::shell::kShowNormal});
}

platform::cad::Document* CDlgVantorMultPlot::DocumentOfPath(const std::string& path) const {
  for (const auto& document : m_module.host.documents().documents())
    if (EqualNoCase(document->file_name().string(), path))
      return document.get();
  return nullptr;
}

void CDlgVantorMultPlot::OnExit() {
  if (m_bBusy)
    return;
  if (!m_wndGrid.AllRows().empty() &&
      ShowMsgBox(kCloseQuestion, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  CloseManager();
}

void CDlgVantorMultPlot::LeaveClipboardChain() {
  if (!m_bInViewerChain)
    return;
  m_bInViewerChain = false;
  (void)win::change_clipboard_chain(hwnd(), m_hNextViewer);
}

void CDlgVantorMultPlot::CloseManager() {
  // Waiting PDFs are dropped: a PDF copied later is no frame's.
  m_arrPdfWaits.clear();
  LeaveClipboardChain();
  DeleteAllNodes();
  (void)destroy();
  g_pVantorMultPlot = nullptr;
  // The slot is emptied now; the object lives on until this handler has returned.
  g_closedManager = std::move(m_module.plotManager);
}

void CDlgVantorMultPlot::on_ok() {
  OnSaveUpload();
}

void CDlgVantorMultPlot::on_cancel() {
  OnExit();
}

void CDlgVantorMultPlot::OnSelectAll() {
  if (m_bBusy)
    return;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    row->replace_item(m_nColSelect, ui::GridItem::make_check(true));
  m_wndGrid.invalidate();
}

void CDlgVantorMultPlot::OnSelectNone() {
  if (m_bBusy)
    return;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    row->replace_item(m_nColSelect, ui::GridItem::make_check(false));
  m_wndGrid.invalidate();
}

void CDlgVantorMultPlot::OnToggleSelectAll() {
  if (m_bBusy)
    return;
  auto* box = item_as<ui::Button>(IDC_TOGGLE_SELECT);
  const bool ticked = box && box->check() == ui::BST_CHECKED;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    if (row->item(m_nColSelect)->checked() != ticked)
      row->replace_item(m_nColSelect, ui::GridItem::make_check(ticked));
  m_wndGrid.invalidate();
}

void CDlgVantorMultPlot::OnToggleExpandAll() {
  if (m_bBusy)
    return;
  auto* box = item_as<ui::Button>(IDC_TOGGLE_EXPAND);
  const bool ticked = box && box->check() == ui::BST_CHECKED;
  for (ui::GridRow* row : m_wndGrid.AllRows())
    if (row->item(m_nColNodeType)->text() == kDrawingRow)
      m_wndGrid.expand(row, ticked);
  m_wndGrid.invalidate();
}

void CDlgVantorMultPlot::OnDeleteFrames() {
  if (m_bBusy)
    return;
  const std::vector<ui::GridRow*> rows = TickedFrameRows();
  if (rows.empty())
    return;
  if (ShowMsgBox("确定要删除所有选中的图幅吗？", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
    return;
  for (ui::GridRow* row : rows) {
    FreeNode(row);
    m_wndGrid.remove_row(row);
  }
}

void CDlgVantorMultPlot::OnLocateFrame() {
  if (m_bBusy)
    return;
  ui::GridRow* row = m_wndGrid.selected_row();
  if (IsFrameRow(row))
    ZoomToFrame(m_wndGrid.IndexOf(row));
}

bool CDlgVantorMultPlot::on_command(int id, int notice) {
  if (notice != ui::BN_CLICKED)
    return false;
  switch (id) {
    case IDC_SELECT_ALL:
      OnSelectAll();
      return true;
    case IDC_SELECT_NONE:
      OnSelectNone();
      return true;
    case IDC_TOGGLE_SELECT:
      OnToggleSelectAll();
      return true;
    case IDC_TOGGLE_EXPAND:
      OnToggleExpandAll();
      return true;
    case IDC_DELETE_FRAMES:
      OnDeleteFrames();
      return true;
    case IDC_LOCATE:
      OnLocateFrame();
      return true;
    case IDC_DRIVER:
      OnDriverTemplate();
      return true;
    case IDC_OPTIONS:
      OnOutputOptions();
      return true;
    case IDC_AUTO_FIND:
      OnAutoRecognize();
      return true;
    case IDC_WINDOW_ADD:
      OnAddFrameByWindow();
      return true;
    case IDC_SPLIT_FIND:
      OnSplitRecognize();
      return true;
    case IDC_PLOT:
      OnPlot();
      return true;
    case IDC_PREVIEW:
      OnPreview();
      return true;
    case IDC_BATCH_SET:
      OnBatchSettings();
      return true;
    default:
      return false;
  }
}

ui::LResult CDlgVantorMultPlot::window_proc(ui::Uint message, ui::WParam wparam,
                                            ui::LParam lparam) {
  switch (message) {
    case win::WM_CLOSE:
      OnExit();
      return 0;
    case win::WM_DRAWCLIPBOARD:
      OnDrawClipboard();
      return 0;
    case win::WM_CHANGECBCHAIN:
      if (static_cast<ui::Hwnd>(wparam) == m_hNextViewer)
        m_hNextViewer = static_cast<ui::Hwnd>(lparam);
      else if (m_hNextViewer != ui::kNoWindow)
        (void)win::send_message(m_hNextViewer, message, wparam, lparam);
      return 0;
    case ui::WM_CONTEXTMENU:
      OnContextMenu(ui::Point{static_cast<int>(static_cast<short>(lparam & 0xFFFF)),
                              static_cast<int>(static_cast<short>((lparam >> 16) & 0xFFFF))});
      return 0;
    default:
      return Dialog::window_proc(message, wparam, lparam);
  }
}
