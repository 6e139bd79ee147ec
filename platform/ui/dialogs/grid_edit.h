// What the grid control (grid.h) tells and asks about its in-place editing: why an edit
// started and why it ended (bits, as the kit numbers them), the end-of-edit record it
// sends, the moves of its move routine and the colours a program may give it.
#pragma once

#include "platform/ui/dialogs/grid_item.h"

namespace platform::ui {

// Why an edit ended (GridEditEnd::reason).
inline constexpr Uint kGridEndNone = 0x0000;  // by code, a click elsewhere, the focus going
inline constexpr Uint kGridEndEscape = 0x0001;
inline constexpr Uint kGridEndLeft = 0x0002;
inline constexpr Uint kGridEndRight = 0x0004;
inline constexpr Uint kGridEndUp = 0x0008;
inline constexpr Uint kGridEndEnter = 0x0010;
inline constexpr Uint kGridEndDown = 0x0020;
inline constexpr Uint kGridEndTab = 0x0040;
inline constexpr Uint kGridEndShift = 0x0080;  // with kGridEndTab: Shift+Tab
inline constexpr Uint kGridEndHome = 0x0100;
inline constexpr Uint kGridEndEnd = 0x0200;
inline constexpr Uint kGridEndF4 = 0x0400;

// Why an edit started.
inline constexpr Uint kGridStartByCode = 0x0000;
inline constexpr Uint kGridStartByDoubleClick = 0x0001;
inline constexpr Uint kGridStartByChar = 0x0002;
inline constexpr Uint kGridStartByEnter = 0x0004;
inline constexpr Uint kGridStartByClick = 0x0008;
inline constexpr Uint kGridStartByF2 = 0x0400;
inline constexpr Uint kGridStartByF4 = 0x0800;

// The kit's registered end-of-edit message: wparam = the control id,
// lparam = a pointer to the grid's GridEditEnd record, valid until its next edit ends.
inline constexpr Uint kMsgGridEndInPlaceEdit = 0xC1E0;

struct GridEditEnd {
  GridItem* item = nullptr;
  GridRow* row = nullptr;
  int column = 0;
  Uint reason = kGridEndNone;
};

// The moves of the grid's move routine.
enum class GridMove {
  kLeft,
  kRight,
  kUp,
  kDown,
  kNext,      // to the right; from a row's last cell to the next row's first
  kPrevious,  // to the left; from a row's first cell to the previous row's last
  kHome,      // the row's first cell
  kEnd,       // the row's last cell
};

// What a key pressed during an edit goes to.
enum class GridEditKey {
  kConsumed,  // handled already
  kEditBox,   // the edit box: caret, selection, deletion, options
  kGrid,      // the grid: it ends the edit when the key is an end key
};

// Colours of the grid's parts; kDefaultColour keeps the visual manager's.
struct GridColours {
  Colour background = kDefaultColour;
  Colour header = kDefaultColour;  // column and row header faces
  Colour header_text = kDefaultColour;
  Colour lines = kDefaultColour;
  Colour selection = kDefaultColour;  // the selected cell
  Colour selected_row = kDefaultColour;
  Colour selected_text = kDefaultColour;
};

}  // namespace platform::ui
