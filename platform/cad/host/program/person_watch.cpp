#include "platform/cad/host/program/person_watch.h"

#include <algorithm>

#include "platform/ui/users/message_box.h"
#include "platform/win/process_identity.h"
#include "platform/win/windows.h"

namespace platform::cad {

PersonWatch::PersonWatch(ui::User& person, bool at_terminal)
    : person_(person), at_terminal_(at_terminal), thread_(win::current_thread_id()) {}

bool PersonWatch::on_own_thread() const {
  return win::current_thread_id() == thread_;
}

void PersonWatch::before_asking(const std::string& caption) {
  if (at_terminal_ && asking_ && on_own_thread())
    asking_(caption);
}

std::optional<PersonWatch::WaitingDialog> PersonWatch::waiting_dialog() {
  // A dialog whose loop has ended is destroyed with its window.
  std::erase_if(shown_, [](const Shown& shown) { return !win::is_window(shown.hwnd); });
  if (shown_.empty())
    return std::nullopt;
  return shown_.back().waiting;
}

int PersonWatch::message_box(const ui::MessageBoxRequest& request) {
  before_asking(request.caption);
  return person_.message_box(request);
}

void PersonWatch::message_box_shown(ui::ShownMessageBox& box) {
  before_asking(box.request().caption);
  person_.message_box_shown(box);
}

std::optional<std::vector<std::string>> PersonWatch::file_dialog(
    const ui::FileDialogRequest& request) {
  before_asking(request.title);
  return person_.file_dialog(request);
}

std::optional<std::string> PersonWatch::folder_dialog(const ui::FolderDialogRequest& request) {
  before_asking(request.title);
  return person_.folder_dialog(request);
}

std::optional<ui::Colour> PersonWatch::colour_dialog(const ui::ColourDialogRequest& request) {
  before_asking("Color");
  return person_.colour_dialog(request);
}

std::optional<ui::FontChoice> PersonWatch::font_dialog(const ui::FontDialogRequest& request) {
  before_asking("Font");
  return person_.font_dialog(request);
}

void PersonWatch::dialog_shown(const ui::DialogShown& dialog) {
  // A modeless dialog holds up nothing; one that ends by itself is waited for by nobody.
  if (dialog.modal && !dialog.ends_by_itself && on_own_thread()) {
    shown_.push_back({dialog.hwnd, {dialog.caption, std::chrono::steady_clock::now()}});
    before_asking(dialog.caption);
  }
  person_.dialog_shown(dialog);
}

}  // namespace platform::cad
