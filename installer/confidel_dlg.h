// CConfidelDlg: the settings dialog (resource 102, "软件设置"), shown when the program is
// started with neither "/install" nor "/uninstall". It holds only its two buttons; either
// closes it. Thread: the UI thread.
#pragma once

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/paint/image.h"

inline constexpr int IDD_CONFIDEL_DIALOG = 102;
inline constexpr int IDR_CONFIDEL_ICON = 128;

void RegisterConfidelDialog();

class CConfidelDlg : public platform::ui::Dialog {
 public:
  explicit CConfidelDlg(platform::win::Hwnd owner = platform::win::kNoWindow);

  // The program's icon, the window's big and small icon alike.
  const platform::ui::Image& icon() const { return m_hIcon; }

 protected:
  bool on_init_dialog() override;
  // While minimised the window shows its icon centred in its client area.
  void on_paint(platform::ui::Canvas& canvas) override;
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;

 private:
  platform::ui::Image m_hIcon;
};
