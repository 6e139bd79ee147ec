/*
 * Turns a text file of rules into scripted answers for message boxes, file and folder dialogs and
 * other dialogs, and keeps a transcript of what was answered. load() reads the file line by line
 * and registers each rule with the ScriptedUser base; a dialog rule is parsed once into a list of
 * steps, which run_actions() carries out when a matching dialog is shown. A wait step breaks off
 * that run, and hold_until_shown() resumes it later from a timer. The overrides at the end let the
 * base answer first and then append its new records to the transcript, under one mutex.
 */
#include "platform/ui/dialogs/user_rules.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/dialogs/grid.h"
#include "platform/ui/dialogs/input.h"
#include "platform/ui/windows/render.h"
#include "platform/ui/windows/window.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace platform::ui {
namespace {

// How often a held rule looks at the control it waits for.
constexpr Uint kRulesWaitPollMs = 50;

std::string unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
  }
  return out;
}

// Keeps a transcript record on one line by writing line breaks as the two characters \n or \r.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Reads an answer by its ID name or as a plain number, so both "IDCANCEL" and "2" give 2. The
// limit of nine digits keeps std::stoi within an int, as 999999999 still fits; a sign, an empty
// text or a longer number gives nullopt.
std::optional<int> answer_of(const std::string& name) {
  static const std::pair<const char*, int> kAnswers[] = {
      {"IDOK", IDOK},         {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},
      {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},       {"IDNO", IDNO},
  };
  for (const auto& [text, value] : kAnswers) {
    if (name == text)
      return value;
  }
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
      name.size() < 10)
    return std::stoi(name);
  return std::nullopt;
}

// Cuts at each separator and keeps empty parts: "a;;b" gives three parts, and an empty text gives
// one empty part, never an empty vector. Callers that treat an empty text specially must test for
// it first.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos)
      return parts;
    start = at + 1;
  }
}

// The carriage return is dropped at the end only, which takes care of files with CRLF line ends,
// as load() reads in binary mode.
std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// One action on a dialog's controls, as a person does it.
struct DialogAction {
  // What `value` holds depends on the kind: the text to fill in, the tick, "ROW COLUMN", the text
  // waited for, or the picture's path pattern. A picture concerns the whole dialog, so its id
  // stays 0.
  enum Kind { kText, kCheck, kClick, kCell, kWait, kPicture } kind = kClick;
  int id = 0;
  std::string value;
};

