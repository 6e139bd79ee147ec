#include "platform/ui/users/terminal_user.h"

#include <cstdio>
#include <iostream>

namespace platform::ui {
namespace {

const char* button_word(int result) {
  switch (result) {
    case IDOK:
      return "ok";
    case IDCANCEL:
      return "cancel";
    case IDABORT:
      return "abort";
    case IDRETRY:
      return "retry";
    case IDIGNORE:
      return "ignore";
    case IDYES:
      return "yes";
    case IDNO:
      return "no";
    default:
      return "?";
  }
}

}  // namespace

std::optional<std::string> TerminalUser::ask(const std::string& prompt) {
  std::cerr << prompt << std::flush;
  std::string line;
  if (!std::getline(std::cin, line))
    return std::nullopt;
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return line;
}

int TerminalUser::message_box(const MessageBoxRequest& request) {
  platform::MutexLock lock(mutex_);
  auto buttons = buttons_of(request.type);
  std::string prompt = "[" + request.caption + "] " + request.text + "\n";
  for (std::size_t i = 0; i < buttons.size(); ++i)
    prompt += std::string(i ? " / " : "") + std::to_string(i + 1) + " " + button_word(buttons[i]);
  prompt += " (Enter: " + std::string(button_word(default_button(request.type))) + ") > ";
  for (;;) {
    auto line = ask(prompt);
    if (!line || line->empty())
      return default_button(request.type);
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (*line == std::to_string(i + 1) || *line == button_word(buttons[i]) ||
          (line->size() == 1 && (*line)[0] == button_word(buttons[i])[0]))
        return buttons[i];
  }
}

std::optional<std::vector<std::string>> TerminalUser::file_dialog(
    const FileDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  std::string prompt = std::string(request.open ? "Open" : "Save") + " [" + request.title + "] ";
  for (const auto& filter : request.filters)
    prompt += filter.name + " ";
  auto line = ask(prompt + "path (empty: cancel) > ");
  if (!line || line->empty())
    return std::nullopt;
  return std::vector<std::string>{*line};
}

std::optional<std::string> TerminalUser::folder_dialog(const FolderDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  auto line = ask("[" + request.title + "] folder (empty: cancel) > ");
  if (!line || line->empty())
    return std::nullopt;
  return *line;
}

std::optional<Colour> TerminalUser::colour_dialog(const ColourDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  char initial[8];
  std::snprintf(initial, sizeof initial, "%02X%02X%02X", red_of(request.initial),
                green_of(request.initial), blue_of(request.initial));
  auto line = ask(std::string("colour RRGGBB (now ") + initial + ", empty: cancel) > ");
  if (!line || line->size() != 6)
    return std::nullopt;
  unsigned value = 0;
  if (std::sscanf(line->c_str(), "%6x", &value) != 1)
    return std::nullopt;
  return rgb(value >> 16, value >> 8, value);
}

std::optional<FontChoice> TerminalUser::font_dialog(const FontDialogRequest& request) {
  platform::MutexLock lock(mutex_);
  auto line = ask("font face (now " + request.initial.face + ", empty: cancel) > ");
  if (!line || line->empty())
    return std::nullopt;
  FontChoice choice = request.initial;
  choice.face = *line;
  return choice;
}

}  // namespace platform::ui
