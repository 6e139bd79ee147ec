// Numbers of the UI kit stand-in that cross boundaries or that tests see: colours,
// message-box flags and results, input and control messages, key codes. They keep
// their Windows values.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace platform::ui {

using win::Hwnd;
using win::kNoWindow;
using win::LParam;
using win::LResult;
using win::Rect;
using win::Uint;
using win::WParam;

// COLORREF: red in the low byte, then green, then blue.
using Colour = std::uint32_t;
// Each channel is cut to its low 8 bits, so 256 becomes 0 instead of spilling into the next
// channel. rgb(43, 87, 154) gives 0x9A572B.
constexpr Colour rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned red_of(Colour c) {
  return c & 0xFF;
}
constexpr unsigned green_of(Colour c) {
  return (c >> 8) & 0xFF;
}
// The mask drops the top byte, so bits above the three channels do not reach the result.
constexpr unsigned blue_of(Colour c) {
  return (c >> 16) & 0xFF;
}

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// Right and bottom are outside: a rectangle from 0 to 10 holds 0 to 9. Neighbours that share an
// edge never both contain a point, and an empty rectangle contains none.
inline bool contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Message-box buttons, icons and default button (MB_ flags).
inline constexpr Uint MB_OK = 0x0;
inline constexpr Uint MB_OKCANCEL = 0x1;
inline constexpr Uint MB_ABORTRETRYIGNORE = 0x2;
inline constexpr Uint MB_YESNOCANCEL = 0x3;
inline constexpr Uint MB_YESNO = 0x4;
inline constexpr Uint MB_RETRYCANCEL = 0x5;
// The button sets are numbers, not separate bits: MB_YESNOCANCEL (3) has the bits of both 1 and 2.
// Mask first, then compare: 0x124 & 0xF is 4, MB_YESNO.
inline constexpr Uint MB_TYPEMASK = 0xF;
inline constexpr Uint MB_ICONERROR = 0x10;
inline constexpr Uint MB_ICONQUESTION = 0x20;
// Has the bits of both MB_ICONERROR and MB_ICONQUESTION, so a plain bit test would take a warning
// for either one. Compare after MB_ICONMASK.
inline constexpr Uint MB_ICONWARNING = 0x30;
inline constexpr Uint MB_ICONINFORMATION = 0x40;
inline constexpr Uint MB_ICONMASK = 0xF0;
inline constexpr Uint MB_DEFBUTTON1 = 0x000;
inline constexpr Uint MB_DEFBUTTON2 = 0x100;
inline constexpr Uint MB_DEFBUTTON3 = 0x200;
// Selects the default button's digit: 0x124 & 0xF00 is 0x100, the second button.
inline constexpr Uint MB_DEFMASK = 0xF00;

// Dialog and message-box results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Messages beyond those of platform/win (Windows values).
inline constexpr Uint WM_GETTEXTLENGTH = 0x000E;
inline constexpr Uint WM_NOTIFY = 0x004E;
inline constexpr Uint WM_CONTEXTMENU = 0x007B;
inline constexpr Uint WM_KEYUP = 0x0101;
inline constexpr Uint WM_HSCROLL = 0x0114;
inline constexpr Uint WM_VSCROLL = 0x0115;
inline constexpr Uint WM_MOUSEMOVE = 0x0200;
inline constexpr Uint WM_LBUTTONDOWN = 0x0201;
inline constexpr Uint WM_LBUTTONUP = 0x0202;
inline constexpr Uint WM_LBUTTONDBLCLK = 0x0203;
inline constexpr Uint WM_RBUTTONDOWN = 0x0204;
inline constexpr Uint WM_RBUTTONUP = 0x0205;
inline constexpr Uint WM_MOUSEWHEEL = 0x020A;
inline constexpr Uint WM_MOUSELEAVE = 0x02A3;
inline constexpr Uint MK_LBUTTON = 0x0001;
inline constexpr int WHEEL_DELTA = 120;

