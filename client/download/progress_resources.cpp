/*
 * Fills the string, bitmap and dialog tables that the download dialogs read from.
 * RegisterProgressResources takes a registered dialog template as the sign that everything is in
 * place, so the template goes in last, after the strings and the painted header picture.
 */
#include "client/download/progress_resources.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/ui/dialogs/resources.h"
#include "platform/ui/paint/canvas.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// The header: a blue band that darkens to the right, with a thin light line along its
// foot, over which the dialog writes its white caption.
ui::Image MakeHeaderPicture() {
  ui::Image picture(kProgressHeaderWidthPx, kProgressHeaderHeightPx);
  ui::Canvas canvas(picture);
  for (int x = 0; x < kProgressHeaderWidthPx; ++x) {
    // Integer steps from 0 at the left edge to 59 at x = 399, which takes the colour from (43,
    // 108, 184) to (24, 79, 125); no channel drops below zero.
    const int shade = x * 60 / kProgressHeaderWidthPx;
    canvas.fill_rect(win::Rect{x, 0, x + 1, kProgressHeaderHeightPx},
                     ui::rgb(0x2B - shade / 3, 0x6C - shade / 2, 0xB8 - shade));
  }
  canvas.fill_rect(
      win::Rect{0, kProgressHeaderHeightPx - 2, kProgressHeaderWidthPx, kProgressHeaderHeightPx},
      ui::rgb(0x8F, 0xC3, 0xF0));
  // Three rising bars at the right end: the mark of a transfer.
  for (int i = 0; i < 3; ++i) {
    // Left edges are 354, 366 and 378 and tops 26, 19 and 12, all down to 32, so the bars are 6,
    // 13 and 20 high and stay clear of the light line at 38.
    const int left = kProgressHeaderWidthPx - 46 + i * 12;
    const int top = 26 - i * 7;
    canvas.fill_rect(win::Rect{left, top, left + 8, 32}, ui::rgb(0xD6, 0xE9, 0xFA));
  }
  return picture;
}

}  // namespace

void RegisterProgressResources() {
  if (ui::find_dialog(IDD_PROGRESS))
    return;
  // Callers fill the placeholders by position, so a changed text must keep their number, order and
  // types.
  const std::pair<int, const char*> strings[] = {
      {IDS_STOP_QUESTION,
       "确定要中止当前操作吗？\r如果选择是，则将会停止文件传输，可能导致文件不能正常使用。"},
      {IDS_UPLOAD_TITLE, "文件上传"},
      {IDS_DOWNLOAD_TITLE, "打开网络文件"},
      {IDS_CONNECTING, "正在连接服务：%s..."},
      {667, "网络位置：%s"},
      {IDS_HTTP_UNUSABLE,
       "获取文件[%s]"
       "失败！\r\r解决办法：\r1）请检查是否将当前站点加入信任站点；\r2）请检查文件是否存在!"},
      {IDS_CREATE_FAILED, "创建文件[%s]失败!"},
      {IDS_PROGRESS_BYTES, "文件大小：%dBytes  已完成：%d%% "},
      {IDS_PROGRESS_KB, "文件大小：%dKB  已完成：%d%%"},
      {672, "%d KB/秒"},
      {673, "%d 字节/秒"},
      {674, " 剩余时间: %d 秒"},
      {675, " 剩余时间: %d 分钟"},
      {676, "%d 字节 完成 %d 字节传输 (%s)."},
      {677, "%d KB 完成 %d KB 传输 (%s)."},
      {IDS_LOCAL_DRIVE_MISSING, "本地文件:%s所在磁盘不存在！"},
      {IDS_REMOTE_MISSING, "服务器文件%s不存在！"},
      {IDS_ABORTED, "操作被强迫中止。"},
      {681, "本地文件:%s不存在！"},
      {682, "服务器文件目录%s不存在！"},
      {IDS_HTTP_ERROR_PAGE, "找不到文件[%s]！"},
      {IDS_PROGRESS_MB, "文件大小：%.1fMB  已完成：%d%%"},
      {685, "处理文档已完成<%d%%>"},
      {IDS_SOCKET_START_FAILED, "初始化通讯系统发生错误！"},
      {IDS_LOGON_FAILED, "登录文件服务器失败%s，请检查服务器是否正常！"},
      {IDS_DOWNLOAD_FAILED, "文件正在被占用或网络故障导致无法打开！"},
  };
  // A string already registered under an id is kept.
  for (const auto& [id, text] : strings)
    if (!ui::has_string(id))
      ui::register_string(id, text);
  if (ui::load_bitmap(IDB_PROGRESS_HEADER).empty())
    ui::register_bitmap(IDB_PROGRESS_HEADER, MakeHeaderPicture());

  constexpr ui::Uint kChild = win::WS_CHILD | win::WS_VISIBLE;
  // Without WS_VISIBLE these start hidden until the dialog shows them. The name and label controls
  // cover nearly the same area.
  constexpr ui::Uint kHiddenChild = win::WS_CHILD;
  ui::DialogTemplate t;
  t.caption = "正在处理文件";
  t.style = win::WS_POPUP | win::WS_CAPTION | ui::WS_SYSMENU | ui::DS_MODALFRAME | ui::DS_SETFONT;
  t.font_face = "Microsoft Sans Serif";
  t.font_points = 9;
  t.rect = {0, 0, 224, 74};
  t.controls = {
      {"Button", "停止(&S)", IDC_PROGRESS_STOP, kChild | ui::WS_TABSTOP, {180, 32, 37, 14}},
      {"msctls_progress32", "", IDC_PROGRESS_BAR, kChild, {7, 33, 170, 13}},
      {"Static", "", IDC_PROGRESS_STATUS, kHiddenChild, {7, 53, 213, 11}},
      {"Static", "", IDC_PROGRESS_NAME, kHiddenChild, {7, 22, 212, 8}},
      {"Static", "上传文件：", IDC_PROGRESS_LABEL, kHiddenChild, {7, 20, 216, 11}},
  };
  ui::register_dialog(IDD_PROGRESS, t);
}
