/*
 * Keeps sections of typed property items and shows them as rows in a child window with a scroll
 * bar of its own. Items are found by id; adding stores the value in the field that belongs to the
 * item's kind, and the get and set methods refuse kinds they do not handle. Adding, collapsing and
 * expanding go through RecalcScrollBar, which ends in Repaint; Repaint marks the layout as due and
 * invalidates the window. window_proc passes input and the grid's own messages to the handlers,
 * and ReportChanged informs the owner window.
 */
#include "cadplugin/tools/property_grid/property_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/cad/plot/plot_validator.h"
#include "platform/ui/dialogs/control.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/paint/system_colours.h"

namespace ui = platform::ui;
namespace win = platform::win;

namespace {

// "Tahoma" at 8.5 points on a 96-dpi screen, when the parent has no font to give.
constexpr int kFallbackFontPx = 11;
// rowHeight is the height of "Gg" plus this.
constexpr int kRowPaddingPx = 4;

// Null when the variant holds another type; AddItem uses that to refuse a value that does not
// match the kind.
template <class T>
const T* value_as(const PropertyValue& value) {
  return std::get_if<T>(&value);
}

}  // namespace

// A custom item is asked through its handler and counts as EditCustom without one. Kinds not
// listed here, such as text, file, folder, colour and font, are edited in a dialog, and so is a
// new kind until it gets a case.
int GetEditMode(const PropertyItem& item) {
  switch (item.kind) {
    case KindCustom:
      return item.handler ? item.handler->GetEditMode() : EditCustom;
    case KindString:
    case KindInteger:
    case KindDouble:
      return EditInPlace;
    case KindCombo:
    case KindBool:
    case KindDate:
      return EditDropDown;
    case KindCheck:
      return EditCheck;
    case KindList:
      return EditDropDownButton;
    default:
      return EditDialog;
  }
}

// The value text starts in the same colour as the text, which is the condition SetTextColor tests
// to keep the two together.
CPropertyGrid::CPropertyGrid()
    : textColour_(ui::get_sys_color(ui::COLOR_WINDOWTEXT)),
      titleColour_(ui::get_sys_color(ui::COLOR_WINDOWTEXT)),
      backColour_(ui::get_sys_color(ui::COLOR_WINDOW)),
      shadeColour_(ui::get_sys_color(ui::COLOR_BTNFACE)),
      highlightColour_(ui::get_sys_color(ui::COLOR_HIGHLIGHT)),
      highlightTextColour_(ui::get_sys_color(ui::COLOR_HIGHLIGHTTEXT)),
      valueTextColour_(ui::get_sys_color(ui::COLOR_WINDOWTEXT)),
      disabledValueTextColour_(ui::get_sys_color(ui::COLOR_GRAYTEXT)) {}

CPropertyGrid::~CPropertyGrid() {
  // The children go before the grid's window, which would take theirs along.
  editor_.reset();
  retiredEditor_.reset();
  scrollBar_.reset();
}

platform::Result<void> CPropertyGrid::Create(ui::Uint style, const Rect& rect, ui::Hwnd parent,
                                             int id) {
  win::CreateParams params;
  params.class_name = "PropertyGridCtrl";
  // WS_CHILD is added to whatever style the caller gives. The fonts, row height and captions are
  // set later, when WM_CREATE reaches InitControl.
  params.style = style | win::WS_CHILD;
  params.parent = parent;
  params.rect = rect;
  return create(params, id);
}

