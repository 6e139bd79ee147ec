/*
 * Answers colour and metric queries from fixed tables in two switches, with no state, so a given
 * index gives the same answer on each call.
 */
#include "platform/ui/paint/system_colours.h"

namespace platform::ui {

Colour get_sys_color(int index) {
  switch (index) {
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
      return rgb(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
      return rgb(0, 0, 0);
    case COLOR_HIGHLIGHT:
      return rgb(0, 120, 215);
    case COLOR_BTNFACE:
      return rgb(240, 240, 240);
    case COLOR_BTNSHADOW:
      return rgb(160, 160, 160);
    case COLOR_GRAYTEXT:
      return rgb(109, 109, 109);
    case COLOR_3DDKSHADOW:
      return rgb(105, 105, 105);
    case COLOR_3DLIGHT:
      return rgb(227, 227, 227);
    // An unlisted index gets the same black as the text colours, so callers cannot tell it from a
    // real entry.
    default:
      return rgb(0, 0, 0);
  }
}

int get_system_metrics(int index) {
  switch (index) {
    // The vertical bar's width and the horizontal bar's height are equal.
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    default:
      return 0;
  }
}

}  // namespace platform::ui
