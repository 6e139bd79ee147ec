// CPropertyGrid: an owner-drawn child window that shows named values in two columns, names
// left of a movable divider (the gutter) and values right of it, grouped in sections that
// collapse and expand. Each value's kind decides how it shows and how it is edited: typed in
// place, picked from a drop-down list or a month calendar, ticked, or changed in a dialog
// behind a "..." button. Every edit the user completes is sent (never posted) to the owner,
// or the parent when there is none, as WM_GRID_ITEM_CHANGED with the item's id.
//
// The rectangles used for hit tests are those of the last paint. There is no screen here,
// so the grid lays itself out again before it handles input whenever it was repainted
// since, as Windows paints a window between two inputs.
//
// Thread: the window's UI thread. The owner's handler of a notice runs inside the grid's
// own message handling and may call any operation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadplugin/tools/property_grid/property_item.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/windows/window.h"

namespace platform::cad::plot {
class PlotSettingsValidator;
struct LayoutSettings;
}  // namespace platform::cad::plot

class CPropertyGrid : public platform::ui::Window {
 public:
  using Rect = platform::ui::Rect;
  using Point = platform::ui::Point;
  using Colour = platform::ui::Colour;

  CPropertyGrid();
  ~CPropertyGrid() override;

  // Creates the grid as a child window (WS_CHILD is added); InitControl runs on creation.
  platform::Result<void> Create(platform::ui::Uint style, const Rect& rect,
                                platform::ui::Hwnd parent, int id);
  void InitControl();

  void SetGutterWidth(int pixels);
  // The name text colour; the value text follows when it had the old text colour.
  void SetTextColor(Colour colour);
  void SetTitleColor(Colour colour);
  void SetBackColor(Colour colour);
  void SetShadeColor(Colour colour);

  // Sections: a new id every time; beforeId names the section to insert before (-1, or an
  // id of no section, appends).
  int AddSection(const std::string& title, bool collapsed = false, int beforeId = -1);
  // Removes the section and its items; repaints nothing and keeps the focus, the selection
  // and an open editor, which look their item up by id from then on.
  bool RemoveSection(int id);

  // The general add: -1 for an unknown section, a name the section holds already, or a
  // value that does not fit the kind.
  int AddItem(int sectionId, PropertyItemKind kind, const std::string& name,
              const PropertyValue& value, bool enabled = true, bool undefined = false);
  int AddStringItem(int sectionId, const std::string& name, const std::string& text,
                    bool enabled = true);
  int AddTextItem(int sectionId, const std::string& name, const std::string& text,
                  bool enabled = true);
  // An empty format shows the number with "%g".
  int AddDoubleItem(int sectionId, const std::string& name, double number,
                    const std::string& format = "", bool enabled = true, bool undefined = false);
  int AddComboItem(int sectionId, const std::string& name, const std::vector<std::string>& choices,
                   int index, bool enabled = true, bool undefined = false);
  int AddListItem(int sectionId, const std::string& name, const std::vector<std::string>& choices,
                  int index, bool enabled = true, bool undefined = false);
  int AddBoolItem(int sectionId, const std::string& name, bool value, bool enabled = true,
                  bool undefined = false);

  // False for an unknown id, an undefined item or a kind without such a value.
  bool GetItemText(int id, std::string& text) const;
  bool GetItemDouble(int id, double& value) const;
  bool GetItemBool(int id, bool& value) const;
  // These repaint and report nothing.
  bool SetItemText(int id, const std::string& text);
  bool SetItemDouble(int id, double value);
  bool EnableItem(int id, bool enabled);

  PropertySection* FindSection(int id);
  PropertyItem* FindItem(int id);
  const PropertyItem* FindItem(int id) const;

  void ExpandAll(bool expand);
  void ExpandSection(int id, bool expand);
  void FocusNext();
  void FocusPrevious();

  // Fills the option lists of the items among `ids` with the media of `plotter`, through
  // the active layout's settings (given back their own device afterwards) and the
  // validator; `localised` and `canonical` get every medium, `first_*` the first.
  void FillPaperSizeLists(const std::vector<int>& ids, const std::string& plotter,
                          platform::cad::plot::LayoutSettings& activeLayout,
                          platform::cad::plot::PlotSettingsValidator& validator,
                          std::vector<std::string>& localised, std::vector<std::string>& canonical,
                          std::string& first_localised, std::string& first_canonical);

