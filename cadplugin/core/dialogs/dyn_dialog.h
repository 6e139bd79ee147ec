// CDynDialogEx: a dialog whose controls are added in code and whose template is built at
// DoModal. The template is the UI kit's in-memory DialogTemplate, so the Windows byte
// layout of a template, and the branches for template memory that cannot be had, do not
// arise here. Controls take their kind (128 BUTTON ... 146 ComboBoxEx32) or a window
// class; a class of no kind is an ActiveX control, made by its program id (or its class
// id as "{...}") once the dialog is up, inside the caller's COM apartment; one that
// cannot be made is told in a box and left out. Values are exchanged with the caller's
// variables: texts with edits and statics, states with check boxes, the group's index
// with radio buttons, positions with scroll bars and sliders, the date (or, with the time
// format, the time) with date-time pickers and the date with month calendars; Cancel
// leaves them as they were. The other kinds, and plain buttons, bind a window object
// instead: the caller's pointer refers to the dialog's control while its window lives and
// is null again after. A modeless dialog is made by DoModal and stays up until OK or
// Cancel destroys it (taking no values back) or the CDynDialogEx goes.
// Thread: the UI thread that runs the dialog.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/controls_range.h"
#include "platform/ui/paint/canvas.h"
#include "platform/ui/paint/ui_types.h"

// A rectangle in dialog units, as {left, top, right, bottom}.
struct CDynRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The caller's variable of a control: none, a text, an int (check state, radio index,
// scroll or slider position), a date and time (pickers and calendars) or a window object
// (the control itself, for the kinds that exchange no value).
using CDynData = std::variant<std::monostate, std::string*, int*, platform::ui::DateTime*,
                              platform::ui::Control**>;

// The predefined kinds of controls (BUTTON to ComboBoxEx32).
inline constexpr int kDynKindButton = 128;
inline constexpr int kDynKindEdit = 129;
inline constexpr int kDynKindStatic = 130;
inline constexpr int kDynKindScrollBar = 132;
inline constexpr int kDynKindTrackBar = 136;
inline constexpr int kDynKindDateTimePicker = 143;
inline constexpr int kDynKindMonthCalendar = 144;
inline constexpr int kDynKindLast = 146;
// An ActiveX control, named by its class.
inline constexpr int kDynKindActiveX = 0;

// The window class of a kind ("" for none) and the kind of a class (0 for none).
std::string GetClassNameByType(int kind);
int GetTypeByClassName(std::string_view className);
// The next id of controls added without one: 1024, 1025, ... while the plug-in is loaded.
int GetNextDynItemId();

struct CDynDialogItemEx {
  std::string className;
  int kind = 0;
  int id = 0;
  platform::ui::Uint style = 0;
  platform::ui::Uint exStyle = 0;
  CDynRect rect;
  std::string caption;
  CDynData data;
  // Written into the template for the caller to subclass (AddSubclassedControl).
  bool inTemplate = false;
};

// True when the item's data is a window object rather than a value: the kinds other than
// edits, statics, scroll bars, sliders, pickers and calendars, and buttons that are
// neither auto radio buttons nor auto check boxes.
bool IsWindowObjectItem(const CDynDialogItemEx& item);

class CRunningDynDialog;

class CDynDialogEx {
 public:
  explicit CDynDialogEx(platform::ui::Hwnd parent);
  // A modeless dialog still up is destroyed.
  virtual ~CDynDialogEx();
  CDynDialogEx(const CDynDialogEx&) = delete;
  CDynDialogEx& operator=(const CDynDialogEx&) = delete;

  void SetCaption(std::string caption) { m_caption = std::move(caption); }
  // The caller's font. Without one the dialog takes its parent's (WM_GETFONT), else the
  // active window's, else "MS Sans Serif" at 8 points.
  void SetDialogFont(const platform::ui::Font* font) { m_font = font; }
  void SetStandardButtons(bool on) { m_standardButtons = on; }
  // DoModal makes a modeless dialog instead of running a modal one.
  void SetModeless(bool on) { m_modeless = on; }
  platform::ui::Hwnd GetParentWnd() const { return m_parent; }

  // Each answers the control's id (a new one when `id` is 0). Without a rectangle the
  // control lies at the running position, 110 (by kind) or 260 (by class) units wide.
  int AddControlByType(int kind, std::string caption, platform::ui::Uint style,
                       platform::ui::Uint exStyle, std::optional<CDynRect> rect = std::nullopt,
                       CDynData data = {}, int id = 0);
  int AddControlByClass(std::string className, std::string caption, platform::ui::Uint style,
                        platform::ui::Uint exStyle, std::optional<CDynRect> rect = std::nullopt,
                        CDynData data = {}, int id = 0);

  // A control for the caller to subclass: written into the template, no variable;
  // without a rectangle it lies as AddControlByClass places it.
  int AddSubclassedControl(std::string className, std::string caption, platform::ui::Uint style,
                           platform::ui::Uint exStyle, std::optional<CDynRect> rect = std::nullopt,
                           int id = 0);

  // Runs the dialog: IDOK or IDCANCEL, -1 when it could not be made. A modeless dialog
  // answers 1 when it was made, else 0.
  int DoModal();
  // The window of the modeless dialog while it is up, else kNoWindow.
  platform::ui::Hwnd ModelessWindow() const;
  // How many controls went into the template as the caller's to subclass.
  int TemplateItemCount() const;

  // WM_HELPINFO (F1 in the dialog): the framework's help, which asks the application's
  // main window (the parent's top-level window) for its help with ID_HELP.
  virtual void ShowHelp();

  const std::vector<CDynDialogItemEx>& items() const { return m_items; }
  // The dialog's rectangle so far, in dialog units.
  const CDynRect& rect() const { return m_rect; }
  int runningY() const { return m_runningY; }

 private:
  int Add(CDynDialogItemEx item, std::optional<CDynRect> rect, int defaultWidth);
  const platform::ui::Font* ChooseFont() const;

  platform::ui::Hwnd m_parent;
  std::string m_caption;
  const platform::ui::Font* m_font = nullptr;
  int m_runningY = 10;
  bool m_standardButtons = true;
  bool m_modeless = false;
  CDynRect m_rect;
  std::vector<CDynDialogItemEx> m_items;
  std::unique_ptr<CRunningDynDialog> m_running;
};