void CPropertyGrid::InitControl() {
  gutter_ = client_rect().width() / 2;
  // A font that is already there is kept. Otherwise the parent's font is copied, and the bold one
  // is the same font at weight 700.
  if (!hasFont_) {
    const ui::Font* parent_font = ui::window_font(win::get_parent(hwnd()));
    font_ = parent_font ? *parent_font : ui::Font{"Tahoma", kFallbackFontPx, 400, false};
    boldFont_ = font_;
    boldFont_.weight = 700;
    hasFont_ = true;
  }
  // Must follow the choice of font, since the text is measured with it. RecalcScrollBar multiplies
  // this height by the number of rows.
  rowHeight_ = ui::measure_text(font_, "Gg").cy + kRowPaddingPx;
  (void)win::set_style(hwnd(), style() | ui::WS_CLIPCHILDREN);  // its own window: it is there
  // A caption that is already set wins; next comes the text of the parent's button with the same
  // id, so that the grid's buttons read like the dialog's; the fallback is used when the parent
  // has no such button.
  auto caption_of = [&](int id, std::string& text, const char* fallback) {
    if (!text.empty())
      return;
    text = fallback;
    if (ui::Window* button = ui::get_dlg_item(win::get_parent(hwnd()), id))
      text = button->text();
  };
  caption_of(ui::IDOK, okText, "\xE7\xA1\xAE\xE5\xAE\x9A");          // 确定
  caption_of(ui::IDCANCEL, cancelText, "\xE5\x8F\x96\xE6\xB6\x88");  // 取消
}

void CPropertyGrid::Repaint() {
  layoutDue_ = true;
  invalidate();
}

void CPropertyGrid::SetGutterWidth(int pixels) {
  gutter_ = pixels;
  Repaint();
}

void CPropertyGrid::SetTextColor(Colour colour) {
  // Compared before textColour_ changes: the value text follows only while it still has the old
  // text colour. With both black, setting red turns both red; a value text that is already blue
  // stays blue.
  if (valueTextColour_ == textColour_)
    valueTextColour_ = colour;
  textColour_ = colour;
  Repaint();
}

void CPropertyGrid::SetTitleColor(Colour colour) {
  titleColour_ = colour;
  Repaint();
}

void CPropertyGrid::SetBackColor(Colour colour) {
  backColour_ = colour;
  Repaint();
}

void CPropertyGrid::SetShadeColor(Colour colour) {
  shadeColour_ = colour;
  Repaint();
}

// Sections and items

int CPropertyGrid::AddSection(const std::string& title, bool collapsed, int beforeId) {
  PropertySection section;
  section.id = nextSectionId_++;
  section.title = title;
  section.collapsed = collapsed;
  // When no section has the id beforeId, find_if returns the end and the new section is appended.
  auto before = std::find_if(sections_.begin(), sections_.end(),
                             [&](const PropertySection& s) { return s.id == beforeId; });
  sections_.insert(before, std::move(section));
  RecalcScrollBar();
  // The section has been moved into the list by now, so its id is taken from the counter, which is
  // one ahead.
  return nextSectionId_ - 1;
}

bool CPropertyGrid::RemoveSection(int id) {
  auto found = std::find_if(sections_.begin(), sections_.end(),
                            [&](const PropertySection& s) { return s.id == id; });
  if (found == sections_.end())
    return false;
  sections_.erase(found);
  return true;
}

PropertySection* CPropertyGrid::FindSection(int id) {
  for (auto& section : sections_)
    if (section.id == id)
      return &section;
  return nullptr;
}

PropertyItem* CPropertyGrid::FindItem(int id) {
  for (auto& section : sections_)
    for (auto& item : section.items)
      if (item.id == id)
        return &item;
  return nullptr;
}

const PropertyItem* CPropertyGrid::FindItem(int id) const {
  // Shares the search of the other overload. The cast changes nothing in the grid, and the result
  // is handed out as const again.
  return const_cast<CPropertyGrid*>(this)->FindItem(id);
}

