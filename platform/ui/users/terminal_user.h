// A person at the terminal: each box is printed on standard error and answered on
// standard input. A modal dialog is handed to the dialog kit, which lists it there and
// takes the person's lines between the messages of its loop (dialogs/terminal_dialog.h);
// pop-up menus answer 0, and dialogs that end by themselves are left to run.
// The person is asked only while the program is the terminal's foreground job, looked at
// when each question comes and while it waits: a job in the background (started with "&",
// or moved there with Ctrl+Z and bg) would be stopped by the shell for reading the
// terminal, so its questions are answered as the DefaultUser answers them, and standard
// error says so. The terminal is never read or written in a way that stops the program.
// A program that takes Ctrl+C itself hands it to interrupt(): a question that waits is
// answered as Esc answers it.
// Thread: any; one question at a time.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>

#include "platform/mutex.h"
#include "platform/ui/users/user.h"

namespace platform::ui {

// Whether `fd` is a terminal this program may ask at now: its foreground job is this
// process's group, or it is no controlling terminal of this process (reading one of those
// stops nobody).
bool terminal_in_foreground(int fd);

// While it lives, the calling thread's read of a terminal that is not its own now fails
// (EIO) and its write goes out, where the shell would stop the whole program for either
// (SIGTTIN, and SIGTTOU under "stty tostop").
class TerminalStopsHeld {
 public:
  TerminalStopsHeld();
  TerminalStopsHeld(const TerminalStopsHeld&) = delete;
  TerminalStopsHeld& operator=(const TerminalStopsHeld&) = delete;
  ~TerminalStopsHeld();

 private:
  sigset_t previous_;
};

// How often a question that waits looks whether the program is still in the foreground.
inline constexpr int kForegroundLookMs = 100;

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
  bool someone_answers() const override { return in_foreground(); }

  // Whether the person is asked at the terminal now (terminal_in_foreground).
  bool in_foreground() const { return terminal_in_foreground(input_); }

  // Ctrl+C at the terminal (from any thread): true when a question waits for the person,
  // which then ends as Esc ends it (a box's Cancel, a dialog's Escape); false when none
  // does, and the program answers it.
  bool interrupt();

  // Writes `text` to the terminal, not inside another question.
  void say(const std::string& text);
  enum class Typed {
    kNothing,      // no whole line yet
    kLine,         // a line
    kEnd,          // the end of input (Ctrl+D)
    kAway,         // the program is in the background: nobody answers at the terminal now
    kInterrupted,  // Ctrl+C
  };
  // The next whole line the person typed, without waiting for one: kNothing while there is
  // none yet (or another question holds the terminal).
  Typed typed_line(std::string* line);

  // A question that waits for the person while it lives, which interrupt() reaches (a
  // dialog answered at the terminal holds one); a Ctrl+C that came before it is not its.
  // It may outlive the user it counts in.
  class Waiting {
   public:
    explicit Waiting(TerminalUser& user) : count_(user.waiting_) {
      user.interrupted_ = false;
      ++*count_;
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    ~Waiting() { --*count_; }

   private:
    std::shared_ptr<std::atomic<int>> count_;
  };

 private:
  // One line from the input without its end, after writing `prompt`; kLine, kEnd, kAway or
  // kInterrupted.
  Typed ask(const std::string& prompt, std::string* line) ATELION_REQUIRES(mutex_);
  // A line from pending_ and what the input holds, waiting for one when `wait`.
  Typed read_line(bool wait, std::string* line) ATELION_REQUIRES(mutex_);
  // Ends the prompt's line when the program went to the background while it waited.
  void leave_prompt() ATELION_REQUIRES(mutex_);
  void write(const std::string& text) ATELION_REQUIRES(mutex_);

  const int input_;
  const int output_;
  // Guards the terminal: a question and its answer are not interleaved with another's.
  platform::Mutex mutex_;
  std::string pending_ ATELION_GUARDED_BY(mutex_);  // read, not yet a whole line
  DefaultUser nobody_;  // answers while the program is in the background
  // Questions that wait for the person.
  const std::shared_ptr<std::atomic<int>> waiting_ = std::make_shared<std::atomic<int>>(0);
  std::atomic<bool> interrupted_{false};  // Ctrl+C, for the question that waits
};

// The person at this process's terminal, who answers when no user is installed: nullptr
// when standard input is no terminal.
TerminalUser* terminal_user();

}  // namespace platform::ui
