// The view text of an opening, "layout,x1,y1,x2,y2": the layout to make current ("Model"
// when empty) and the window to zoom to. Any other number of fields is no view text.
// Thread: the host's UI thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/cad/host/host_api.h"

struct CViewText {
  std::string layout;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Exactly five ","-separated fields (empty ones kept); numbers are the leading decimal
// number of their field, 0 when there is none.
std::optional<CViewText> ParseViewText(std::string_view text);

// Zooms the current document's view to the window, as a view record made from the
// current view: its perspective and clipping bits of VIEWMODE kept (others dropped), its
// clip distances too, except in a layout's paper space, where they are 0.
void ZoomToWindow(platform::cad::Host& host, double x1, double y1, double x2, double y2);
// Makes the layout current and zooms to the window.
void ShowViewText(platform::cad::Host& host, const CViewText& view);