// "ROW COLUMN": two numbers of a few digits.
bool is_row_and_column(const std::string& text) {
  // Splits at the first blank only, so "2 10" passes while "2  10" fails, its second part being "
  // 10". At most six digits each means click_grid_cell() can convert both without an exception.
  const size_t blank = text.find(' ');
  if (blank == std::string::npos)
    return false;
  for (const std::string& part : {text.substr(0, blank), text.substr(blank + 1)})
    if (part.empty() || part.size() > 6 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      return false;
  return true;
}

// Parses steps such as "text 200 a b.dwg | click 1" and gives nullopt if one of them is wrong, so
// a rule is taken whole or not at all. An empty text fails too, since a step needs a verb, a blank
// and an argument. The text is cut at '|' before anything is unescaped.
std::optional<std::vector<DialogAction>> parse_actions(const std::string& text) {
  std::vector<DialogAction> actions;
  for (const std::string& part : split(text, '|')) {
    const std::string action = trimmed(part);
    const size_t blank = action.find(' ');
    if (blank == std::string::npos)
      return std::nullopt;
    const std::string verb = action.substr(0, blank);
    std::string rest = trimmed(action.substr(blank + 1));
    // Handled before the ID is read, because all that follows this verb is a path, which may
    // contain blanks.
    if (verb == "picture") {
      if (rest.empty())
        return std::nullopt;
      actions.push_back(DialogAction{DialogAction::kPicture, 0, unescape(rest)});
      continue;
    }
    const size_t second = rest.find(' ');
    const std::optional<int> id = answer_of(rest.substr(0, second));
    if (!id)
      return std::nullopt;
    DialogAction done;
    done.id = *id;
    // Only the first blank after the ID separates: "200 a b.dwg" gives ID 200 and the value "a
    // b.dwg". Unescaping comes after trimming, so a written \t at either end of the value
    // survives.
    done.value = second == std::string::npos ? "" : unescape(rest.substr(second + 1));
    if (verb == "text")
      done.kind = DialogAction::kText;
    else if (verb == "check")
      done.kind = DialogAction::kCheck;
    else if (verb == "click")
      done.kind = DialogAction::kClick;
    else if (verb == "cell" && is_row_and_column(done.value))
      done.kind = DialogAction::kCell;
    else if (verb == "wait" && !done.value.empty())
      done.kind = DialogAction::kWait;
    else
      return std::nullopt;
    actions.push_back(std::move(done));
  }
  return actions;
}

// A left click in the middle of a grid's cell, at a row as shown (0: the top row).
void click_grid_cell(ui::Window* control, const std::string& where) {
  auto* grid = dynamic_cast<ui::Grid*>(control);
  if (grid == nullptr)
    return;
  const size_t blank = where.find(' ');
  const size_t row = std::stoul(where.substr(0, blank));  // digits only: checked when read
  const int column = std::stoi(where.substr(blank + 1));
  // The row counts the rows shown now, not all the rows of the grid, so the same number can mean
  // another row after the grid changes. A cell outside the grid gets no click.
  const std::vector<ui::GridRow*> rows = grid->shown_rows();
  if (row >= rows.size() || column >= grid->column_count())
    return;
  const ui::Rect cell = grid->cell_rect(rows[row], column);
  const ui::LParam at =
      ui::make_point_lparam((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  win::send_message(grid->hwnd(), ui::WM_LBUTTONDOWN, 0, at);
  win::send_message(grid->hwnd(), ui::WM_LBUTTONUP, 0, at);
}

// What one dialog rule has done across the dialogs it matched, and where it says that an
// action cannot be done.
struct RuleState {
  // Counts over all dialogs the rule matches, since the rule's handler shares one RuleState; a
  // second dialog continues the numbering instead of starting again at 1.
  int pictures = 0;
  std::function<void(Hwnd dialog, const std::string& why)> refused;
};

const char* verb_of(const DialogAction& action) {
  switch (action.kind) {
    case DialogAction::kText:
      return "text";
    case DialogAction::kCheck:
      return "check";
    case DialogAction::kClick:
      return "click";
    case DialogAction::kCell:
      return "cell";
    case DialogAction::kWait:
      return "wait";
    case DialogAction::kPicture:
      return "picture";
  }
  return "";
}

// Puts the number in place of the first "%n": "shot%n.png" with 3 gives "shot3.png". A pattern
// without it names the same path for each picture.
std::string picture_path(const std::string& pattern, int number) {
  std::string path = pattern;
  const size_t at = path.find("%n");
  if (at != std::string::npos)
    path.replace(at, 2, std::to_string(number));
  return path;
}

// The whole text must match exactly. A control that is not there counts as not showing it, so a
// wait goes on if its control disappears meanwhile.
bool shows_text(Hwnd dialog, int id, const std::string& text) {
  Window* control = get_dlg_item(dialog, id);
  return control != nullptr && win::get_window_text(control->hwnd()) == text;
}

// Declared ahead because run_actions() and hold_until_shown() call each other.
void run_actions(Hwnd dialog, const std::vector<DialogAction>& actions, size_t from,
                 const std::shared_ptr<RuleState>& state);

// Holds the rest of a rule until a control of the dialog shows a text: a hidden window of
// the dialog's thread looks on a timer and goes once the text came or the dialog is gone.
void hold_until_shown(Hwnd dialog, const std::vector<DialogAction>& actions, size_t at,
                      const std::shared_ptr<RuleState>& state) {
  win::CreateParams params;
  params.class_name = "RulesUserWait";
  // Shared through a pointer because the lambda is not mutable and may be copied; each copy must
  // see the same flag.
  auto done = std::make_shared<bool>(false);
  // Captures the steps and the state by value: the watch outlives this call, and the caller's
  // references need not.
  win::WindowProc proc = [dialog, actions, at, state, done](Hwnd self, Uint message, WParam,
                                                            LParam) -> LResult {
    if (message != win::WM_TIMER || *done)
      return 0;
    const DialogAction& wait = actions[at];
    const bool gone = !win::is_window(dialog);
    if (!gone && !shows_text(dialog, wait.id, wait.value))
      return 0;
    *done = true;
    // The flag is already set here, before the remaining steps run: if one of them serves
    // messages, another timer message finds the flag and cannot run the steps twice.
    win::kill_timer(self, 1);
    if (!gone)
      run_actions(dialog, actions, at + 1, state);
    // The watch window is this thread's, alive in its own procedure: it goes.
    (void)win::destroy_window(self);
    return 0;
  };
  // Made here so that it belongs to the dialog's thread, whose message loop then delivers the
  // timer.
  Result<Hwnd> watch = win::create_window(params, std::move(proc));
  if (watch.ok())
    win::set_timer(watch.value(), 1, kRulesWaitPollMs);
}

// Carries out the steps from index `from` on: 0 for a dialog just shown, or the one after a wait.
// Returning before the last step means that a control was missing or that a wait has taken over
// the rest.
void run_actions(Hwnd dialog, const std::vector<DialogAction>& actions, size_t from,
                 const std::shared_ptr<RuleState>& state) {
  for (size_t i = from; i < actions.size(); ++i) {
    const DialogAction& action = actions[i];
    // Looked up anew for each step, because an earlier step may have changed the dialog's
    // controls.
    Window* control = get_dlg_item(dialog, action.id);
    if (control == nullptr && action.kind != DialogAction::kPicture) {
      // The rule was written for another dialog: going on would answer this one wrongly.
      state->refused(dialog, std::string(verb_of(action)) + " " + std::to_string(action.id) +
                                 ": the dialog has no control " + std::to_string(action.id));
      win::send_message(dialog, win::WM_COMMAND, make_command_wparam(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    switch (action.kind) {
      case DialogAction::kText:
        if (control != nullptr)
          fill_edit(control->hwnd(), action.value);
        break;
      // Only the value "0" unticks; anything else ticks, also no value at all, as in "check 214".
      case DialogAction::kCheck:
        if (control != nullptr)
          win::send_message(control->hwnd(), BM_SETCHECK,
                            action.value == "0" ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
      case DialogAction::kClick:
        click_item(dialog, action.id);
        break;
      // If the text is already there, the run goes straight on. Otherwise the steps after index i
      // belong to the watch, and this run must return so that they are not done twice.
      case DialogAction::kWait:
        if (!shows_text(dialog, action.id, action.value)) {
          hold_until_shown(dialog, actions, i, state);
          return;
        }
        break;
      case DialogAction::kPicture:
        // A picture that cannot be written is no reason to stop the person.
        (void)render_window(dialog).save_png(picture_path(action.value, ++state->pictures));
        break;
      case DialogAction::kCell:
        click_grid_cell(control, action.value);
        break;
    }
  }
}

}  // namespace

// Stops at the first line that is not a rule and returns its place as the error. The transcript is
// emptied only after the last line was accepted, so a refused file leaves an earlier transcript as
// it was.
Result<std::unique_ptr<RulesUser>> RulesUser::load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return Error{kErrorRulesUnreadable, "cannot read the user rules " + file.string()};
  std::unique_ptr<RulesUser> user(new RulesUser());
  user->transcript_file_ = file.string() + ".transcript";
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counts blank lines and remarks too, so that messages give the line as an editor shows it.
    ++number;
    const std::string rule = trimmed(line);
    if (rule.empty() || rule[0] == '#')
      continue;
    auto refused = [&] {
      return Error{kErrorBadRule,
                   file.string() + ":" + std::to_string(number) + ": no rule: " + rule};
    };
    const size_t blank = rule.find(' ');
    const std::string verb = rule.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : trimmed(rule.substr(blank + 1));
    if (verb == "transcript") {
      if (rest.empty())
        return refused();
      user->transcript_file_ = rest;
      continue;
    }
    // Searched without a blank after the arrow, because trimming removes it when the answer is
    // empty: "file Open =>" still splits into "Open" and an empty answer. The blank before it is
    // required, so a rule with nothing before the arrow is refused.
    const size_t arrow = rest.find(" =>");
    if (arrow == std::string::npos)
      return refused();
    const std::string what = unescape(trimmed(rest.substr(0, arrow)));
    const std::string answer = trimmed(rest.substr(arrow + 3));
    if (verb == "box" || verb == "box-containing") {
      const std::optional<int> result = answer_of(answer);
      if (!result)
        return refused();
      if (verb == "box")
        user->answer(what, *result);
      else
        user->answer_containing(what, *result);
    } else if (verb == "file") {
      // An empty answer stays nullopt; split() would otherwise turn it into a list with one empty
      // path. "a;b" gives two paths, each unescaped after the cut.
      std::optional<std::vector<std::string>> paths;
      if (!answer.empty()) {
        paths.emplace();
        for (const std::string& path : split(answer, ';'))
          paths->push_back(unescape(path));
      }
      user->answer_file(what, paths);
    } else if (verb == "folder") {
      user->answer_folder(
          what, answer.empty() ? std::nullopt : std::optional<std::string>(unescape(answer)));
    } else if (verb == "dialog") {
      std::optional<std::vector<DialogAction>> actions = parse_actions(answer);
      if (!actions)
        return refused();
      auto state = std::make_shared<RuleState>();
      RulesUser* self = user.get();  // owns the handler
      state->refused = [self, number](Hwnd dialog, const std::string& why) {
        self->report_refused_rule(win::get_window_text(dialog),
                                  "line " + std::to_string(number) + ": " + why);
      };
      // The steps are copied into the handler, as `actions` ends with this turn of the loop.
      auto handler = [steps = *actions, state](const DialogShown& dialog) {
        run_actions(dialog.hwnd, steps, 0, state);
      };
      // "#200" or "#IDOK" selects a dialog by its ID. A '#' followed by something that is no ID,
      // or by nothing, is taken as a caption like any other text.
      std::optional<int> id =
          what.size() > 1 && what[0] == '#' ? answer_of(what.substr(1)) : std::nullopt;
      if (id)
        user->on_dialog(*id, handler);
      else
        user->on_dialog(what, handler);
    } else {
      return refused();
    }
  }
  // A dialog nobody answers would hold the program for ever.
  user->cancel_dialogs_without_rule();
  // A transcript of this run only.
  std::ofstream(user->transcript_file_, std::ios::trunc);
  return user;
}

// write_new_records() takes write_mutex_ itself, so it has to be called before the lock here, not
// under it.
void RulesUser::report_refused_rule(const std::string& caption, const std::string& why) {
  write_new_records();  // the dialog's own line first
  platform::MutexLock lock(write_mutex_);
  std::ofstream out(transcript_file_, std::ios::app | std::ios::binary);
  out << "error|" << escape(caption) << "|" << escape(why) << "|IDCANCEL\n";
  std::fprintf(stderr, "%s: dialog %s: %s; cancelled\n", transcript_file_.string().c_str(),
               caption.c_str(), why.c_str());
}

// Appends the records from written_ on: with written_ at 3 and five records, it writes those at 3
// and 4 and leaves written_ at 5. The mutex covers both the index and the file, so calls from two
// threads neither repeat a record nor mix their lines. The file is opened for each call and closed
// on return, so the lines do not wait in a buffer until the program ends.
void RulesUser::write_new_records() {
  platform::MutexLock lock(write_mutex_);
  const std::vector<BoxRecord> records = transcript();
  std::ofstream out(transcript_file_, std::ios::app | std::ios::binary);
  for (; written_ < records.size(); ++written_) {
    const BoxRecord& box = records[written_];
    out << box.kind << "|" << escape(box.caption) << "|" << escape(box.text) << "|"
        << escape(box.answer) << (box.unexpected ? "|unexpected" : "") << "\n";
  }
}

// The base's call adds the record that is written next, so the order matters; the answer passes
// through unchanged. The file and folder dialogs below work the same way.
int RulesUser::message_box(const MessageBoxRequest& request) {
  const int answer = ScriptedUser::message_box(request);
  write_new_records();
  return answer;
}

std::optional<std::vector<std::string>> RulesUser::file_dialog(const FileDialogRequest& request) {
  auto answer = ScriptedUser::file_dialog(request);
  write_new_records();
  return answer;
}

std::optional<std::string> RulesUser::folder_dialog(const FolderDialogRequest& request) {
  auto answer = ScriptedUser::folder_dialog(request);
  write_new_records();
  return answer;
}

void RulesUser::dialog_shown(const DialogShown& dialog) {
  ScriptedUser::dialog_shown(dialog);
  write_new_records();
}

}  // namespace platform::ui
