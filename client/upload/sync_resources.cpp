/*
 * Registers what the sync dialog shows: strings first, then the icon strip, then the dialog
 * template. Each of these is looked up before it is added, so a repeated call adds nothing twice
 * and an entry already present wins. The icons are drawn in code into one strip, and only when no
 * bitmap is found under their id.
 */
#include "client/upload/sync_resources.h"

#include <utility>

#include "client/download/progress_resources.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/canvas.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// Each icon is a white page with a folded corner and a band in the colour of its kind;
// the band's colour walks round the colour wheel with the icon's index.
ui::Image MakeFileIcons() {
  const ui::Colour mask = ui::rgb(255, 0, 255);
  ui::Image strip(kFileIconPx * kFileIconCount, kFileIconPx, mask);
  ui::Canvas canvas(strip);
  for (int i = 0; i < kFileIconCount; ++i) {
    const int x = i * kFileIconPx;
    const ui::Colour edge = ui::rgb(0x70, 0x78, 0x84);
    canvas.fill_rect(win::Rect{x + 2, 1, x + 14, 15}, edge);
    // Inset by one pixel on each side, so the fill beneath stays visible as the page's outline.
    canvas.fill_rect(win::Rect{x + 3, 2, x + 13, 14}, ui::rgb(255, 255, 255));
    // The folded corner.
    canvas.fill_rect(win::Rect{x + 10, 1, x + 14, 5}, mask);
    // Drawn after the mask fill, which would otherwise wipe out this vertical line.
    canvas.fill_rect(win::Rect{x + 10, 2, x + 11, 5}, edge);
    canvas.fill_rect(win::Rect{x + 10, 5, x + 14, 6}, edge);
    const int hue = i * 360 / kFileIconCount;
    const auto channel = [hue](int offset) {
      const int h = (hue + offset) % 360;
      // Distance round the wheel from the channel's own peak, 0 to 180. The channel falls from 230
      // at its peak to 40 at 120 degrees and stays there. Icon 7 has hue 90: red 88, green 183,
      // blue 40.
      const int d = h < 180 ? h : 360 - h;
      return static_cast<unsigned>(d >= 120 ? 40 : 230 - d * 190 / 120);
    };
    canvas.fill_rect(win::Rect{x + 3, 9, x + 13, 14},
                     ui::rgb(channel(0), channel(240), channel(120)));
  }
  return strip;
}

}  // namespace

void RegisterSyncResources() {
  RegisterProgressResources();
  const std::pair<int, const char*> strings[] = {
      {IDS_COLUMN_NAME, "文件名"},
      {IDS_COLUMN_SIZE, "文件大小"},
      {IDS_COLUMN_STATUS, "状态"},
      {IDS_COLUMN_PROGRESS, "进度"},
      {IDS_COLUMN_OPERATION, "上传操作"},
      {IDS_COLUMN_XREF, "参照信息"},
      {IDS_SIZE_GB, "GB"},
      {IDS_SIZE_MB, "MB"},
      {IDS_SIZE_KB, "KB"},
      {IDS_SIZE_BYTES, "字节"},
      {IDS_UPLOAD_NET_FAILED, "上载文件过程中发生网络错误中断."},
  };
  for (const auto& [id, text] : strings)
    if (!ui::has_string(id))
      ui::register_string(id, text);
  if (ui::load_bitmap(IDB_FILE_ICONS).empty())
    ui::register_bitmap(IDB_FILE_ICONS, MakeFileIcons());
  // The early return skips only the template, so anything else to register belongs above it.
  if (ui::find_dialog(IDD_SYNC))
    return;
  constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
  constexpr ui::Uint kButton = kChild | ui::WS_TABSTOP;
  constexpr int kStaticId = -1;
  ui::DialogTemplate t;
  t.caption = "文件上传同步";
  t.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_SETFONT;
  t.font_face = "Microsoft Sans Serif";
  t.font_points = 9;
  // In dialog units; the grid, the progress bar and the last button all end at 518, leaving a
  // margin of 7.
  t.rect = {0, 0, 525, 286};
  const ui::DluRect place = kSyncGridPlace;
  // The frame and the delete button lack WS_VISIBLE and so start hidden. IDOK belongs to the
  // button that cancels the sync, so a handler must not take it as acceptance.
  t.controls = {
      {"Static", "", IDC_SYNC_FRAME, win::WS_CHILD, place},
      {"Static", "完成进度：", kStaticId, kChild, {7, 244, 44, 10}},
      {"msctls_progress32", "", IDC_SYNC_PROGRESS, kChild, {52, 242, 466, 12}},
      {"Button", "清除队列", IDC_SYNC_CLEAR, kButton, {7, 262, 56, 16}},
      {"Button", "全部上传覆盖", IDC_SYNC_ALL_OVERWRITE, kButton, {68, 262, 70, 16}},
      {"Button", "全部上传新版本", IDC_SYNC_ALL_NEW_VERSION, kButton, {143, 262, 80, 16}},
      {"Button", "删除条目", IDC_SYNC_DELETE, win::WS_CHILD | ui::WS_TABSTOP, {228, 262, 56, 16}},
      {"Button", "取消同步", ui::IDOK, kButton, {398, 262, 58, 16}},
      {"Button", "关闭", ui::IDCANCEL, kButton, {460, 262, 58, 16}},
  };
  ui::register_dialog(IDD_SYNC, t);
}
