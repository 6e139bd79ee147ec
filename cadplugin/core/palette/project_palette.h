// The palette "(RIROVOZOZU)" in the palette set "Atelion图库（ATELION-STANDARD DRAWING）":
// the plug-in's window toward the platform. The client and the browser control send it
// command records (WM_COPYDATA); each becomes a drawing operation, a command line or an
// answer.
//
// Records are read whole or not at all: a cbData other than 4,160 or a text without its
// terminator is answered 0 and nothing is stored. Every accepted record becomes the last
// record. Codes 1, 13, 25, 41 and 45 are deferred: each is queued with its own texts and
// ids, and the queue runs in the order received once no record has come for 500 ms
// (timer 1920, restarted by each, then a WM_COMMAND 19318 to the palette itself), so no
// deferred record replaces another. Codes 5, 6, 42 and 46 type their commands at once; 47
// binds the references of its drawing at once and answers how many stayed unbound. 999
// and 54506 are answered. A record 41 while the check window is open is ignored, also
// when its turn comes in the queue; a 42 while the plot manager is open types nothing (42
// is never queued: those that come before the manager opens each type the command, and
// the command brings an open manager forward). A record 13 whose paths hold a control
// character, which the compare command would type into the command line, is refused with
// a line on the command line, answered -1 and not stored.
//
// The palette hosts the browser control (id 9009, filling the palette) and opens the
// client's drawing-library address (DwgLib) in it 2 s after start-up (timer 1922). When
// the control cannot be made (not registered) its box is shown, and the timer starts all
// the same, so the drawing the client started the host with is still taken over from
// "TmpDwgGetMsgData.ini". Characters that reach the palette go on to the control.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/drawing/cad_work_operate.h"
#include "common/vistrelx/vistrel_x.h"
#include "platform/cad/host/palettes.h"
#include "platform/win/types.h"

class CAcorelModule;

inline constexpr const char* kPaletteSetTitle = "Atelion图库（ATELION-STANDARD DRAWING）";
inline constexpr const char* kPaletteName = "(RIROVOZOZU)";

// The palette's timers and its deferred command.
inline constexpr platform::win::Uint kDeferredCommandTimer = 1920;
inline constexpr platform::win::Uint kDeferredCommandDelayMs = 500;
inline constexpr platform::win::Uint kFirstPageTimer = 1922;
inline constexpr platform::win::Uint kFirstPageDelayMs = 2000;
inline constexpr platform::win::WParam kDeferredCommandId = 19318;
// The answer to a record refused for what its texts hold.
inline constexpr platform::win::LResult kRefusedRecord = -1;
// The browser control's child id.
inline constexpr int kWebControlId = 9009;

class CProjectPalette {
 public:
  explicit CProjectPalette(CAcorelModule& module);
  CProjectPalette(const CProjectPalette&) = delete;
  CProjectPalette& operator=(const CProjectPalette&) = delete;

  // Adds the palette window to `set` and makes the control; false when the window could
  // not be made.
  bool Create(platform::cad::PaletteSet& set);
  platform::win::Hwnd window() const { return m_hWnd; }
  // The browser control's window, kNoWindow when it was not made.
  platform::win::Hwnd webControl() const { return m_webCtrl.GetSafeHwnd(); }
  // Deferred records not run yet.
  std::size_t pendingCount() const { return m_pending.size(); }

  // The record handler (WM_COPYDATA); its result is the sender's answer.
  platform::win::LResult OnCopyData(const platform::win::CopyDataStruct* data);
  // Runs the deferred records, oldest first (WM_COMMAND 19318).
  void OnDeferredCommand();
  // Takes over the drawing the client started the host with.
  void ReadDwgGetMsgIni();

 private:
  platform::win::LResult WindowProc(platform::win::Uint message, platform::win::WParam wparam,
                                    platform::win::LParam lparam);
  void OnTimer(platform::win::Uint id);
  void CreateWebControl();
  bool OpenPlatformPage();
  // The palette's rectangle in its own client coordinates.
  platform::win::Rect ClientRect() const;
  platform::win::LResult Answer(std::int32_t code, std::int32_t param);
  void Defer(std::int32_t code);
  // Record 47: the references of `path` bound, the drawing saved; how many stayed unbound.
  platform::win::LResult BindFromRecord(const std::string& path);
  void RunDeferred(std::int32_t code, const CLastCommand& record);

  // A deferred record with its own copy of the texts and ids it came with.
  struct DeferredRecord {
    std::int32_t code = 0;
    CLastCommand record;
  };

  CAcorelModule& m_module;
  CCADWorkOperate m_workOperate;
  CVistrelX m_webCtrl;
  platform::win::Hwnd m_hWnd = platform::win::kNoWindow;
  std::deque<DeferredRecord> m_pending;
  // True while the queue runs: a record run there may pump messages and the timer fire.
  bool m_bRunningDeferred = false;
};

// Creates the palette set and its palette (the last step of start-up), which start-up keeps
// until unload; null when the host made no palette set.
std::unique_ptr<CProjectPalette> CreatePaletteSet(CAcorelModule& module);
