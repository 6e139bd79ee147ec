// A person at the terminal: each box is printed on standard error and answered on
// standard input. Pop-up menus and dialogs built of controls are not offered there
// (menus answer 0, dialogs are left to their own code). Thread: any; one question at a time.
#pragma once

#include "platform/mutex.h"
#include "platform/ui/users/user.h"

namespace platform::ui {

class TerminalUser : public User {
 public:
  int message_box(const MessageBoxRequest& request) override;
  std::optional<std::vector<std::string>> file_dialog(const FileDialogRequest& request) override;
  std::optional<std::string> folder_dialog(const FolderDialogRequest& request) override;
  std::optional<Colour> colour_dialog(const ColourDialogRequest& request) override;
  std::optional<FontChoice> font_dialog(const FontDialogRequest& request) override;

 private:
  // One line from standard input without its end; nothing at end of input.
  std::optional<std::string> ask(const std::string& prompt) ATELION_REQUIRES(mutex_);
  // Guards the terminal, no member: a question and its answer are not interleaved with
  // another's.
  platform::Mutex mutex_;
};

}  // namespace platform::ui
