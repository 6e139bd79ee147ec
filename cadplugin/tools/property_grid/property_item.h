// The records of the property grid (property_grid.h): item kinds and edit modes, the value
// of an item, sections, the handler of custom items and the grid's messages.
// Thread: the grid's UI thread.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cadplugin/tools/property_grid/ole_date.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/paint/ui_types.h"

// Sent to the grid's owner (or parent): wparam = the id of the item the user changed.
inline constexpr platform::ui::Uint WM_GRID_ITEM_CHANGED = platform::win::WM_USER + 486;
// Sent by the grid to itself when its drop-down list picked: wparam = the list's selection.
inline constexpr platform::ui::Uint WM_GRID_LIST_PICKED = platform::win::WM_USER + 487;
// To the owner: wparam = the id of a list item whose "..." button was pressed. From the
// in-place editor to the grid: wparam = a pointer to the edited text (std::string).
inline constexpr platform::ui::Uint WM_GRID_TEXT_DONE = platform::win::WM_USER + 488;
// From the calendar to the grid.
inline constexpr platform::ui::Uint WM_GRID_DATE_PICKED = platform::win::WM_USER + 489;

// Control ids of the grid's children.
inline constexpr int kPropertyGridScrollBarId = 1000;
inline constexpr int kPropertyGridEditorId = 1000;
inline constexpr int kPropertyGridListId = 19230;

enum PropertyItemKind : int {
  KindCustom = 0,
  KindString = 1,
  KindText = 2,
  KindInteger = 3,
  KindDouble = 4,
  KindCombo = 5,
  KindBool = 6,
  KindDate = 7,
  KindDateTime = 8,
  KindFile = 9,
  KindFolder = 10,
  KindColor = 11,
  KindFont = 12,
  KindCheck = 13,
  KindList = 14,
};

enum PropertyEditMode : int {
  EditCustom = 0,  // the custom handler takes the mouse itself
  EditInPlace = 1,
  EditDropDown = 2,
  EditDialog = 3,
  EditCheck = 4,
  EditDropDownButton = 5,
};

// The part of a LOGFONT the grid keeps: lfHeight (negative: character height in pixels),
// lfWeight, lfItalic and lfFaceName.
struct PropertyFont {
  std::string face;
  int height = -12;
  int weight = 400;
  bool italic = false;
  bool operator==(const PropertyFont&) const = default;
};

class CPropertyGridCustomItem;

// The value AddItem takes; which alternative fits depends on the kind.
using PropertyValue = std::variant<std::string, int, double, bool, COleDateTime,
                                   platform::ui::Colour, PropertyFont, CPropertyGridCustomItem*>;

// Draws and edits the value of a KindCustom item; the grid does not own it, and it must
// outlive the grid's item.
class CPropertyGridCustomItem {
 public:
  virtual ~CPropertyGridCustomItem() = default;
  virtual int GetEditMode() = 0;
  virtual void DrawValue(platform::ui::Canvas& canvas, const platform::ui::Rect& value_rect,
                         bool selected) = 0;
  virtual void OnAdded() {}
  // True takes the mouse until the button is released.
  virtual bool OnLButtonDown(const platform::ui::Rect& value_rect, platform::ui::Point p) {
    (void)value_rect;
    (void)p;
    return false;
  }
  virtual void OnMouseMove(const platform::ui::Rect& value_rect, platform::ui::Point p) {
    (void)value_rect;
    (void)p;
  }
  virtual void OnLButtonUp(const platform::ui::Rect& value_rect, platform::ui::Point p) {
    (void)value_rect;
    (void)p;
  }
  virtual std::string GetEditText() { return {}; }
  // False rejects the text: nothing is stored or reported.
  virtual bool SetEditText(const std::string& text) {
    (void)text;
    return false;
  }
  virtual void ShowDropDown(const platform::ui::Rect& r) { (void)r; }
  // True when the value changed.
  virtual bool EditInDialog() { return false; }
};

struct PropertyItem {
  int id = 0;
  bool enabled = true;
  bool undefined = false;
  PropertyItemKind kind = KindString;
  std::string name;
  std::vector<std::string> options;
  int index = 0;
  double number = 0;
  std::string text;
  bool flag = false;
  COleDateTime date;
  platform::ui::Colour color = 0;
  PropertyFont font;
  CPropertyGridCustomItem* handler = nullptr;
  platform::ui::Rect nameRect;
  platform::ui::Rect valueRect;
};

struct PropertySection {
  int id = 0;
  std::string title;
  bool collapsed = false;
  std::vector<PropertyItem> items;
  platform::ui::Rect boxRect;
  platform::ui::Rect titleRect;
};

// The edit mode of a kind (the handler's for KindCustom).
int GetEditMode(const PropertyItem& item);
