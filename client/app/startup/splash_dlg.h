// CSplashDlg: the picture window of the client's start (resource 163). While it is up
// the settings are loaded, a server address is made sure of (the options are offered
// when there is none), the platform server is probed and the browser cache emptied
// when the server's pages are newer or "-clear" asked for it.
// do_modal answers IDOK when start-up continues and IDCANCEL when the program is to
// end; the dialog shows every message of its own, and Failure() says why it ended when
// no server was reached.
// Thread: the UI thread; everything runs in the dialog's modal loop.
#pragma once

#include <string>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/paint/image.h"

class CAtelionApp;
class CStartupObserver;

inline constexpr int IDD_SPLASH = 163;
inline constexpr int IDB_SPLASH = 196;  // the built-in picture, 860 x 540
inline constexpr int kSplashPictureWidthPx = 860;
inline constexpr int kSplashPictureHeightPx = 540;

// Timer 1001 runs the probe; timer 1002 ends the dialog after an answering probe.
inline constexpr platform::win::Uint kSplashProbeTimer = 1001;
inline constexpr platform::win::Uint kSplashEndTimer = 1002;
// The probe starts this long after the splash shows: later after "-autostart", when
// the machine is still busy starting.
inline constexpr platform::win::Uint kSplashProbeDelayMs = 500;
inline constexpr platform::win::Uint kSplashAutoStartProbeDelayMs = 10000;
// The splash stays up this long after the server answered.
inline constexpr platform::win::Uint kSplashEndDelayMs = 1000;

inline constexpr const char* kSplashUnreachableFormat =
    "无法访问[%s]服务器，请检查服务是否正确，是否重新设置？";
inline constexpr const char* kSplashPictureName = "Splash.png";
// Why the start reached no server, for the line the program ends with.
inline constexpr const char* kStartNoServerAddress =
    "no server address (HomeUrl) is set, and the options gave none";
inline constexpr const char* kStartServerUnreachableFormat = "the server %s did not answer";

// Adds template 163 and the built-in picture to the resources (done by the constructor).
void RegisterSplashResources();

class CSplashDlg : public platform::ui::Dialog {
 public:
  // `app` and `pObserver` (may be null) must outlive the dialog.
  explicit CSplashDlg(CAtelionApp& app, CStartupObserver* pObserver = nullptr);

  // The picture shown (Splash.png beside the program, else the built-in one).
  const platform::ui::Image& Picture() const { return m_picture; }
  // Why the dialog ended without reaching a server; "" when it reached one, or when the
  // session's end stopped it.
  const std::string& Failure() const { return m_strFailure; }

 protected:
  bool on_init_dialog() override;
  void on_timer(platform::win::Uint id) override;
  void on_paint(platform::ui::Canvas& canvas) override;
  bool on_erase_background(platform::ui::Canvas& canvas) override;

 private:
  void Probe();

  CAtelionApp& m_app;
  CStartupObserver* m_pObserver;
  platform::ui::Image m_picture;
  std::string m_strFailure;
};