int CPropertyGrid::AddItem(int sectionId, PropertyItemKind kind, const std::string& name,
                           const PropertyValue& value, bool enabled, bool undefined) {
  PropertySection* section = FindSection(sectionId);
  // Names are unique within a section only: a second "Width" in the same section gives -1, while
  // another section may have its own.
  if (!section || std::any_of(section->items.begin(), section->items.end(),
                              [&](const PropertyItem& i) { return i.name == name; }))
    return -1;
  PropertyItem item;
  item.kind = kind;
  item.name = name;
  item.enabled = enabled;
  item.undefined = undefined;
  // A value of the wrong type would leave the item without one: refused like a bad section.
  bool fits = false;
  // Each kind keeps its value in one field of the item: combos and lists store an index rather
  // than the chosen text, and checks share the flag with bools. A new kind needs a case here, or
  // adding it gives -1.
  switch (kind) {
    case KindString:
    case KindText:
    case KindFile:
    case KindFolder:
      if (auto* text = value_as<std::string>(value))
        item.text = *text, fits = true;
      break;
    case KindInteger:
    case KindCombo:
    case KindList:
      if (auto* index = value_as<int>(value))
        item.index = *index, fits = true;
      break;
    case KindDouble:
      if (auto* number = value_as<double>(value))
        item.number = *number, fits = true;
      break;
    case KindBool:
    case KindCheck:
      if (auto* flag = value_as<bool>(value))
        item.flag = *flag, fits = true;
      break;
    case KindDate:
    case KindDateTime:
      if (auto* date = value_as<COleDateTime>(value))
        item.date = *date, fits = true;
      break;
    case KindColor:
      if (auto* colour = value_as<Colour>(value))
        item.color = *colour, fits = true;
      break;
    case KindFont:
      if (auto* font = value_as<PropertyFont>(value))
        item.font = *font, fits = true;
      break;
    case KindCustom:
      // A null handler is refused as well, because OnAdded is called through the stored pointer
      // below.
      if (auto* handler = value_as<CPropertyGridCustomItem*>(value); handler && *handler)
        item.handler = *handler, fits = true;
      break;
  }
  if (!fits)
    return -1;
  // The id is taken only once the value has been accepted, so a refused item uses up no number.
  item.id = nextItemId_++;
  section->items.push_back(std::move(item));
  // Called after the item is in its section with its id set, so the handler can already look it up
  // in the grid.
  if (kind == KindCustom)
    section->items.back().handler->OnAdded();
  RecalcScrollBar();
  return section->items.back().id;
}

int CPropertyGrid::AddStringItem(int sectionId, const std::string& name, const std::string& text,
                                 bool enabled) {
  return AddItem(sectionId, KindString, name, text, enabled, false);
}

int CPropertyGrid::AddTextItem(int sectionId, const std::string& name, const std::string& text,
                               bool enabled) {
  return AddItem(sectionId, KindText, name, text, enabled, false);
}

int CPropertyGrid::AddDoubleItem(int sectionId, const std::string& name, double number,
                                 const std::string& format, bool enabled, bool undefined) {
  int id = AddItem(sectionId, KindDouble, name, number, enabled, undefined);
  // A double item has no choices, so the first entry of options holds its printf-style format,
  // "%g" when none is given.
  if (id >= 0)
    FindItem(id)->options.push_back(format.empty() ? "%g" : format);
  return id;
}

int CPropertyGrid::AddComboItem(int sectionId, const std::string& name,
                                const std::vector<std::string>& choices, int index, bool enabled,
                                bool undefined) {
  // The index is not compared with the choices here. With three choices and index 5 the item is
  // added, but GetItemText returns false for it.
  int id = AddItem(sectionId, KindCombo, name, index, enabled, undefined);
  if (id >= 0)
    FindItem(id)->options = choices;
  return id;
}

int CPropertyGrid::AddListItem(int sectionId, const std::string& name,
                               const std::vector<std::string>& choices, int index, bool enabled,
                               bool undefined) {
  int id = AddItem(sectionId, KindList, name, index, enabled, undefined);
  if (id >= 0)
    FindItem(id)->options = choices;
  return id;
}

int CPropertyGrid::AddBoolItem(int sectionId, const std::string& name, bool value, bool enabled,
                               bool undefined) {
  return AddItem(sectionId, KindBool, name, value, enabled, undefined);
}

