/*
 * Answers boxes and dialogs when nobody is there, and carries a shown message box from click to
 * result. The box's type is turned into a button list that both default_button() and
 * ShownMessageBox::click() consult, so the two agree on which answers a box can give. A click is
 * stored in the box first and then ends its loop if one runs; wait_for_answer() reads the stored
 * button afterwards. The DefaultUser methods print one line per question and return at once.
 */
#include "platform/ui/users/user.h"

#include <algorithm>
#include <cstdio>

#include "platform/win/messages.h"

namespace platform::ui {
namespace {

// Keeps empty parts: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
// parse_filter_text() needs them to pair names with patterns and to see the closing "||".
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos)
      return parts;
    start = end + 1;
  }
}

}  // namespace

// The click comes before the box's loop runs, so wait_for_answer() then returns without serving
// messages. If message_box() gives a value that is no button of the box, click() ignores it and
// the loop still waits.
void User::message_box_shown(ShownMessageBox& box) {
  box.click(message_box(box.request()));
}

std::vector<int> buttons_of(Uint type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    // MB_OK and unlisted types land here, so the list is never empty and default_button() can rely
    // on front().
    default:
      return {IDOK};
  }
}

int default_button(Uint type) {
  auto buttons = buttons_of(type);
  // The default button's number sits in bits 8 and up: MB_YESNO with MB_DEFBUTTON2 gives index 1,
  // IDNO. MB_DEFBUTTON3 gives index 2, past the two buttons, and falls back to IDYES.
  std::size_t index = (type & MB_DEFMASK) >> 8;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

const char* result_name(int result) {
  switch (result) {
    case IDOK:
      return "IDOK";
    case IDCANCEL:
      return "IDCANCEL";
    case IDABORT:
      return "IDABORT";
    case IDRETRY:
      return "IDRETRY";
    case IDIGNORE:
      return "IDIGNORE";
    case IDYES:
      return "IDYES";
    case IDNO:
      return "IDNO";
    default:
      return "0";
  }
}

std::vector<FileFilter> parse_filter_text(const std::string& filter_text) {
  std::vector<FileFilter> filters;
  auto parts = split(filter_text, '|');
  // "Text|*.txt||" splits into four parts: the first pair becomes a filter, the empty second pair
  // ends the loop. A last part without a partner is dropped.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty() && parts[i + 1].empty())
      break;  // the closing "||"
    FileFilter filter;
    filter.name = parts[i];
    for (auto& pattern : split(parts[i + 1], ';'))
      if (!pattern.empty())
        filter.patterns.push_back(pattern);
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::string box_line(const MessageBoxRequest& request, int answer) {
  return "[" + request.caption + "] " + request.text + " => " + result_name(answer);
}

std::string unattended_dialog_line(const std::string& caption, int answer, std::string_view kind) {
  return "[" + caption + "] " + (kind.empty() ? "" : std::string(kind) + " ") +
         std::string(kNobodyToAnswer) + result_name(answer);
}

namespace {

// One whole line on standard error: boxes come from several threads.
void say_on_stderr(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

void say_cancelled(const std::string& title, std::string_view kind) {
  say_on_stderr(unattended_dialog_line(title, IDCANCEL, kind));
}

}  // namespace

// The line is written before the click is sent, as handling the click may end the dialog.
void answer_for_nobody(Hwnd dialog, const std::string& caption, int answer) {
  say_on_stderr(unattended_dialog_line(caption, answer));
  win::send_message(dialog, win::WM_COMMAND, make_command_wparam(answer, BN_CLICKED), 0);
}

int DefaultUser::message_box(const MessageBoxRequest& request) {
  const int answer = default_button(request.type);
  say_on_stderr(box_line(request, answer));
  return answer;
}

std::optional<std::vector<std::string>> DefaultUser::file_dialog(const FileDialogRequest& request) {
  say_cancelled(request.title, request.open ? kOpenFileKind : kSaveFileKind);
  return std::nullopt;
}

std::optional<std::string> DefaultUser::folder_dialog(const FolderDialogRequest& request) {
  say_cancelled(request.title, kFolderKind);
  return std::nullopt;
}

std::optional<Colour> DefaultUser::colour_dialog(const ColourDialogRequest&) {
  say_cancelled(kColourCaption, kColourKind);
  return std::nullopt;
}

std::optional<FontChoice> DefaultUser::font_dialog(const FontDialogRequest&) {
  say_cancelled(kFontCaption, kFontKind);
  return std::nullopt;
}

void DefaultUser::dialog_shown(const DialogShown& dialog) {
  // Modeless windows hold nobody up; what ends by itself is left to run, and a dialog
  // program's window stays until the program ends it.
  if (!dialog.modal || dialog.ends_by_itself || dialog.main_window)
    return;
  answer_for_nobody(dialog.hwnd, dialog.caption, dialog.unattended_answer);
}

void ShownMessageBox::click(int button) {
  auto buttons = buttons_of(request_.type);
  if (answer_ || std::find(buttons.begin(), buttons.end(), button) == buttons.end())
    return;
  answer_ = button;
  // A click before wait_for_answer() finds no loop to end; the stored answer alone makes that call
  // skip the loop.
  if (loop_.running())
    loop_.end(button);
}

int ShownMessageBox::wait_for_answer() {
  if (!answer_) {
    (void)loop_.run();  // the clicked button is in answer_
    // Must come before answer_ is read: a quit can end the loop with no button clicked, and
    // answer_ is then empty.
    if (loop_.ended_by_quit())
      return 0;
  }
  return *answer_;
}

}  // namespace platform::ui