// Mouse messages carry the point in lparam as Windows packs it.
constexpr LParam make_point_lparam(int x, int y) {
  // Each coordinate keeps its low 16 bits, so a negative x cannot overwrite y: (-5, 10) packs as
  // 0x000AFFFB. Working in unsigned 32 bits keeps the shift of a large y well defined.
  return static_cast<LParam>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(x & 0xFFFF));
}
constexpr Point point_from_lparam(LParam l) {
  // The cast to 16 signed bits brings negative coordinates back: 0xFFFB becomes -5. Only -32768 to
  // 32767 survive the round trip; 40000 comes back as -25536.
  return Point{static_cast<std::int16_t>(l & 0xFFFF),
               static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
}
// WM_COMMAND: the notice code in the high word of wparam, the control id in the low.
constexpr WParam make_command_wparam(int id, int notice) {
  // Both parts are cut to 16 bits, so neither can disturb the other: id 100 with EN_CHANGE
  // (0x0300) gives 0x03000064.
  return (static_cast<WParam>(notice & 0xFFFF) << 16) | static_cast<WParam>(id & 0xFFFF);
}
constexpr int command_id(WParam w) {
  return static_cast<int>(w & 0xFFFF);
}
// The result is 0 to 65535, without a sign: a negative notice packed by make_command_wparam does
// not come back as itself; -551 would return as 64985.
constexpr int command_notice(WParam w) {
  return static_cast<int>((w >> 16) & 0xFFFF);
}

// Virtual keys.
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;

// Button notices and messages.
inline constexpr int BN_CLICKED = 0;
inline constexpr int BN_DOUBLECLICKED = 5;
inline constexpr Uint BM_GETCHECK = 0x00F0;
inline constexpr Uint BM_SETCHECK = 0x00F1;
inline constexpr Uint BM_CLICK = 0x00F5;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
// Edit notices and messages.
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr Uint EM_GETSEL = 0x00B0;
inline constexpr Uint EM_SETSEL = 0x00B1;
inline constexpr Uint EM_REPLACESEL = 0x00C2;
inline constexpr Uint EM_SETREADONLY = 0x00CF;
// Combo box and list box.
inline constexpr int CBN_SELCHANGE = 1;
// The same number as CBN_SELCHANGE, so a WM_COMMAND handler needs the control id to tell a list
// box from a combo box.
inline constexpr int LBN_SELCHANGE = 1;
inline constexpr int LBN_DBLCLK = 2;
inline constexpr Uint CB_ADDSTRING = 0x0143;
inline constexpr Uint CB_GETCOUNT = 0x0146;
inline constexpr Uint CB_GETCURSEL = 0x0147;
inline constexpr Uint CB_RESETCONTENT = 0x014B;
inline constexpr Uint CB_SETCURSEL = 0x014E;
inline constexpr Uint LB_ADDSTRING = 0x0180;
inline constexpr Uint LB_SETCURSEL = 0x0186;
inline constexpr Uint LB_GETCURSEL = 0x0188;
inline constexpr Uint LB_GETCOUNT = 0x018B;
// Item indexes start at 0, so -1 cannot be mistaken for a selected item.
inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;
// Progress bar (32-bit range), trackbar, scroll bar, tab control.
inline constexpr Uint PBM_SETPOS = 0x0402;
inline constexpr Uint PBM_SETRANGE32 = 0x0406;
inline constexpr Uint PBM_GETRANGE = 0x0407;
inline constexpr Uint PBM_GETPOS = 0x0408;
// Numbers from 0x0400 up belong to the control's class on Windows, so such a message has a meaning
// only together with the kind of control it is sent to.
inline constexpr Uint TBM_GETPOS = 0x0400;
inline constexpr Uint TBM_SETPOS = 0x0405;
inline constexpr Uint SBM_SETPOS = 0x00E0;
inline constexpr Uint SBM_GETPOS = 0x00E1;
inline constexpr Uint TCM_GETCURSEL = 0x130B;
inline constexpr Uint TCM_SETCURSEL = 0x130C;
// Negative, so it must travel in a signed field and not through command_notice.
inline constexpr int TCN_SELCHANGE = -551;
// WM_HSCROLL / WM_VSCROLL codes.
inline constexpr int SB_LINELEFT = 0;
inline constexpr int SB_LINERIGHT = 1;
inline constexpr int SB_PAGELEFT = 2;
inline constexpr int SB_PAGERIGHT = 3;
inline constexpr int SB_THUMBPOSITION = 4;

// Styles of controls (Windows values) that change how a control behaves here.
inline constexpr Uint WS_TABSTOP = 0x00010000;
inline constexpr Uint WS_GROUP = 0x00020000;
inline constexpr Uint WS_BORDER = 0x00800000;
inline constexpr Uint WS_VSCROLL = 0x00200000;
inline constexpr Uint WS_SYSMENU = 0x00080000;
inline constexpr Uint WS_THICKFRAME = 0x00040000;  // a resizable border
// From here on one bit means different things by control: 0x1 is BS_DEFPUSHBUTTON, ES_CENTER,
// LBS_NOTIFY or SBS_VERT. Know the control's kind before testing it.
inline constexpr Uint BS_PUSHBUTTON = 0x0;
inline constexpr Uint BS_DEFPUSHBUTTON = 0x1;
inline constexpr Uint BS_CHECKBOX = 0x2;
inline constexpr Uint BS_AUTOCHECKBOX = 0x3;
inline constexpr Uint BS_RADIOBUTTON = 0x4;
inline constexpr Uint BS_AUTORADIOBUTTON = 0x9;
inline constexpr Uint BS_GROUPBOX = 0x7;
// Button types are numbers to compare after this mask: BS_AUTORADIOBUTTON (9) also has the bit of
// BS_DEFPUSHBUTTON (1).
inline constexpr Uint BS_TYPEMASK = 0xF;
inline constexpr Uint ES_CENTER = 0x1;
inline constexpr Uint ES_RIGHT = 0x2;
inline constexpr Uint ES_MULTILINE = 0x4;
inline constexpr Uint ES_PASSWORD = 0x20;
inline constexpr Uint ES_AUTOHSCROLL = 0x80;
inline constexpr Uint ES_READONLY = 0x800;
inline constexpr Uint ES_NUMBER = 0x2000;
inline constexpr Uint SS_LEFT = 0x0;
inline constexpr Uint SS_CENTER = 0x1;
inline constexpr Uint SS_RIGHT = 0x2;
inline constexpr Uint SS_BITMAP = 0xE;
inline constexpr Uint SS_ETCHEDHORZ = 0x10;
// Five bits wide, because SS_ETCHEDHORZ is 0x10. SS_NOTIFY lies outside and can be added to any
// type.
inline constexpr Uint SS_TYPEMASK = 0x1F;
inline constexpr Uint SS_NOTIFY = 0x100;
inline constexpr Uint CBS_DROPDOWN = 0x2;
// Includes the bit of CBS_DROPDOWN, so testing for that bit alone matches both kinds.
inline constexpr Uint CBS_DROPDOWNLIST = 0x3;
inline constexpr Uint CBS_SORT = 0x100;  // items are kept in text order
inline constexpr Uint LBS_NOTIFY = 0x1;
inline constexpr Uint LBS_SORT = 0x2;  // items are kept in text order
inline constexpr Uint LVS_REPORT = 0x1;
// An extended style, kept apart from the LVS_ styles on Windows; do not mix it into the same word
// as LVS_REPORT.
inline constexpr Uint LVS_EX_CHECKBOXES = 0x4;
inline constexpr Uint SBS_VERT = 0x1;
inline constexpr Uint TBS_VERT = 0x2;
inline constexpr Uint DS_MODALFRAME = 0x80;
inline constexpr Uint DS_SETFONT = 0x40;

}  // namespace platform::ui
