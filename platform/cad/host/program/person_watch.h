// The person at the host, watched for the control socket: every question goes on to the
// person who answers it (the rules of --user, someone at the terminal, or nobody's default
// answers), and the host learns which dialog is up waiting for a person, and, before
// someone at the terminal is asked anything, what they are asked. A control request held
// by such a question is then answered (control_typist.h), as nobody on the socket can
// answer it.
// Thread: questions may come from any thread (a browser's renderer shows boxes too); only
// those of the thread that made the watch are watched.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/users/terminal_user.h"
#include "platform/ui/users/user.h"
#include "platform/win/types.h"

namespace platform::cad {

class PersonWatch final : public ui::User {
 public:
  // `person` answers every question and must outlive the watch; `terminal` (may be null;
  // it must outlive the watch too): the person answers at the host's terminal, so every
  // question asked while the host is its foreground job waits for them there.
  PersonWatch(ui::User& person, const ui::TerminalUser* terminal);

  // Whether a question now is asked at the terminal.
  bool at_terminal() const { return terminal_ != nullptr && terminal_->in_foreground(); }
  // Told before someone at the terminal is asked: the caption of the box or dialog.
  void set_asking(std::function<void(const std::string& caption)> asking) {
    asking_ = std::move(asking);
  }

  // Told of each question that nobody answered (nobody at the terminal, no rules): the line
  // standard error shows for it.
  void set_unanswered(std::function<void(const std::string& line)> told) {
    unanswered_ = std::move(told);
  }

  // A modal dialog that is up and waits for a person (one that ends by itself does not).
  struct WaitingDialog {
    std::string caption;
    std::chrono::steady_clock::time_point since;
  };
  // The innermost such dialog; none when there is none.
  std::optional<WaitingDialog> waiting_dialog();

  int message_box(const ui::MessageBoxRequest& request) override;
  void message_box_shown(ui::ShownMessageBox& box) override;
  std::optional<std::vector<std::string>> file_dialog(
      const ui::FileDialogRequest& request) override;
  std::optional<std::string> folder_dialog(const ui::FolderDialogRequest& request) override;
  std::optional<ui::Colour> colour_dialog(const ui::ColourDialogRequest& request) override;
  std::optional<ui::FontChoice> font_dialog(const ui::FontDialogRequest& request) override;
  int choose_menu_item(const ui::MenuChoiceRequest& request) override {
    return person_.choose_menu_item(request);
  }
  void dialog_shown(const ui::DialogShown& dialog) override;
  bool someone_answers() const override { return person_.someone_answers(); }

 private:
  // Tells the host, on its own thread, that the person at the terminal is asked.
  void before_asking(const std::string& caption);
  // Tells the host, on its own thread, of a question nobody answered.
  void after_nobody(const std::string& line);
  bool on_own_thread() const;

  struct Shown {
    win::Hwnd hwnd;
    WaitingDialog waiting;
  };
  ui::User& person_;
  const ui::TerminalUser* terminal_;
  const win::ThreadId thread_;
  std::function<void(const std::string&)> asking_;
  std::function<void(const std::string&)> unanswered_;
  std::vector<Shown> shown_;  // the modal dialogs that wait for a person, outermost first
};

}  // namespace platform::cad
