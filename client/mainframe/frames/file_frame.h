// CFileFrame: the frame of every secondary window of the client (resource 212): page
// windows (CFileView), the design window and the drawing viewers. It is owned by the main
// window, has no menu, takes the request's title (CAtelionApp::m_strRequestTitle) and,
// for a browser pop-up (CAtelionApp::m_bPopupWindow), stays above every other window.
// Closing it tells the main page (WM_CLIENT_COMMAND 903); enabling or disabling it does
// the same to the kit's frames after it in the Z order.
//
// The frames of this process are kept in one list until their windows are gone; the main
// window closes them all (CloseFileFrames) before its browser engine ends.
//
// Thread: the main (UI) thread.
#pragma once

#include <memory>

#include "platform/result.h"
#include "platform/ui/frames/frame.h"

class CAtelionApp;

// The view of a secondary frame, made by the frame over its whole client area.
class CFrameView : public platform::ui::Window {
 public:
  // The view's window, a child of the frame; an error when its WM_CREATE refused.
  platform::Result<void> Create(platform::win::Hwnd hFrame, const platform::win::Rect& rect);
  // Runs once the frame is up (CView::OnInitialUpdate).
  virtual void OnInitialUpdate() {}
  // Whether the view shows a browser of the client's engine (a page window's), which goes
  // when the engine ends.
  virtual bool ShowsEngineBrowser() const { return false; }

 protected:
  virtual const char* ViewClassName() const = 0;
  // WM_CREATE answered -1: the view is not made.
  void FailCreate() { m_bCreateFailed = true; }

 private:
  bool m_bCreateFailed = false;
};

class CFileFrame : public platform::ui::Frame {
 public:
  // `app` must outlive the frame.
  explicit CFileFrame(CAtelionApp& app) : m_app(app) {}
  ~CFileFrame() override;

  // Makes the frame owned by the main window with `view` inside; the view's initial
  // update runs at once. An error when the frame or its view cannot be made.
  platform::Result<void> LoadFrame(std::unique_ptr<CFrameView> view);
  CFrameView* GetActiveView() const { return m_view.get(); }

 protected:
  platform::win::LResult window_proc(platform::win::Uint message, platform::win::WParam wparam,
                                     platform::win::LParam lparam) override;
  void on_close() override;

 private:
  void OnCreate();
  void OnEnable(bool bEnable);
  void PlaceView();

  CAtelionApp& m_app;
  std::unique_ptr<CFrameView> m_view;
};

// Loads a new frame with `view` into this process's list; the frame, or null when it
// could not be made.
CFileFrame* CreateFileFrame(CAtelionApp& app, std::unique_ptr<CFrameView> view);
// The secondary frames whose windows are still there.
int OpenFileFrameCount();
// Closes every secondary frame and forgets them (the main window, before its engine ends).
void CloseFileFrames();
// Closes the page windows alone (their browsers went with an engine that ended).
void CloseBrowserFileFrames();