// On false `text` is left untouched. That covers an unknown id, an undefined item, a kind without
// text, and a combo or list whose index selects no choice, such as -1.
bool CPropertyGrid::GetItemText(int id, std::string& text) const {
  const PropertyItem* item = FindItem(id);
  if (!item || item->undefined)
    return false;
  switch (item->kind) {
    case KindString:
    case KindText:
    case KindFile:
    case KindFolder:
      text = item->text;
      return true;
    case KindCombo:
    case KindList:
      if (item->index < 0 || item->index >= static_cast<int>(item->options.size()))
        return false;
      text = item->options[item->index];
      return true;
    default:
      return false;
  }
}

bool CPropertyGrid::GetItemDouble(int id, double& value) const {
  const PropertyItem* item = FindItem(id);
  // Nothing is converted: an integer item gives false here, not its value as a double.
  if (!item || item->undefined || item->kind != KindDouble)
    return false;
  value = item->number;
  return true;
}

bool CPropertyGrid::GetItemBool(int id, bool& value) const {
  const PropertyItem* item = FindItem(id);
  if (!item || item->undefined || (item->kind != KindBool && item->kind != KindCheck))
    return false;
  value = item->flag;
  return true;
}

// Takes the four kinds that store text; a combo is refused although GetItemText can read one.
// Setting a value also ends the undefined state, so the getter answers from then on. The owner is
// not sent WM_GRID_ITEM_CHANGED for a change made this way.
bool CPropertyGrid::SetItemText(int id, const std::string& text) {
  PropertyItem* item = FindItem(id);
  if (!item || (item->kind != KindString && item->kind != KindText && item->kind != KindFile &&
                item->kind != KindFolder))
    return false;
  item->text = text;
  item->undefined = false;
  Repaint();
  return true;
}

bool CPropertyGrid::SetItemDouble(int id, double value) {
  PropertyItem* item = FindItem(id);
  if (!item || item->kind != KindDouble)
    return false;
  item->number = value;
  item->undefined = false;
  Repaint();
  return true;
}

bool CPropertyGrid::EnableItem(int id, bool enabled) {
  PropertyItem* item = FindItem(id);
  if (!item)
    return false;
  item->enabled = enabled;
  Repaint();
  return true;
}

void CPropertyGrid::ExpandAll(bool expand) {
  for (auto& section : sections_)
    section.collapsed = !expand;
  // Collapsing or expanding changes the number of rows, so a repaint alone would leave the scroll
  // range out of date.
  RecalcScrollBar();
}

void CPropertyGrid::ExpandSection(int id, bool expand) {
  if (PropertySection* section = FindSection(id)) {
    section->collapsed = !expand;
    RecalcScrollBar();
  }
}

// Scroll bar

int CPropertyGrid::ContentWidth() const {
  int width = client_rect().width();
  return scrollShown_ ? width - ui::get_system_metrics(ui::SM_CXVSCROLL) : width;
}

int CPropertyGrid::GetScrollOffset() const {
  // scrollPos_ keeps its value when the bar is hidden, so it must not be used directly: while the
  // bar is disabled or missing, the rows start at 0.
  return scrollBar_ && scrollBar_->enabled() ? scrollPos_ : 0;
}

void CPropertyGrid::RecalcScrollBar() {
  int rows = 0;
  // A section takes one row for its title plus one per item while it is open. An open section with
  // 5 items and a collapsed one make 6 + 1 = 7 rows, or 126 pixels at a row height of 18.
  for (const auto& section : sections_)
    rows += 1 + (section.collapsed ? 0 : static_cast<int>(section.items.size()));
  int content = rowHeight_ * rows;
  Rect client = client_rect();
  // The comparison is strict: content exactly as high as the client area still gets the bar.
  // Without a window neither branch runs and only the repaint request is made.
  if (hwnd() != ui::kNoWindow && content < client.height()) {
    if (scrollBar_) {
      scrollBar_->enable(false);
      scrollBar_->show(false);
    }
    scrollShown_ = false;
  } else if (hwnd() != ui::kNoWindow) {
    int bar_width = ui::get_system_metrics(ui::SM_CXVSCROLL);
    // The bar is created the first time it is needed and afterwards only shown or hidden. If
    // creation fails the pointer is emptied again, so the next call tries once more.
    if (!scrollBar_) {
      scrollBar_ = std::make_unique<ui::ScrollBar>();
      Rect at{client.right - bar_width, client.top, client.right, client.bottom};
      if (!scrollBar_
               ->create_control("ScrollBar", "", ui::SBS_VERT, at, hwnd(), kPropertyGridScrollBarId)
               .ok())
        scrollBar_.reset();
    }
    if (scrollBar_) {
      scrollBar_->enable(true);
      // Range, page and position are all in pixels, not rows. The position is limited to the
      // content height because the content may have become shorter since the last call.
      scrollBar_->set_range(0, content);
      scrollBar_->set_page(client.height());
      scrollPos_ = std::min(scrollPos_, content);
      scrollBar_->set_pos(scrollPos_);
      scrollBar_->show(true);
      scrollShown_ = true;
    }
  }
  Repaint();
}

