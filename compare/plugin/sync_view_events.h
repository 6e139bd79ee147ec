// What makes the synchronised views follow: the editor reactor ArxDbgEditorReactor1,
// which hears of every ZOOM command, and the message hook SyncViewHookProc, which sees the
// mouse messages of the drawing views.
// Thread: the host's UI thread. The manager and the counter must outlive both.
#pragma once

#include <string_view>

#include "compare/plugin/sync_view_manager.h"
#include "platform/cad/host/reactors.h"
#include "platform/win/types.h"

inline constexpr const char* kEditorReactorClass = "ArxDbgEditorReactor1";
inline constexpr const char* kEditorReactorParent = "AcEditorReactor";

// Mouse messages the hook looks at.
inline constexpr platform::win::Uint kWmLButtonUp = 0x0202;
inline constexpr platform::win::Uint kWmMButtonUp = 0x0208;
inline constexpr platform::win::Uint kWmMouseWheel = 0x020A;

class ArxDbgEditorReactor1 final : public platform::cad::EditorReactor {
 public:
  // `zoomSkips` is the module's counter of ZOOM ends to let pass (the difference walk
  // raises it once per ZOOM it sends).
  ArxDbgEditorReactor1(CSyncViewManager& views, int& zoomSkips)
      : m_views(views), m_zoomSkips(zoomSkips) {}

  void command_will_start(std::string_view name) override;
  void command_ended(std::string_view name) override { ZoomEnded(name); }
  void command_cancelled(std::string_view name) override { ZoomEnded(name); }
  void command_failed(std::string_view name) override { ZoomEnded(name); }

 private:
  void ZoomEnded(std::string_view name);
  CSyncViewManager& m_views;
  int& m_zoomSkips;
};

// The WH_GETMESSAGE hook: a button released over a synchronised view propagates it; a
// wheel step posts a left button-up to the view, so the propagation follows the step.
void SyncViewHookProc(CSyncViewManager& views, platform::win::Msg& msg);
