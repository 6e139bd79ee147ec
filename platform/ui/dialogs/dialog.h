// Dialogs: from a template by resource id (resources.h) with controls by id, or built
// in code from controls made by window-class name with styles and dialog-unit
// rectangles. Dialog units map to pixels through the dialog's font (dialog_base_units).
//
// Modal: do_modal() makes the dialog, sends WM_INITDIALOG, disables the owner and runs a
// nested message loop on the calling thread (any thread) that pumps platform::win
// messages and timers until end_dialog(). Once the loop runs, current_user() is told the
// dialog is up (a script fills and closes it from there, the terminal's person answers it
// there: terminal_dialog.h). Modeless: create_modeless().
// Enter clicks the default button, Escape is IDCANCEL, Tab moves the focus.
//
// Thread: the thread that runs or creates the dialog.
#pragma once

#include "platform/result.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/dialogs/control.h"
#include "platform/ui/dialogs/resources.h"
#include "platform/win/messages.h"

namespace platform::ui {

class DataExchange;

// Pixels per 4 horizontal and per 8 vertical dialog units: the average character width
// and the height of the dialog's font, so a template's layout follows its font.
struct BaseUnits {
  int x = 6;
  int y = 13;
};
BaseUnits dialog_base_units(const Font& font);
// The font a template asks for (face and point size; 96 dots per inch).
Font dialog_font(const DialogTemplate& dialog);

enum DialogError : int {
  kErrorNoTemplate = 30002,  // no dialog template under the id
};
constexpr ErrorDomain error_domain_of(DialogError) {
  return ErrorDomain::kWindows;
}

// Posted to a dialog once its loop runs; it then tells current_user() that it is up.
inline constexpr Uint kMsgDialogShown = 0xBFF0;

class Dialog : public Window {
 public:
  // From the template registered under this id.
  explicit Dialog(int template_id, Hwnd owner = kNoWindow);
  // Built in code: the template gives caption, style, font and size; controls may be in
  // it or added with add_control.
  explicit Dialog(DialogTemplate dialog, Hwnd owner = kNoWindow);
  ~Dialog() override;

  int template_id() const { return template_id_; }
  Hwnd owner() const { return owner_; }
  // Runs the dialog modally; answers the code given to end_dialog (IDCANCEL when a quit
  // message ended the loop, -1 when the dialog could not be made).
  int do_modal();
  Result<void> create_modeless();
  void end_dialog(int result);
  bool ended() const { return ended_; }
  int result() const { return result_; }
  // The dialog does its work and ends itself (a splash, a transfer's progress): a person
  // who has no answer for it lets it run rather than cancelling it.
  void set_ends_by_itself() { ends_by_itself_ = true; }
  // The button the dialog takes when nobody is there to answer it (default IDCANCEL).
  void set_unattended_answer(int button) { unattended_answer_ = button; }
  int unattended_answer() const { return unattended_answer_; }
  // The dialog is its program's own window (a dialog program's): it stays up with nobody
  // there to answer it, until the program or a person ends it.
  void set_main_window() { main_window_ = true; }
  bool main_window() const { return main_window_; }
  // Kept while the modal dialog runs and let go as its loop ends: whatever answers the
  // dialog from outside holds what must not outlive it here.
  void hold_while_up(std::shared_ptr<void> held) { held_while_up_ = std::move(held); }

  // A control made by window-class name; before the window exists it is kept and made
  // with the others.
  Control* add_control(std::string_view class_name, std::string_view text, int id, Uint style,
                       const DluRect& rect);
  Control* item(int id) const;
  template <class T>
  T* item_as(int id) const {
    return dynamic_cast<T*>(item(id));
  }
  std::string item_text(int id) const;
  void set_item_text(int id, std::string_view text);
  Rect map_dialog_rect(const DluRect& rect) const;
  const Font& font() const { return font_; }

  // UpdateData: runs do_data_exchange; false when a value failed its check (its message
  // was shown and the control has the focus).
  bool update_data(bool save_and_validate = true);
  // A handler for WM_COMMAND from a control, for dialogs built in code.
  void set_command_handler(int id, std::function<void(int notice)> handler);
  static Dialog* from_hwnd(Hwnd hwnd);
  // The button Enter clicks: the first BS_DEFPUSHBUTTON, else IDOK.
  int default_button_id() const;

 protected:
  // Default: update_data(false); answers true to leave the focus where it was put.
  virtual bool on_init_dialog();
  virtual void do_data_exchange(DataExchange& dx);
  // Default: update_data(true), and end_dialog(IDOK) only when it succeeded.
  virtual void on_ok();
  virtual void on_cancel();
  // WM_COMMAND other than IDOK and IDCANCEL without a handler; true when handled.
  virtual bool on_command(int id, int notice);
  virtual void on_timer(Uint id);
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override;

 private:
  Result<void> make(bool modal);
  void move_focus(bool backwards);

  int template_id_ = 0;
  DialogTemplate template_;
  Hwnd owner_ = kNoWindow;
  Font font_;
  BaseUnits units_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<int, std::function<void(int)>> handlers_;
  win::ModalLoop loop_;
  bool modal_ = false;
  bool ends_by_itself_ = false;
  int unattended_answer_ = IDCANCEL;
  bool main_window_ = false;
  std::shared_ptr<void> held_while_up_;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace platform::ui