// Messages

ui::Hwnd CPropertyGrid::Owner() const {
  // A window without an owner reports to its parent instead.
  ui::Hwnd owner = win::get_owner(hwnd());
  return owner != ui::kNoWindow ? owner : win::get_parent(hwnd());
}

void CPropertyGrid::ReportChanged(int id) {
  win::send_message(Owner(), WM_GRID_ITEM_CHANGED, static_cast<ui::WParam>(id), 0);
}

ui::Hwnd CPropertyGrid::editor() const {
  // The editor object can exist without a live window, so the handle is checked as well before it
  // is given out.
  return editor_ && editor_->hwnd() != ui::kNoWindow && win::is_window(editor_->hwnd())
             ? editor_->hwnd()
             : ui::kNoWindow;
}

bool CPropertyGrid::on_erase_background(ui::Canvas&) {
  return false;
}

ui::LResult CPropertyGrid::window_proc(ui::Uint message, ui::WParam wparam, ui::LParam lparam) {
  // A function rather than a value, because lparam holds a point only for the mouse messages that
  // call it.
  auto point = [&] { return ui::point_from_lparam(lparam); };
  switch (message) {
    case win::WM_CREATE:
      InitControl();
      return 0;
    case win::WM_DESTROY:
      // Both editors are released while the grid's window is still being destroyed, not left for
      // the destructor.
      DestroyEditor();
      retiredEditor_.reset();
      return 0;
    case win::WM_ERASEBKGND:
      // A nonzero answer tells the platform that the background is done, so it is not erased
      // before painting.
      return 1;
    case win::WM_SIZE:
      // The bar is moved here because RecalcScrollBar places it only when it creates it.
      if (scrollBar_) {
        Rect client = client_rect();
        int bar_width = ui::get_system_metrics(ui::SM_CXVSCROLL);
        win::move_window(scrollBar_->hwnd(),
                         Rect{client.right - bar_width, client.top, client.right, client.bottom});
      }
      RecalcScrollBar();
      return 0;
    case ui::WM_VSCROLL:
      // Repaint only marks the layout as due, so this call comes ahead of the handlers for
      // scrolling, the mouse and key presses. Keep that order for any new message that works with
      // row positions.
      LayoutIfPainted();
      OnVScroll(static_cast<int>(wparam & 0xFFFF),
                static_cast<std::int16_t>((wparam >> 16) & 0xFFFF));
      return 0;
    case ui::WM_MOUSEWHEEL:
      LayoutIfPainted();
      // The high word is a signed distance, so it has to pass through a 16-bit type: 0xFF88 is
      // -120, one notch towards the user, and would otherwise read as 65416.
      OnMouseWheel(static_cast<std::int16_t>((wparam >> 16) & 0xFFFF));
      return 0;
    case ui::WM_MOUSEMOVE:
      LayoutIfPainted();
      OnMouseMove(point());
      return 0;
    case ui::WM_LBUTTONDOWN:
      LayoutIfPainted();
      OnLButtonDown(point());
      return 0;
    case ui::WM_LBUTTONUP:
      LayoutIfPainted();
      OnLButtonUp(point());
      return 0;
    case ui::WM_LBUTTONDBLCLK:
      LayoutIfPainted();
      OnLButtonDblClk(point());
      return 0;
    case win::WM_KEYDOWN:
      LayoutIfPainted();
      OnKeyDown(static_cast<int>(wparam));
      return 0;
    case win::WM_CHAR:
      OnChar(static_cast<char32_t>(wparam));
      return 0;
    case ui::WM_GETDLGCODE:
      // Inside a dialog this brings arrow keys and characters to the grid instead of the dialog's
      // own navigation. Tab is not asked for, so it still moves the focus.
      return ui::DLGC_WANTARROWS | ui::DLGC_WANTCHARS;
    case ui::WM_GETFONT:
      // The answer is the address of the grid's own font object, so it is valid only as long as
      // the grid.
      return reinterpret_cast<ui::LResult>(&font_);
    case win::WM_COMMAND:
      // Only a changed selection in the grid's own list counts, and the list is read through
      // editor_, which must still exist. The index is passed on as WM_GRID_LIST_PICKED, so the
      // choice is handled in one place.
      if (ui::command_id(wparam) == kPropertyGridListId &&
          ui::command_notice(wparam) == ui::CBN_SELCHANGE && editor_) {
        ui::LResult selection = editor_->send(ui::CB_GETCURSEL);
        win::send_message(hwnd(), WM_GRID_LIST_PICKED, static_cast<ui::WParam>(selection), 0);
      }
      return 0;
    case WM_GRID_LIST_PICKED:
      OnListPicked(static_cast<int>(wparam));
      return 0;
    case WM_GRID_TEXT_DONE:
      // wparam is the address of a string owned by the sender, which must keep it alive until the
      // message has been handled. It therefore has to be sent, not posted.
      OnTextDone(*reinterpret_cast<const std::string*>(wparam));
      return 0;
    case WM_GRID_DATE_PICKED:
      OnDatePicked();
      return 0;
    default:
      return Window::window_proc(message, wparam, lparam);
  }
}

