#include "platform/ui/users/user.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/ui/users/message_box.h"
#include "platform/ui/users/terminal_user.h"
#include "platform/win/messages.h"

namespace platform::ui {
namespace {

std::atomic<User*> installed{nullptr};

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
    default:
      return {IDOK};
  }
}

int default_button(Uint type) {
  auto buttons = buttons_of(type);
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

int DefaultUser::message_box(const MessageBoxRequest& request) {
  return default_button(request.type);
}

void DefaultUser::dialog_shown(const DialogShown& dialog) {
  // Modeless windows hold nobody up; what ends by itself is left to run, and a dialog
  // program's window stays until the program ends it.
  if (!dialog.modal || dialog.ends_by_itself || dialog.main_window)
    return;
  std::fprintf(stderr, "[%s] dialog, nobody to answer it => %s\n", dialog.caption.c_str(),
               result_name(dialog.unattended_answer));
  std::fflush(stderr);
  win::send_message(dialog.hwnd, win::WM_COMMAND,
                    make_command_wparam(dialog.unattended_answer, BN_CLICKED), 0);
}

User& current_user() {
  if (User* user = installed.load())
    return *user;
  static DefaultUser default_user;
  static TerminalUser terminal_user;
  static const bool interactive = ::isatty(STDIN_FILENO) == 1;
  return interactive ? static_cast<User&>(terminal_user) : default_user;
}

User* set_user(User* user) {
  return installed.exchange(user);
}

}  // namespace platform::ui
