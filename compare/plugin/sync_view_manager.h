// CSyncViewManager: the drawings whose views follow each other. When the view of one
// synchronised drawing moves (a mouse wheel step, a pan, a ZOOM typed there), the same
// window of world coordinates is sent as "ZOOM W" into every other one.
//
// Two counters keep the sent ZOOMs from starting propagations of their own: this
// manager's m_nSkipZooms (one per ZOOM it sent) and the editor reactor's counter (one per
// ZOOM the difference walk sent).
// Thread: the host's UI thread (the message hook and the reactor call it there). The
// host must outlive the manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cad/db/geometry.h"

namespace platform::cad {
class Host;
}

// The main frame's "tile vertically" command.
inline constexpr unsigned kIdWindowTileVert = 57652;

class CSyncViewManager {
 public:
  explicit CSyncViewManager(platform::cad::Host& host) : m_host(host) {}

  // Keeps the paths that name open documents (with their windows) and synchronising as
  // `enable` says; those documents are shown maximised, all others minimised, and the
  // shown ones are tiled side by side. False, nothing rearranged, when fewer than two
  // paths are open. An automation error is shown; the windows are tiled all the same.
  bool SetDocuments(const std::vector<std::string>& paths, bool enable);
  // True when two or more documents are synchronised and `wnd`'s parent is one of their
  // windows (a drawing view).
  bool IsSyncedView(std::uint32_t wnd) const;
  // Sends the current view's world window into every other synchronised drawing; with a
  // window given, only when it is the current view's. Nothing when the view has not moved.
  void PropagateView(std::uint32_t wnd);
  // True (and a ZOOM is pending) when the active document is a synchronised one.
  bool IsActiveDocumentSynced();
  void OnZoomStarted();
  void OnZoomEnded();

  bool IsEnabled() const { return m_bEnabled != 0; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled ? 1 : 0; }
  const std::vector<std::string>& DocNames() const { return m_docNames; }
  int SkipZooms() const { return m_nSkipZooms; }

 private:
  void Clear();

  platform::cad::Host& m_host;
  std::vector<std::string> m_docNames;
  int m_bEnabled = 1;
  std::vector<std::uint32_t> m_docWindows;
  platform::cad::Point2d m_lastCorner1;
  platform::cad::Point2d m_lastCorner2;
  int m_bZoomPending = 0;
  // Set by a propagation that passed its first checks; cleared when a ZOOM starts, so it
  // means "this ZOOM was propagated already" and every later ZOOM is followed again.
  int m_bPropagated = 0;
  int m_nSkipZooms = 0;
};