  // What the grid shows and holds, for its owner and tests.
  int focused_section() const { return focusedSection_; }
  int selected_item() const { return selectedItem_; }
  int gutter() const { return gutter_; }
  int row_height() const { return rowHeight_; }
  const platform::ui::Font& font() const { return font_; }
  bool scroll_shown() const { return scrollShown_; }
  int GetScrollOffset() const;
  const Rect& button_rect() const { return buttonRect_; }
  const Rect& list_button_rect() const { return listButtonRect_; }
  const std::vector<PropertySection>& sections() const { return sections_; }
  // The open editor's window (in-place editor, list or calendar), or kNoWindow.
  platform::ui::Hwnd editor() const;
  // The display text of an item's value (an undefined item shows none).
  std::string ValueText(const PropertyItem& item) const;

  // The item dialogs' texts; empty OK and Cancel texts are taken at set-up.
  std::string yesText = "\xE6\x98\xAF";  // 是
  std::string noText = "\xE5\x90\xA6";   // 否
  std::string okText;
  std::string cancelText;
  std::string dateLabel = "Date";
  std::string timeLabel = "Time";

  void on_paint(platform::ui::Canvas& canvas) override;
  bool on_erase_background(platform::ui::Canvas& canvas) override;

 protected:
  platform::ui::LResult window_proc(platform::ui::Uint message, platform::ui::WParam wparam,
                                    platform::ui::LParam lparam) override;

 private:
  friend class PropertyGridEditors;

  // Layout and painting (property_grid_paint.cpp).
  void Layout();
  void LayoutIfPainted();
  void Paint(platform::ui::Canvas& canvas);
  void DrawSection(platform::ui::Canvas& canvas, PropertySection& section, int y, int width);
  void DrawItem(platform::ui::Canvas& canvas, PropertyItem& item, int y, int width);
  Rect GetCheckBoxRect(const Rect& valueRect) const;
  void Repaint();
  int ContentWidth() const;
  void RecalcScrollBar();

  // Input (property_grid_input.cpp).
  void OnVScroll(int code, int position);
  void ScrollTo(int position);
  void OnMouseWheel(int delta);
  void OnLButtonDown(Point p);
  void OnLButtonUp(Point p);
  void OnMouseMove(Point p);
  void OnLButtonDblClk(Point p);
  void OnKeyDown(int vk);
  void OnChar(char32_t c);
  // The element after the focused one: {section index, item index or -1}.
  std::optional<std::pair<int, int>> FindNextFocus() const;
  void FocusElement(std::pair<int, int> element);
  void ScrollFocusIntoView();
  void OpenEditor();

  // Editors (property_grid_editors.cpp) and dialogs (property_grid_dialogs.cpp).
  void OpenInPlaceEditor(const Rect& r);
  void OpenDropDown(const Rect& buttonRect);
  void OpenCalendar(const Rect& buttonRect);
  void DestroyEditor();
  void OnTextDone(const std::string& text);
  void OnListPicked(int selection);
  void OnDatePicked();
  void EditItemInDialog();
  void ReportChanged(int id);
  platform::ui::Hwnd Owner() const;

  std::vector<PropertySection> sections_;
  int focusedSection_ = -1;
  int selectedItem_ = -1;
  int gutter_ = 0;
  platform::ui::Font font_;
  platform::ui::Font boldFont_;
  bool hasFont_ = false;
  int rowHeight_ = 0;
  Rect buttonRect_;
  Rect listButtonRect_;
  // The open editor; a closed one waits in retiredEditor_ until the next close, so that a
  // control that reported a pick is not freed while its own handler still runs.
  std::unique_ptr<platform::ui::Window> editor_;
  std::unique_ptr<platform::ui::Window> retiredEditor_;
  bool buttonPressed_ = false;
  bool pointerInButton_ = false;
  bool valueClickArmed_ = false;
  bool customCapture_ = false;
  bool gutterDragging_ = false;
  Point dragPoint_;
  int nextSectionId_ = 0;
  int nextItemId_ = 0;
  Colour textColour_;
  Colour titleColour_;
  Colour backColour_;
  Colour shadeColour_;
  Colour highlightColour_;
  Colour highlightTextColour_;
  Colour valueTextColour_;
  Colour disabledValueTextColour_;
  std::unique_ptr<platform::ui::ScrollBar> scrollBar_;
  bool scrollShown_ = false;
  int scrollPos_ = 0;
  bool layoutDue_ = true;
};
