#include "platform/ui/dialogs/terminal_dialog.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialogs/controls_basic.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/users/terminal_user.h"

namespace platform::ui {
namespace {

// How often a dialog that waits looks at the terminal.
constexpr Uint kTerminalPollMs = 50;
constexpr Uint kTerminalPollTimer = 1;

constexpr char kHelp[] =
    "  Enter: the default button; cancel; ID: click; ID TEXT: fill an edit, 0 or 1 for a check "
    "box, a list's item; ?: list again\n";

// The dialogs of this thread that the terminal answers, the innermost last.
thread_local std::vector<Hwnd> answered_dialogs;

bool is_innermost(Hwnd dialog) {
  while (!answered_dialogs.empty() && !win::is_window(answered_dialogs.back()))
    answered_dialogs.pop_back();
  return !answered_dialogs.empty() && answered_dialogs.back() == dialog;
}

// A control's text as it shows: "确定(&O)" shows "确定(O)", "&&" one "&", line breaks as \n.
std::string shown_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    if (text[i] == '\r')
      continue;
    out += text[i] == '\n' ? std::string("\\n") : std::string(1, text[i]);
  }
  return out;
}

std::string button_line(const Dialog& dialog, const Button& button) {
  const std::string id = std::to_string(button.id());
  const std::string text = shown_text(button.text());
  if (button.kind() == BS_GROUPBOX)
    return text;  // the frame's caption, a label
  if (button.is_check())
    return id + (button.check() == BST_CHECKED ? " [x] " : " [ ] ") + text;
  if (button.is_radio())
    return id + (button.check() == BST_CHECKED ? " (*) " : " ( ) ") + text;
  return id + " button" + (text.empty() ? "" : " " + text) +
         (button.id() == dialog.default_button_id() ? " (default)" : "");
}

std::string edit_line(const Edit& edit) {
  const std::string text = edit.style() & ES_PASSWORD ? std::string(to_u32(edit.text()).size(), '*')
                                                      : shown_text(edit.text());
  return std::to_string(edit.id()) + " edit: " + text + (edit.read_only() ? " (read-only)" : "");
}

std::string list_line(const ComboBox& list) {
  std::string line = std::to_string(list.id()) +
                     " list: " + (list.cur_sel() >= 0 ? list.item_text(list.cur_sel()) : "(none)");
  for (int i = 0; i < list.count(); ++i)
    line +=
        std::string(i == 0 ? "\n      " : " / ") + std::to_string(i + 1) + " " + list.item_text(i);
  return line;
}

// One control as the person sees it; empty for what shows nothing.
std::string control_line(const Dialog& dialog, Window& control) {
  if (auto* button = dynamic_cast<Button*>(&control))
    return button_line(dialog, *button);
  if (auto* edit = dynamic_cast<Edit*>(&control))
    return edit_line(*edit);
  if (auto* list = dynamic_cast<ComboBox*>(&control))
    return list_line(*list);
  if (dynamic_cast<Static*>(&control) != nullptr)
    return shown_text(control.text());
  return std::to_string(control.id()) + " " + win::get_class_name(control.hwnd());
}

std::string listing(const Dialog& dialog) {
  std::string out = "[" + dialog.text() + "] dialog\n";
  for (Hwnd child : win::get_children(dialog.hwnd())) {
    Window* control = Window::from_handle(child);
    if (control == nullptr || !control->visible())
      continue;
    const std::string line = control_line(dialog, *control);
    if (!line.empty())
      out += "  " + line + (control->enabled() ? "" : " (disabled)") + "\n";
  }
  return out + kHelp;
}

std::string dialog_prompt(const Dialog& dialog) {
  Window* button = get_dlg_item(dialog.hwnd(), dialog.default_button_id());
  const std::string enter = button != nullptr ? shown_text(button->text()) : "OK";
  return "[" + dialog.text() + "] (Enter: " + enter + ") > ";
}

// "ID" or "ID TEXT", after one of the rules' verbs or none.
struct ControlAction {
  int id = 0;
  std::optional<std::string> value;
};

