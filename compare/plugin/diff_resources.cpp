// The templates of the compare plug-in's dialogs and its icon, as its resource file has
// them (positions in dialog units).
#include "compare/plugin/diff_dialogs.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/win/windows.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// Styles of the templates that the kit names no constant for (Windows values).
constexpr ui::Uint kBsOwnerDraw = 0xB;
// This has the same value as kLvsNoSortHeader without a clash: the low 16 bits of a window style
// are read by the control's own class, so 0x8000 means one thing to a button and another to a list
// view.
constexpr ui::Uint kBsFlat = 0x8000;
constexpr ui::Uint kSsIcon = 0x3;
constexpr ui::Uint kLvsNoSortHeader = 0x8000;
constexpr ui::Uint kIconPx = 32;

// Windows draws a child control only with WS_VISIBLE set, so a control that must start hidden
// cannot be built from this.
constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
constexpr ui::Uint kTab = kChild | ui::WS_TABSTOP;
// DS_SETFONT makes the font face and point size part of the template; without it Windows ignores
// both.
constexpr ui::Uint kDialogStyle =
    win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_SETFONT;

// Callers give only the size, since the origin stays 0,0. The order of `controls` is also the tab
// order.
ui::DialogTemplate Dialog(std::string caption, int cx, int cy, int points,
                          std::vector<ui::ControlTemplate> controls) {
  ui::DialogTemplate t;
  t.caption = std::move(caption);
  t.style = kDialogStyle;
  t.font_face = "MS Shell Dlg";
  t.font_points = points;
  t.rect = {0, 0, cx, cy};
  t.controls = std::move(controls);
  return t;
}

// BS_DEFPUSHBUTTON makes this the button that Enter presses, so a dialog should hold just one.
ui::ControlTemplate Ok(int x, int y) {
  return {"Button", "确定(&O)", ui::IDOK, kTab | ui::BS_DEFPUSHBUTTON, {x, y, 50, 14}};
}
ui::ControlTemplate Cancel(int x, int y) {
  return {"Button", "取消(&C)", ui::IDCANCEL, kTab, {x, y, 50, 14}};
}
// The id -1 marks a control that no code looks up, so many may share it in one dialog.
ui::ControlTemplate Label(std::string text, ui::DluRect rect) {
  return {"Static", std::move(text), -1, kChild, rect};
}
// A group box is only a frame: the controls inside it are its siblings, placed by dialog
// coordinates, and moving the frame does not move them.
ui::ControlTemplate Group(std::string text, ui::DluRect rect) {
  return {"Button", std::move(text), -1, kChild | ui::BS_GROUPBOX, rect};
}
// With `visible` false the control still exists under its id and can be read or set, but the user
// does not see it. The automatic style flips the mark on a click without help from the dialog's
// code.
ui::ControlTemplate Check(std::string text, int id, ui::DluRect rect, bool visible = true) {
  const ui::Uint style = (visible ? kTab : (win::WS_CHILD | ui::WS_TABSTOP)) | ui::BS_AUTOCHECKBOX;
  return {"Button", std::move(text), id, style, rect};
}
// ES_AUTOHSCROLL lets the text grow past the box's width, which long paths need. The settings
// dialog uses it for its precision value too.
ui::ControlTemplate PathEdit(int id, ui::DluRect rect) {
  return {"Edit", "", id, kTab | ui::WS_BORDER | ui::ES_AUTOHSCROLL, rect};
}
// Owner-drawn, so the dialog's code has to paint the face; the template gives it no text.
ui::ControlTemplate Swatch(int id, ui::DluRect rect) {
  return {"Button", "", id, kTab | kBsOwnerDraw | kBsFlat, rect};
}

// The module's icon: two overlapping sheets, blue and green.
ui::Image MakeDiffIcon() {
  ui::Image icon(kIconPx, kIconPx, ui::rgb(255, 255, 255));
  ui::Canvas canvas(icon);
  // The order matters: the green sheet is painted second and covers the blue one where they
  // overlap.
  canvas.fill_rect({3, 3, 20, 24}, ui::rgb(0, 0, 255));
  canvas.fill_rect({12, 9, 29, 30}, ui::rgb(0, 200, 0));
  return icon;
}

}  // namespace

