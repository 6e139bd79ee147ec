// IFrameOwner: the control as its window set (the inner window, the frame, the view) and
// the module's object see it. CVistrelCtrl implements it; the parts below the control
// reach it only through this, so none of them depends on the control's own code.
// The control outlives its window set, and clears the module's current control before
// it goes.
// Thread: the control's UI thread.
#pragma once

#include <string>

#include "platform/win/types.h"

namespace control {

class IFrameOwner {
 public:
  // The control's own window, the inner window's parent.
  virtual platform::win::Hwnd GetControlWindow() = 0;
  // The parent of the control window, else its owner, else none.
  virtual platform::win::Hwnd GetHostWindow() = 0;
  // The inner frame's window; none before the frame is made and after it is gone.
  virtual platform::win::Hwnd GetFrameWindow() = 0;
  virtual bool IsFullWindow() const = 0;
  virtual void ToggleFullWindow() = 0;
  virtual int GetSkinNumber() const = 0;
  virtual const std::string& GetCacheFolder() const = 0;
  virtual void AboutBox() = 0;

 protected:
  virtual ~IFrameOwner() = default;
};

}  // namespace control
