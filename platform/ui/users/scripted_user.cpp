/*
 * Answers boxes and dialogs from rules laid down by a test and keeps a transcript of what was
 * shown and answered. The answering methods look up a rule under mutex_, let go of the lock, and
 * pass a BoxRecord to record(). The lock must be free by then, because record() takes it itself,
 * and so does test code that adds rules or reads the transcript from a handler. Colour and font
 * rules are used up one by one; the other rules stay and can answer again.
 */
#include "platform/ui/users/scripted_user.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/ui/users/message_box.h"
#include "platform/win/windows.h"

// Defined by the test programs (testkit/test_failure_probe.cpp): whether the running test has
// failed a check that ended its code. Weak, so that a program without it has none.
extern "C" bool atelion_test_failed_fatally() __attribute__((weak));

namespace platform::ui {
namespace {

// Upper-case digits without padding, so 35 becomes 0x23; message_lines() prints box types in this
// form.
std::string hex(Uint value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string colour_text(Colour colour) {
  // Six digits and the closing zero take seven bytes.
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", red_of(colour), green_of(colour),
                blue_of(colour));
  return text;
}

}  // namespace

void ScriptedUser::answer(std::string text, int result) {
  platform::MutexLock lock(mutex_);
  // The true marks an exact rule. message_box() tries these before the fragment rules, whatever
  // order they were added in.
  text_rules_.push_back({std::move(text), true, result});
}

void ScriptedUser::answer_containing(std::string fragment, int result) {
  platform::MutexLock lock(mutex_);
  text_rules_.push_back({std::move(fragment), false, result});
}

void ScriptedUser::answer_later(std::string text, std::function<void(ShownMessageBox&)> on_shown) {
  platform::MutexLock lock(mutex_);
  later_rules_.emplace_back(std::move(text), std::move(on_shown));
}

void ScriptedUser::answer_file(std::string title, std::optional<std::vector<std::string>> paths) {
  platform::MutexLock lock(mutex_);
  // A rule without paths is a scripted cancel, which is not the same as having no rule: it is not
  // recorded as unexpected.
  file_rules_.push_back({std::move(title), std::move(paths)});
}

void ScriptedUser::accept_offered_file(std::string title) {
  platform::MutexLock lock(mutex_);
  accept_offered_rules_.push_back(std::move(title));
}

void ScriptedUser::answer_folder(std::string title, std::optional<std::string> folder) {
  platform::MutexLock lock(mutex_);
  folder_rules_.push_back({std::move(title), std::move(folder)});
}

void ScriptedUser::answer_colour(std::optional<Colour> colour) {
  platform::MutexLock lock(mutex_);
  // An empty colour takes its turn in the queue as well, and cancels the dialog that reaches it.
  colour_rules_.push_back(colour);
}

void ScriptedUser::answer_font(std::optional<FontChoice> font) {
  platform::MutexLock lock(mutex_);
  font_rules_.push_back(std::move(font));
}

void ScriptedUser::answer_menu(std::string item_text) {
  platform::MutexLock lock(mutex_);
  menu_rules_.push_back(std::move(item_text));
}

void ScriptedUser::on_dialog(int template_id, DialogHandler handler) {
  platform::MutexLock lock(mutex_);
  dialog_id_rules_.emplace_back(template_id, std::move(handler));
}

void ScriptedUser::on_dialog(std::string caption, DialogHandler handler) {
  platform::MutexLock lock(mutex_);
  dialog_caption_rules_.emplace_back(std::move(caption), std::move(handler));
}

void ScriptedUser::on_unexpected(std::function<void(const std::string&)> callback) {
  platform::MutexLock lock(mutex_);
  on_unexpected_ = std::move(callback);
}

void ScriptedUser::cancel_dialogs_without_rule() {
  platform::MutexLock lock(mutex_);
  // Stays on for the life of this user; no method turns it off.
  cancel_unruled_ = true;
}

std::vector<BoxRecord> ScriptedUser::transcript() const {
  platform::MutexLock lock(mutex_);
  // A copy, so the caller can go through it while other threads still add boxes.
  return transcript_;
}

std::vector<std::string> ScriptedUser::message_lines() const {
  platform::MutexLock lock(mutex_);
  std::vector<std::string> lines;
  for (const auto& box : transcript_)
    if (box.kind == "message")
      lines.push_back(box.caption + "|" + box.text + "|" + hex(box.type) + "|" + box.answer);
  return lines;
}

std::vector<std::string> ScriptedUser::unexpected() const {
  platform::MutexLock lock(mutex_);
  std::vector<std::string> out;
  for (const auto& box : transcript_)
    if (box.unexpected)
      out.push_back(box.kind + ": " + box.caption + ": " + box.text);
  return out;
}

void ScriptedUser::record(BoxRecord box) {
  std::function<void(const std::string&)> callback;
  // Built first, because box is moved into the transcript below.
  std::string what = box.kind + " box not in the script: [" + box.caption + "] " + box.text;
  {
    platform::MutexLock lock(mutex_);
    if (box.unexpected)
      callback = on_unexpected_;
    transcript_.push_back(std::move(box));
  }
  // Runs with the lock free and the box already stored, so the callback may call transcript() or
  // unexpected() and will find this box there.
  if (callback)
    callback(what);
}

int ScriptedUser::message_box(const MessageBoxRequest& request) {
  std::optional<int> result;
  {
    platform::MutexLock lock(mutex_);
    // Two passes over the same rules, exact ones first and fragments second. The !result test
    // keeps the first match, so of two rules for the same text the one added earlier wins and the
    // later one has no effect.
    for (bool exact : {true, false})
      for (const auto& rule : text_rules_)
        if (!result && rule.exact == exact &&
            (exact ? request.text == rule.text : request.text.find(rule.text) != std::string::npos))
          result = rule.result;
  }
  auto buttons = buttons_of(request.type);
  // A scripted result counts only if the box has that button. IDYES scripted for an MB_OK box does
  // not fit, so the answer becomes IDOK and the box is recorded as unexpected, just like a box
  // with no rule.
  bool fits = result && std::find(buttons.begin(), buttons.end(), *result) != buttons.end();
  int answer = fits ? *result : default_button(request.type);
  BoxRecord box{"message",     request.caption,     request.text, request.type,
                request.owner, result_name(answer), !fits};
  // Tells a wrong script apart from a missing rule in the transcript. The note changes the
  // recorded text only, not the text rules are matched against.
  if (result && !fits)
    box.text += " (scripted answer " + std::string(result_name(*result)) + " is not a button)";
  record(std::move(box));
  return answer;
}

// Rules of answer_later() are looked up here, before the box can reach the text rules, so they win
// over answer() for the same text. They match the whole text, and the first one added is taken.
void ScriptedUser::message_box_shown(ShownMessageBox& box) {
  std::function<void(ShownMessageBox&)> on_shown;
  {
    platform::MutexLock lock(mutex_);
    for (const auto& [text, rule] : later_rules_)
      if (!on_shown && text == box.request().text)
        on_shown = rule;
  }
  if (!on_shown) {
    User::message_box_shown(box);
    return;
  }
  // Answered by the test's code later; the transcript shows the box without an answer.
  const auto& request = box.request();
  // Recorded before on_shown runs, so boxes raised by the test's code come after this one. The
  // entry is not updated when the button is clicked later.
  record({"message", request.caption, request.text, request.type, request.owner, "", false});
  on_shown(box);
}

std::optional<std::vector<std::string>> ScriptedUser::file_dialog(
    const FileDialogRequest& request) {
  // The outer optional says whether a rule matched, the inner one whether that rule gives paths.
  // An outer value holding an empty inner one is a scripted cancel; an empty outer one is an
  // unexpected dialog, which is cancelled too.
  std::optional<std::optional<std::vector<std::string>>> found;
  {
    platform::MutexLock lock(mutex_);
    for (const auto& rule : file_rules_)
      if (!found && rule.title == request.title)
        found = rule.answer;
    // Looked at only when no answer_file() rule has this title, so an explicit answer, even a
    // cancel, comes before the offered name. Folder C and name a.dwg would be taken as the path of
    // a.dwg inside C.
    if (!found && std::find(accept_offered_rules_.begin(), accept_offered_rules_.end(),
                            request.title) != accept_offered_rules_.end())
      found = std::vector<std::string>{
          (std::filesystem::path(request.initial_folder) / request.initial_name).string()};
  }
  std::optional<std::vector<std::string>> answer = found ? *found : std::nullopt;
  std::string joined;
  if (answer)
    for (const auto& path : *answer)
      joined += (joined.empty() ? "" : ";") + path;
  // Several paths are joined with semicolons in the record. These are the paths as scripted: the
  // caller's checks for existing files come later and may still refuse them.
  record({request.open ? "open" : "save", request.title, request.filter_text, request.flags,
          request.owner, joined, !found});
  return answer;
}

std::optional<std::string> ScriptedUser::folder_dialog(const FolderDialogRequest& request) {
  std::optional<std::optional<std::string>> found;
  {
    platform::MutexLock lock(mutex_);
    for (const auto& rule : folder_rules_)
      if (!found && rule.title == request.title)
        found = rule.answer;
  }
  std::optional<std::string> answer = found ? *found : std::nullopt;
  record({"folder", request.title, request.initial_folder, 0, request.owner, answer.value_or(""),
          !found});
  return answer;
}

std::optional<Colour> ScriptedUser::colour_dialog(const ColourDialogRequest& request) {
  std::optional<std::optional<Colour>> found;
  {
    platform::MutexLock lock(mutex_);
    if (!colour_rules_.empty()) {
      found = colour_rules_.front();
      // Taken off the queue, so the next colour dialog gets the next rule. Once the queue is
      // empty, a further dialog is cancelled and recorded as unexpected.
      colour_rules_.erase(colour_rules_.begin());
    }
  }
  std::optional<Colour> answer = found ? *found : std::nullopt;
  record({"colour", "", colour_text(request.initial), 0, request.owner,
          answer ? colour_text(*answer) : "", !found});
  return answer;
}

std::optional<FontChoice> ScriptedUser::font_dialog(const FontDialogRequest& request) {
  std::optional<std::optional<FontChoice>> found;
  {
    platform::MutexLock lock(mutex_);
    if (!font_rules_.empty()) {
      found = font_rules_.front();
      font_rules_.erase(font_rules_.begin());
    }
  }
  // No rule and a scripted cancel return the same empty answer; only the !found passed to record()
  // tells them apart.
  std::optional<FontChoice> answer = found ? *found : std::nullopt;
  record({"font", "", request.initial.face, 0, request.owner, answer ? answer->face : "", !found});
  return answer;
}

int ScriptedUser::choose_menu_item(const MenuChoiceRequest& request) {
  std::string joined;
  for (const auto& [id, text] : request.items)
    joined += (joined.empty() ? "" : "|") + text;
  std::optional<int> chosen;
  {
    platform::MutexLock lock(mutex_);
    // The rules form the outer loop, so the rule added first decides, not the item highest in the
    // menu. With rules "Copy" and "Open" and a menu of Open, Copy, the answer is Copy. A rule
    // whose text is not in this menu is passed over.
    for (const auto& wanted : menu_rules_)
      for (const auto& [id, text] : request.items)
        if (!chosen && text == wanted)
          chosen = id;
  }
  record({"menu", "", joined, 0, request.owner, chosen ? std::to_string(*chosen) : "", !chosen});
  return chosen.value_or(0);
}

void ScriptedUser::dialog_shown(const DialogShown& dialog) {
  DialogHandler handler;
  bool cancel_unruled = false;
  {
    platform::MutexLock lock(mutex_);
    // Template id rules come before caption rules. An id of 0 matches no id rule, so such a dialog
    // can be reached by its caption only.
    for (const auto& [id, rule] : dialog_id_rules_)
      if (!handler && dialog.template_id != 0 && id == dialog.template_id)
        handler = rule;
    for (const auto& [caption, rule] : dialog_caption_rules_)
      if (!handler && caption == dialog.caption)
        handler = rule;
    cancel_unruled = cancel_unruled_;
  }
  // A dialog without a rule is left to its own code and recorded, not unexpected, unless
  // such dialogs are to be cancelled; one that ends by itself, or a dialog program's own
  // window, is always left to run.
  const bool cancel =
      !handler && cancel_unruled && dialog.modal && !dialog.ends_by_itself && !dialog.main_window;
  // Written before the handler runs, so boxes the handler brings up follow their dialog in the
  // transcript. The last field is cancel itself: a dialog left to its own code is not unexpected.
  record({"dialog", dialog.caption, std::to_string(dialog.template_id), 0, dialog.hwnd,
          handler  ? "scripted"
          : cancel ? "IDCANCEL"
                   : "",
          cancel});
  if (handler) {
    // The handler may already have closed the dialog, which is why the window is checked again
    // before a cancel is sent to it.
    handler(dialog);
    // A script that a failed check stopped left its dialog to nobody: end it, so that the
    // test fails instead of waiting for a click that never comes.
    if (atelion_test_failed_fatally != nullptr && atelion_test_failed_fatally() &&
        win::is_window(dialog.hwnd) && dialog.modal)
      win::send_message(dialog.hwnd, win::WM_COMMAND, make_command_wparam(IDCANCEL, BN_CLICKED), 0);
  } else if (cancel)
    win::send_message(dialog.hwnd, win::WM_COMMAND, make_command_wparam(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace platform::ui
