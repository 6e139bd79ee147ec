// The person of a host's rules file (--user): the boxes the host and its plug-ins show
// are answered by the rules and are also written to standard error, so that what a box
// said (a compare's result, a failure) reaches whoever started the host, not only the
// rules file's transcript. (Nobody's default answers say themselves there: DefaultUser.)
// Thread: any, as boxes are (one line is written at a time).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "platform/ui/users/user.h"

namespace platform::cad {

class BoxEchoUser final : public ui::User {
 public:
  // `answering` answers every box and must outlive this user; lines go to `out`.
  explicit BoxEchoUser(ui::User& answering, std::FILE* out = stderr)
      : answering_(answering), out_(out) {}

  int message_box(const ui::MessageBoxRequest& request) override;
  void message_box_shown(ui::ShownMessageBox& box) override;
  std::optional<std::vector<std::string>> file_dialog(
      const ui::FileDialogRequest& request) override {
    return answering_.file_dialog(request);
  }
  std::optional<std::string> folder_dialog(const ui::FolderDialogRequest& request) override {
    return answering_.folder_dialog(request);
  }
  std::optional<ui::Colour> colour_dialog(const ui::ColourDialogRequest& request) override {
    return answering_.colour_dialog(request);
  }
  std::optional<ui::FontChoice> font_dialog(const ui::FontDialogRequest& request) override {
    return answering_.font_dialog(request);
  }
  int choose_menu_item(const ui::MenuChoiceRequest& request) override {
    return answering_.choose_menu_item(request);
  }
  void dialog_shown(const ui::DialogShown& dialog) override { answering_.dialog_shown(dialog); }

 private:
  // "[CAPTION] TEXT => ANSWER"; no answer yet: the box waits for one.
  void echo(const ui::MessageBoxRequest& request, int answer);

  ui::User& answering_;
  std::FILE* out_;
  platform::Mutex mutex_;  // guards the lines written to out_, no member
};

}  // namespace platform::cad