// Paper sizes

void CPropertyGrid::FillPaperSizeLists(const std::vector<int>& ids, const std::string& plotter,
                                       platform::cad::plot::LayoutSettings& activeLayout,
                                       platform::cad::plot::PlotSettingsValidator& validator,
                                       std::vector<std::string>& localised,
                                       std::vector<std::string>& canonical,
                                       std::string& first_localised, std::string& first_canonical) {
  // Lists the media of `plotter` by switching the given layout to that device for a while. The
  // names go to the caller's two lists and the shown ones also to each item found; ids that match
  // no item are skipped.
  localised.clear();
  canonical.clear();
  std::vector<PropertyItem*> items;
  for (int id : ids)
    if (PropertyItem* item = FindItem(id)) {
      item->options.clear();
      // Selects the first entry of the new list. If the device lists no media, the options stay
      // empty and GetItemText returns false for the item.
      item->index = 0;
      items.push_back(item);
    }
  // A copy taken before the switch, because set_plot_cfg_name works on this same layout.
  std::string kept_device = activeLayout.config_name;
  validator.refresh_lists();
  // The validator's answers are not looked at: whatever media it lists are used.
  (void)validator.set_plot_cfg_name(activeLayout, plotter);
  for (const std::string& name : validator.canonical_media_name_list(activeLayout)) {
    std::string shown = validator.get_locale_media_name(activeLayout, name);
    for (PropertyItem* item : items)
      item->options.push_back(shown);
    // Tested before the first push_back, so it holds for the first medium only. With no media at
    // all, the two first_ outputs keep what the caller had in them.
    if (localised.empty()) {
      first_localised = shown;
      first_canonical = name;
    }
    // The two lists grow together: an index chosen among the shown names finds the canonical name
    // at the same position. Anything that sorts or filters one must do the same to the other and
    // to the items' options.
    localised.push_back(shown);
    canonical.push_back(name);
  }
  // The layout's own device again; a layout that came without a known one had none to get
  // back, and keeps the one just listed.
  (void)validator.set_plot_cfg_name(activeLayout, kept_device);
}