// May run again on a later load: an icon or a set of dialogs that is already registered is kept.
void RegisterDiffResources() {
  if (ui::load_icon(IDI_DIFF_ICON).empty())
    ui::register_icon(IDI_DIFF_ICON, MakeDiffIcon());
  // The compare dialog stands for all four, as it is registered first and the others follow in the
  // same run.
  if (ui::find_dialog(IDD_COMPARE_DIALOG))
    return;
  // Edit 200 goes with browse button 202, and edit 201 with 203. The right edges line up: the
  // group ends at 7 + 250 = 257, as does Cancel at 207 + 50.
  ui::register_dialog(IDD_COMPARE_DIALOG,
                      Dialog("开始图形比较", 264, 102, 8,
                             {
                                 Group("选择文件", {7, 7, 250, 68}),
                                 Label("文件1:", {14, 27, 27, 8}),
                                 PathEdit(200, {45, 24, 180, 14}),
                                 {"Button", "...", 202, kTab, {227, 24, 21, 14}},
                                 Label("文件2:", {14, 49, 27, 8}),
                                 PathEdit(201, {45, 46, 180, 14}),
                                 {"Button", "...", 203, kTab, {227, 45, 21, 14}},
                                 Ok(152, 81),
                                 Cancel(207, 81),
                             }));
  // Ids need to be unique only within one dialog: 203 is a browse button in the compare dialog and
  // a check box here. Check box 214 is the one created hidden. The entity checks are listed row by
  // row, so Tab moves across before it moves down.
  ui::register_dialog(IDD_SETTINGS_DIALOG,
                      Dialog("比图设置", 259, 151, 8,
                             {
                                 Group("比图参数", {7, 7, 242, 32}),
                                 Label("坐标精度", {17, 22, 33, 8}),
                                 PathEdit(213, {56, 19, 66, 14}),
                                 Check("是否同源文件", 214, {140, 20, 96, 10}, false),
                                 Group("实体比较选项", {7, 45, 115, 79}),
                                 Check("图层", 203, {16, 61, 32, 10}),
                                 Check("颜色", 205, {75, 61, 32, 10}),
                                 Check("线型", 204, {16, 80, 32, 10}),
                                 Check("线宽", 206, {75, 79, 32, 10}),
                                 Check("文字样式", 207, {16, 99, 48, 10}),
                                 Group("显示样式", {134, 45, 115, 79}),
                                 Label("独有项", {145, 63, 25, 8}),
                                 Swatch(209, {177, 59, 50, 14}),
                                 Label("变化项", {145, 82, 25, 8}),
                                 Swatch(210, {177, 78, 50, 14}),
                                 Label("相同项", {145, 101, 25, 8}),
                                 Swatch(211, {177, 98, 50, 14}),
                                 Ok(142, 130),
                                 Cancel(199, 130),
                             }));
  // The template fixes only the list's place and style; its columns and rows have to be added at
  // run time. Without a sort header, clicking a column title does nothing.
  ui::register_dialog(IDD_SYNC_DIALOG,
                      Dialog("同步浏览设置", 236, 154, 8,
                             {
                                 {"SysListView32",
                                  "",
                                  215,
                                  kTab | ui::WS_BORDER | ui::LVS_REPORT | kLvsNoSortHeader,
                                  {6, 8, 223, 118}},
                                 Check("是否同步浏览", 216, {7, 136, 72, 10}),
                                 Ok(124, 133),
                                 Cancel(179, 133),
                             }));
  // The two icon controls carry the icon's id in the id field and leave the text empty. OK is
  // written out here because its caption has no access key, unlike the one Ok() makes.
  ui::register_dialog(
      IDD_ABOUT_DIALOG,
      Dialog("关于软件", 199, 98, 9,
             {
                 {"Static", "", IDI_DIFF_ICON, kChild | kSsIcon, {11, 10, 20, 20}},
                 {"Static", "", IDI_DIFF_ICON, kChild | kSsIcon, {35, 10, 20, 20}},
                 Label("Kelvane 图纸比对工具 1.0 版", {62, 12, 130, 8}),
                 Label("Copyright (C) Tessalane 科技", {62, 26, 130, 8}),
                 Label("网站：", {11, 46, 26, 8}),
                 {"Button", "www.tessalane.com", 1041, kTab, {40, 43, 110, 14}},
                 {"Static", "", -1, kChild | ui::SS_ETCHEDHORZ, {7, 64, 185, 1}},
                 {"Button", "确定", ui::IDOK, kTab | ui::BS_DEFPUSHBUTTON, {142, 75, 50, 14}},
             }));
}
