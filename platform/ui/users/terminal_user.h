// A person at the terminal: each box is printed on standard error and answered on
// standard input. A modal dialog is handed to the dialog kit, which lists it there and
// takes the person's lines between the messages of its loop (dialogs/terminal_dialog.h);
// pop-up menus answer 0, and dialogs that end by themselves are left to run.
// Thread: any; one question at a time.
#pragma once

#include <unistd.h>

#include "platform/mutex.h"
#include "platform/ui/users/user.h"

namespace platform::ui {

// Sent by the TerminalUser to a modal dialog that is up, with the TerminalUser in lparam:
// the dialog kit answers 1 and lets the person answer the dialog at the terminal.
inline constexpr Uint kMsgAnswerAtTerminal = 0xBFF1;

class TerminalUser : public User {
 public:
  // Reads the person's lines from `input` and writes the questions to `output`.
  explicit TerminalUser(int input = STDIN_FILENO, int output = STDERR_FILENO)
      : input_(input), output_(output) {}

  int message_box(const MessageBoxRequest& request) override;
  std::optional<std::vector<std::string>> file_dialog(const FileDialogRequest& request) override;
  std::optional<std::string> folder_dialog(const FolderDialogRequest& request) override;
  std::optional<Colour> colour_dialog(const ColourDialogRequest& request) override;
  std::optional<FontChoice> font_dialog(const FontDialogRequest& request) override;
  void dialog_shown(const DialogShown& dialog) override;

  // Writes `text` to the terminal, not inside another question.
  void say(const std::string& text);
  enum class Typed { kNothing, kLine, kEnd };
  // The next whole line the person typed, without waiting for one: kNothing while there is
  // none yet (or another question holds the terminal), kEnd at the end of input.
  Typed typed_line(std::string* line);

 private:
  // One line from the input without its end, after writing `prompt`; nothing at the end of
  // input.
  std::optional<std::string> ask(const std::string& prompt) ATELION_REQUIRES(mutex_);
  // A line from pending_ and what the input holds, waiting for one when `wait`.
  Typed read_line(bool wait, std::string* line) ATELION_REQUIRES(mutex_);
  void write(const std::string& text) ATELION_REQUIRES(mutex_);

  const int input_;
  const int output_;
  // Guards the terminal: a question and its answer are not interleaved with another's.
  platform::Mutex mutex_;
  std::string pending_ ATELION_GUARDED_BY(mutex_);  // read, not yet a whole line
};

}  // namespace platform::ui
