/*
 * Builds the module's two dialog templates in code, registers them and the strings under their
 * ids, and draws the icon. RegisterVistrelResources is the entry point and its order counts: the
 * property page reads its caption back from the string table while it is being built.
 */
#include "control/module/vistrel_resources.h"

#include "control/module/vistrel_ids.h"
#include "platform/ui/dialogs/resources.h"

namespace control {
namespace {

namespace ui = platform::ui;
namespace win = platform::win;

constexpr win::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
constexpr win::Uint kTabStop = 0x00010000;
// This and the check box style share the value 3 without conflict, since each window class reads
// the low style bits in its own way.
constexpr win::Uint kDropDownList = 0x0003;
constexpr win::Uint kAutoCheckBox = 0x0003;
constexpr win::Uint kDefPushButton = 0x0001;
constexpr win::Uint kAutoHScroll = 0x0080;

ui::DialogTemplate PropertyPageTemplate() {
  ui::DialogTemplate page;
  // Needs the caption string to be registered already.
  page.caption = ui::load_string(IDS_VISTREL_PPG_CAPTION);
  page.style = win::WS_CHILD;
  page.font_face = "宋体";
  page.rect = {0, 0, 250, 62};
  // Each rectangle is x, y, width, height in the page's 250 by 62 area: the edit field starts at
  // 72 and is 170 wide, so it ends at 242. The labels carry -1 because they have no id of their
  // own.
  page.controls = {
      {"Static", "控件皮肤：", -1, kChild, {10, 12, 60, 10}},
      {"ComboBox", "", IDC_SKIN_COMBO, kChild | kTabStop | kDropDownList, {72, 10, 120, 14}},
      {"Static", "禁止功能代码：", -1, kChild, {10, 30, 60, 10}},
      {"Edit", "", IDC_FORBIDDEN_CODES, kChild | kTabStop | kAutoHScroll, {72, 28, 170, 14}},
      {"Button",
       "允许图纸批注功能",
       IDC_ALLOW_MARKUP,
       kChild | kTabStop | kAutoCheckBox,
       {10, 48, 120, 10}},
  };
  return page;
}

ui::DialogTemplate AboutTemplate() {
  ui::DialogTemplate about;
  about.caption = "关于 VistrelX";
  about.font_face = "宋体";
  about.rect = {0, 0, 220, 84};
  // Of the three text lines, the version line alone has its own id, so code can find it and set
  // its text.
  about.controls = {
      {"Static", "VistrelX 浏览器控件", -1, kChild, {12, 10, 196, 10}},
      {"Static", "版本", IDC_ABOUT_VERSION, kChild, {12, 24, 196, 10}},
      {"Static", "Atelion 设计协同平台", -1, kChild, {12, 38, 196, 10}},
      {"Button", "确定", win::IDOK, kChild | kTabStop | kDefPushButton, {162, 62, 50, 14}},
  };
  return about;
}

}  // namespace

const ui::Image& VistrelIcon() {
  // A teal tile with a white page, drawn once.
  static const ui::Image icon = [] {
    constexpr int kIconPx = 32;
    ui::Image tile(kIconPx, kIconPx, ui::rgb(0x1A, 0x8C, 0x8C));
    // The page covers x 9 to 22 and y 6 to 25, 14 by 20 pixels. That leaves 9 pixels at each side
    // and 6 above and below, so it sits in the middle of the tile.
    for (int x = 9; x < 23; ++x)
      for (int y = 6; y < 26; ++y)
        tile.set_pixel(x, y, ui::rgb(255, 255, 255));
    return tile;
  }();
  return icon;
}

void RegisterVistrelResources() {
  ui::register_string(IDS_VISTREL, "PlanoraX Control");
  ui::register_string(IDS_VISTREL_TYPE, "PlanoraX64 Control");
  ui::register_string(IDS_VISTREL_PPG_TYPE, "PlanoraX64 Property Page");
  // One string holds seven fields split by newlines, in the manner of an MFC document template. A
  // field is known by its place, so dropping or moving one shifts the rest.
  ui::register_string(
      IDR_DFV_TEMPLATE,
      "Dwg\nNubiraPlanoraX \nDwg\nDwg Files (*.Dwg)\n.Dwg\nDwg.Document\nDwg.Document");
  // Has to stay ahead of the property page's registration, which loads this string.
  ui::register_string(IDS_VISTREL_PPG_CAPTION, "常规");
  ui::register_dialog(IDD_PROPPAGE_VISTREL, PropertyPageTemplate());
  ui::register_dialog(IDD_DLG_ABOUT, AboutTemplate());
}

}  // namespace control
