// CStartupObserver: what the splash tells the part that prepares the main window while
// it is up, so that slow work (the browser engine's start) runs during the splash's
// waits. Every call has an empty default; none may show anything or change the splash's
// course.
// Thread: the UI thread, inside the splash's modal loop.
#pragma once

class CStartupObserver {
 public:
  // The splash is shown; the probe has not run yet (the settings are not loaded).
  virtual void OnSplashShown() {}
  // The probe is about to remove the browser cache folder with everything in it.
  virtual void OnBrowserCacheRemoving() {}
  // The server answered the probe (its version step is done); the main window follows
  // once the splash ends.
  virtual void OnServerAnswered() {}

 protected:
  ~CStartupObserver() = default;
};