std::optional<ControlAction> parse_action(std::string line) {
  for (const char* verb : {"text ", "check ", "click "})
    if (line.rfind(verb, 0) == 0)
      line.erase(0, std::string_view(verb).size());
  const size_t blank = line.find(' ');
  const std::string id = line.substr(0, blank);
  if (id.empty() || id.size() > 6 || id.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  ControlAction action;
  action.id = std::stoi(id);
  if (blank != std::string::npos)
    action.value = line.substr(blank + 1);
  return action;
}

// What goes wrong is said on the terminal; nothing is done then.
std::optional<std::string> act_on_button(Button& button, const std::optional<std::string>& value) {
  if (!value) {
    click(button.hwnd());
    return std::nullopt;
  }
  if (!button.is_check() && !button.is_radio())
    return std::to_string(button.id()) + " is a button: type " + std::to_string(button.id());
  if (*value != "0" && *value != "1")
    return "type " + std::to_string(button.id()) + " 0 or " + std::to_string(button.id()) + " 1";
  const bool wanted = *value == "1";
  if (wanted == (button.check() == BST_CHECKED))
    return std::nullopt;
  if (button.is_radio() && !wanted)
    return "a radio button is unticked by ticking another";
  click(button.hwnd());
  return std::nullopt;
}

std::optional<std::string> act_on_list(ComboBox& list, const std::optional<std::string>& value) {
  const std::string id = std::to_string(list.id());
  if (!value)
    return "type " + id + " and an item's number";
  int index = list.find_exact(*value);
  if (index < 0 && !value->empty() && value->size() < 6 &&
      value->find_first_not_of("0123456789") == std::string::npos)
    index = std::stoi(*value) - 1;
  if (index < 0 || index >= list.count())
    return id + " has no item " + *value;
  // As the keys do: each step chooses the next item and tells the dialog.
  for (int steps = 0; list.cur_sel() != index && steps <= list.count(); ++steps)
    press_key(list.hwnd(), list.cur_sel() < index ? VK_DOWN : VK_UP);
  return std::nullopt;
}

std::optional<std::string> act(Dialog& dialog, const ControlAction& action) {
  Window* control = get_dlg_item(dialog.hwnd(), action.id);
  const std::string id = std::to_string(action.id);
  if (control == nullptr || !control->visible())
    return "the dialog shows no control " + id;
  if (!control->enabled())
    return id + " is disabled";
  if (auto* button = dynamic_cast<Button*>(control))
    return act_on_button(*button, action.value);
  if (auto* edit = dynamic_cast<Edit*>(control)) {
    if (!action.value)
      return "type " + id + " and the text";
    if (edit->read_only())
      return id + " is read-only";
    fill_edit(edit->hwnd(), *action.value);
    return std::nullopt;
  }
  if (auto* list = dynamic_cast<ComboBox*>(control))
    return act_on_list(*list, action.value);
  return id + " cannot be used here";
}

// One line the person typed.
void answer_line(Dialog& dialog, TerminalUser& terminal, const std::string& line) {
  if (line.empty()) {
    win::send_message(dialog.hwnd(), win::WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  if (line == "cancel") {
    win::send_message(dialog.hwnd(), win::WM_KEYDOWN, VK_ESCAPE, 0);
    return;
  }
  if (line == "?") {
    terminal.say(listing(dialog));
    return;
  }
  const std::optional<ControlAction> action = parse_action(line);
  const std::optional<std::string> refused =
      action ? act(dialog, *action) : std::optional<std::string>("no such answer: " + line);
  if (refused)
    terminal.say("  " + *refused + "\n" + kHelp);
}

// One dialog the terminal answers, looked after by a hidden window of its thread.
struct Answering {
  Hwnd dialog = kNoWindow;
  TerminalUser* terminal = nullptr;
  bool listed = false;
  bool prompted = false;
  bool busy = false;  // a line is being answered (it may run a loop of its own)
  bool input_ended = false;
};

// The program is in the background: nobody answers at the terminal now. A program's own
// window waits until it is in the foreground again; any other dialog takes its unattended
// answer, as with nobody there.
void leave_for_nobody(Dialog& dialog, Answering& state) {
  if (state.prompted)
    state.terminal->say("\n");
  state.prompted = false;
  if (!dialog.main_window())
    answer_for_nobody(state.dialog, dialog.text(), dialog.unattended_answer());
}

void look_at_terminal(Hwnd watch, Answering& state) {
  Dialog* dialog = win::is_window(state.dialog) ? Dialog::from_hwnd(state.dialog) : nullptr;
  if (dialog == nullptr || dialog->ended()) {
    win::kill_timer(watch, kTerminalPollTimer);
    // The watch window is this thread's, alive in its own procedure: it goes.
    (void)win::destroy_window(watch);
    return;
  }
  if (state.busy || state.input_ended)
    return;
  if (!is_innermost(state.dialog)) {
    state.prompted = false;  // asked again once the inner dialog is gone
    return;
  }
  if (!state.terminal->in_foreground()) {
    leave_for_nobody(*dialog, state);
    return;
  }
  if (!state.listed) {
    state.terminal->say(listing(*dialog));
    state.listed = true;
  }
  if (!state.prompted) {
    state.terminal->say(dialog_prompt(*dialog));
    state.prompted = true;
  }
  std::string line;
  switch (state.terminal->typed_line(&line)) {
    case TerminalUser::Typed::kNothing:
      return;
    case TerminalUser::Typed::kEnd:
      state.input_ended = true;
      state.terminal->say("\n");
      win::send_message(state.dialog, win::WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    case TerminalUser::Typed::kAway:
      leave_for_nobody(*dialog, state);
      return;
    case TerminalUser::Typed::kInterrupted:
      state.prompted = false;
      state.terminal->say("\n");
      win::send_message(state.dialog, win::WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    case TerminalUser::Typed::kLine:
      state.busy = true;
      state.prompted = false;
      answer_line(*dialog, *state.terminal, line);
      state.busy = false;
      return;
  }
}

}  // namespace

void answer_at_terminal(Dialog& dialog, TerminalUser& terminal) {
  auto state = std::make_shared<Answering>();
  state->dialog = dialog.hwnd();
  state->terminal = &terminal;
  win::CreateParams params;
  params.class_name = "TerminalDialogWatch";
  win::WindowProc proc = [state](Hwnd self, Uint message, WParam, LParam) -> LResult {
    if (message == win::WM_TIMER) {
      const std::shared_ptr<Answering> held = state;  // outlives the watch's own end
      look_at_terminal(self, *held);
    }
    return 0;
  };
  Result<Hwnd> watch = win::create_window(params, std::move(proc));
  if (!watch.ok())
    return;  // the dialog stays as its own code leaves it
  answered_dialogs.push_back(dialog.hwnd());
  // Ctrl+C reaches the dialog while it is up.
  dialog.hold_while_up(std::make_shared<TerminalUser::Waiting>(terminal));
  // A program in the background shows it once it is in the foreground.
  if (terminal.in_foreground()) {
    terminal.say(listing(dialog));
    state->listed = true;
  }
  win::set_timer(watch.value(), kTerminalPollTimer, kTerminalPollMs);
}

}  // namespace platform::ui
