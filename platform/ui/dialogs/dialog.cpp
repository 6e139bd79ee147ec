/*
 * Turns a DialogTemplate into a live window with controls, then routes its messages to handlers
 * and virtual methods. do_modal and create_modeless both go through make(), which settles the font
 * and base units first, since they size the window and the controls, and has the controls ready
 * before on_init_dialog fills them. A modal run then stays in loop_ until end_dialog stops it,
 * while a modeless one returns to its caller. The measured fonts are shared by dialogs on
 * different threads, so a mutex guards them.
 */
#include "platform/ui/dialogs/dialog.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/mutex.h"
#include "platform/ui/dialogs/control_factory.h"
#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/data_exchange.h"
#include "platform/ui/dialogs/terminal_dialog.h"
#include "platform/ui/paint/control_codes.h"
#include "platform/ui/users/terminal_user.h"
#include "platform/ui/users/user.h"

namespace platform::ui {

namespace {

// The base units of each font measured: a measure asks the font layer to find the font,
// which costs a dialog that shows for a moment more than all else it does.
struct MeasuredFonts {
  platform::Mutex mutex;
  std::vector<std::pair<Font, BaseUnits>> units ATELION_GUARDED_BY(mutex);
};

MeasuredFonts& measured_fonts() {
  static MeasuredFonts* fonts = new MeasuredFonts();  // also for dialogs made at exit
  return *fonts;
}

}  // namespace

// Looks the font up in a linear list and measures it on a miss. The lock is held across the
// measuring too, so two threads asking for the same new font cannot add it twice.
BaseUnits dialog_base_units(const Font& font) {
  MeasuredFonts& measured = measured_fonts();
  platform::MutexLock lock(measured.mutex);
  for (const auto& [known, units] : measured.units)
    if (known == font)
      return units;
  // Windows' rule: the width of the 52 letters, halved and rounded as integers, and the
  // font's height.
  const Size letters = measure_text(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Integer steps matter here: 330 pixels for the 52 letters give 330 / 26 = 12, then (12 + 1) / 2
  // = 6 pixels as the average width.
  const BaseUnits units{(letters.cx / 26 + 1) / 2, letters.cy};
  measured.units.emplace_back(font, units);
  return units;
}

// 9 points become 9 * 96 / 72 = 12 pixels; 10 points become 13.33, rounded to 13.
Font dialog_font(const DialogTemplate& dialog) {
  // The point size at 96 dpi, as the height of the characters.
  return Font{dialog.font_face, static_cast<int>(std::lround(dialog.font_points * 96.0 / 72.0)),
              400, false};
}

// An id without a template leaves an empty one here; the failure is reported later, by make().
Dialog::Dialog(int template_id, Hwnd owner) : template_id_(template_id), owner_(owner) {
  template_ = find_dialog(template_id).value_or(DialogTemplate{});
}

Dialog::Dialog(DialogTemplate dialog, Hwnd owner) : template_(std::move(dialog)), owner_(owner) {}

Dialog::~Dialog() {
  // Controls go before the dialog's window, which would destroy theirs anyway.
  // A window that is gone already needs no destroying.
  (void)destroy();
  controls_.clear();
}

// Null also when the handle belongs to a window that is not a Dialog.
Dialog* Dialog::from_hwnd(Hwnd hwnd) {
  return dynamic_cast<Dialog*>(Window::from_handle(hwnd));
}

// Uses units_, which make() sets from the font; before that the result rests on the default
// BaseUnits. Edges are rounded, not sizes: at 7 pixels per 4 units, x 7 and width 170 give edges
// 12.25 and 309.75, so 12 and 310, and controls that touch in dialog units still touch in pixels.
Rect Dialog::map_dialog_rect(const DluRect& r) const {
  // MapDialogRect: each edge through MulDiv, which rounds.
  auto x = [&](int dlu) { return static_cast<int>(std::lround(dlu * units_.x / 4.0)); };
  auto y = [&](int dlu) { return static_cast<int>(std::lround(dlu * units_.y / 8.0)); };
  return Rect{x(r.x), y(r.y), x(r.x + r.cx), y(r.y + r.cy)};
}

Control* Dialog::add_control(std::string_view class_name, std::string_view text, int id, Uint style,
                             const DluRect& rect) {
  // Null here means the control was queued for make(), not that it failed. Once the window exists,
  // null means the class is unknown or the control could not be created.
  if (hwnd() == kNoWindow) {
    template_.controls.push_back(
        ControlTemplate{std::string(class_name), std::string(text), id, style, rect});
    return nullptr;
  }
  auto control = make_control(class_name);
  if (!control)
    return nullptr;
  control->set_font(font_);
  if (!control->create_control(class_name, text, style, map_dialog_rect(rect), hwnd(), id).ok())
    return nullptr;
  // Only controls whose creation succeeded get in. The vector owns them through pointers, so one
  // handed out stays valid when the vector grows.
  controls_.push_back(std::move(control));
  return controls_.back().get();
}

Result<void> Dialog::make(bool modal) {
  // Id 0 marks a dialog built in code, which needs no registration. The second lookup lets a
  // registered template through even if it has neither caption nor controls.
  if (template_id_ != 0 && template_.controls.empty() && template_.caption.empty() &&
      !find_dialog(template_id_))
    return Error{kErrorNoTemplate, "no dialog template " + std::to_string(template_id_)};
  modal_ = modal;
  // Cleared before on_init_dialog runs, because that may already call end_dialog and do_modal has
  // to see it.
  ended_ = false;
  font_ = dialog_font(template_);
  units_ = dialog_base_units(font_);
  Rect client = map_dialog_rect(template_.rect);
  win::CreateParams params;
  params.class_name = "#32770";
  params.title = template_.caption;
  // WS_VISIBLE is held back so the window appears only after its controls are made and filled.
  params.style = (template_.style & ~win::WS_VISIBLE & ~win::WS_CHILD) | win::WS_POPUP;
  params.owner = owner_;
  if (template_.style & win::WS_CHILD) {
    // A page inside another window (a property page in its frame).
    params.style = template_.style & ~win::WS_VISIBLE;
    params.parent = owner_;
  }
  // WS_CAPTION is made of two style bits, so the whole mask is compared; a border alone must not
  // count as a caption. The template's rectangle is the client area, and the caption's height is
  // added to it.
  int caption = (params.style & win::WS_CAPTION) == win::WS_CAPTION ? kCaptionHeightPx : 0;
  params.rect = Rect{client.left, client.top, client.right, client.bottom + caption};
  auto made = create(params);
  if (!made.ok())
    return made;
  // The window exists by now, so add_control creates each control instead of appending to the very
  // list walked here. A control that cannot be made is left out and the rest go on.
  for (const auto& control : template_.controls)
    add_control(control.class_name, control.text, control.id, control.style, control.rect);
  on_init_dialog();
  return Success{};
}

int Dialog::do_modal() {
  if (!make(true).ok())
    return -1;
  // An owner that was already disabled, say by another dialog, must stay disabled afterwards, so
  // its state is remembered.
  bool owner_was_enabled = owner_ != kNoWindow && win::is_window_enabled(owner_);
  if (owner_was_enabled)
    win::enable_window(owner_, false);
  show(true);
  // Posted to the dialog's own window, alive here.
  (void)win::post_message(hwnd(), kMsgDialogShown, 0, 0);
  // end_dialog can stop only a running loop. If on_init_dialog already ended the dialog, entering
  // the loop would wait for an end that has passed.
  if (!ended_)
    result_ = loop_.run();
  held_while_up_.reset();
  if (owner_was_enabled)
    win::enable_window(owner_, true);
  // A window that is gone already needs no destroying.
  (void)destroy();
  // With the controls gone, item() finds nothing once do_modal returns; callers read what
  // update_data stored in members. template_ stays, so the dialog can be run again.
  controls_.clear();
  return result_;
}

Result<void> Dialog::create_modeless() {
  auto made = make(false);
  if (!made.ok())
    return made;
  if (template_.style & win::WS_VISIBLE)
    show(true);
  // Posted to the dialog's own window, alive here.
  (void)win::post_message(hwnd(), kMsgDialogShown, 0, 0);
  return Success{};
}

// Does not destroy the window: a modal one is taken down by do_modal after its loop, a modeless
// one is only hidden.
void Dialog::end_dialog(int result) {
  result_ = result;
  ended_ = true;
  if (modal_) {
    if (loop_.running())
      loop_.end(result);
  } else {
    show(false);
  }
}

Control* Dialog::item(int id) const {
  for (const auto& control : controls_)
    if (control->id() == id && control->hwnd() != kNoWindow)
      return control.get();
  return nullptr;
}

std::string Dialog::item_text(int id) const {
  Control* control = item(id);
  return control ? control->text() : std::string();
}

void Dialog::set_item_text(int id, std::string_view text) {
  if (Control* control = item(id))
    control->set_text(text);
}

// False carries members to controls, true carries controls back to members and checks them.
bool Dialog::update_data(bool save_and_validate) {
  DataExchange dx(*this, save_and_validate);
  do_data_exchange(dx);
  return !dx.failed();
}

void Dialog::set_command_handler(int id, std::function<void(int notice)> handler) {
  handlers_[id] = std::move(handler);
}

bool Dialog::on_init_dialog() {
  update_data(false);
  return true;
}

void Dialog::do_data_exchange(DataExchange&) {}

void Dialog::on_ok() {
  if (update_data(true))
    end_dialog(IDOK);
}

void Dialog::on_cancel() {
  end_dialog(IDCANCEL);
}

bool Dialog::on_command(int, int) {
  return false;
}

void Dialog::on_timer(Uint) {}

int Dialog::default_button_id() const {
  for (const auto& control : controls_)
    if (auto* button = dynamic_cast<Button*>(control.get());
        button && button->kind() == BS_DEFPUSHBUTTON)
      return button->id();
  return IDOK;
}

void Dialog::move_focus(bool backwards) {
  std::vector<Control*> stops;
  for (const auto& control : controls_)
    if (control->hwnd() != kNoWindow && (control->style() & WS_TABSTOP) && control->visible() &&
        control->enabled())
      stops.push_back(control.get());
  if (stops.empty())
    return;
  auto at =
      std::find_if(stops.begin(), stops.end(), [](Control* c) { return c->hwnd() == get_focus(); });
  // When the focus is on none of the stops, Tab and Shift+Tab both go to the first one.
  std::size_t index = at == stops.end() ? 0 : static_cast<std::size_t>(at - stops.begin());
  if (at != stops.end())
    index = backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
  set_focus(stops[index]->hwnd());
}

LResult Dialog::window_proc(Uint message, WParam wparam, LParam lparam) {
  switch (message) {
    case kMsgDialogShown:
      current_user().dialog_shown(DialogShown{hwnd(), template_id_, text(), modal_, ends_by_itself_,
                                              unattended_answer_, main_window_});
      return 0;
    case kMsgAnswerAtTerminal:
      // lparam is a TerminalUser pointer that has to stay valid during the call. The answer 1
      // tells the sender that the dialog was handled, 0 that it was not modal or no user was
      // passed.
      if (!modal_ || lparam == 0)
        return 0;
      answer_at_terminal(*this, *reinterpret_cast<TerminalUser*>(lparam));
      return 1;
    case win::WM_COMMAND: {
      int id = command_id(wparam);
      int notice = command_notice(wparam);
      // A registered handler comes first and takes every notice of its id, so one set for IDOK or
      // IDCANCEL replaces on_ok or on_cancel.
      if (auto handler = handlers_.find(id); handler != handlers_.end()) {
        handler->second(notice);
        return 0;
      }
      if (on_command(id, notice))
        return 0;
      if (id == IDOK && notice == BN_CLICKED)
        on_ok();
      else if (id == IDCANCEL && notice == BN_CLICKED)
        on_cancel();
      return 0;
    }
    case win::WM_KEYDOWN:
      if (wparam == VK_RETURN) {
        Control* target = item(default_button_id());
        // A disabled default button swallows Enter. If no control has that id the command is still
        // sent, so Enter works as IDOK in a dialog without buttons.
        if (!target || target->enabled())
          win::send_message(hwnd(), win::WM_COMMAND,
                            make_command_wparam(default_button_id(), BN_CLICKED), 0);
      } else if (wparam == VK_ESCAPE) {
        win::send_message(hwnd(), win::WM_COMMAND, make_command_wparam(IDCANCEL, BN_CLICKED), 0);
      } else if (wparam == VK_TAB) {
        move_focus(key_down(VK_SHIFT));
      }
      return 0;
    case WM_GETFONT:
      // The answer is a pointer to the dialog's own Font, usable only as long as the dialog lives.
      return reinterpret_cast<LResult>(&font_);
    case win::WM_CLOSE:
      // Goes straight to on_cancel, unlike Escape, whose WM_COMMAND a handler for IDCANCEL would
      // catch first.
      on_cancel();
      return 0;
    case win::WM_TIMER:
      on_timer(static_cast<Uint>(wparam));
      return 0;
    default:
      return Window::window_proc(message, wparam, lparam);
  }
}

}  // namespace platform::ui
