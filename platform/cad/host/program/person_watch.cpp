/*
 * Passes each question on to the wrapped user and returns that user's answer unchanged, with one
 * callback before the question and another after it. The first runs only if the terminal is in the
 * foreground, the second only if the wrapped user says nobody answers. Both stay silent off the
 * constructing thread, though the question itself is still forwarded. Modal dialogs are also kept
 * in a list, from which the innermost open one can be read.
 */
#include "platform/cad/host/program/person_watch.h"

#include <algorithm>

#include "platform/ui/users/message_box.h"
#include "platform/win/process_identity.h"
#include "platform/win/windows.h"

namespace platform::cad {

// The constructing thread becomes the watched one for good, so construct this on the thread whose
// questions matter.
PersonWatch::PersonWatch(ui::User& person, const ui::TerminalUser* terminal)
    : person_(person), terminal_(terminal), thread_(win::current_thread_id()) {}

bool PersonWatch::on_own_thread() const {
  return win::current_thread_id() == thread_;
}

void PersonWatch::before_asking(const std::string& caption) {
  if (asking_ && on_own_thread() && at_terminal())
    asking_(caption);
}

void PersonWatch::after_nobody(const std::string& line) {
  if (unanswered_ && on_own_thread() && !person_.someone_answers())
    unanswered_(line);
}

// Nothing reports a dialog's closing, so dead windows are dropped here, on reading. With A opened
// and then B, this gives B; once B's window is gone it gives A, with A's original start time. The
// list has no lock: call this on the watched thread.
std::optional<PersonWatch::WaitingDialog> PersonWatch::waiting_dialog() {
  // A dialog whose loop has ended is destroyed with its window.
  std::erase_if(shown_, [](const Shown& shown) { return !win::is_window(shown.hwnd); });
  if (shown_.empty())
    return std::nullopt;
  return shown_.back().waiting;
}

int PersonWatch::message_box(const ui::MessageBoxRequest& request) {
  before_asking(request.caption);
  const int answer = person_.message_box(request);
  after_nobody(ui::box_line(request, answer));
  return answer;
}

void PersonWatch::message_box_shown(ui::ShownMessageBox& box) {
  before_asking(box.request().caption);
  person_.message_box_shown(box);
  // A box still open at this point has no answer to report.
  if (box.answered())
    after_nobody(ui::box_line(box.request(), box.wait_for_answer()));
}

std::optional<std::vector<std::string>> PersonWatch::file_dialog(
    const ui::FileDialogRequest& request) {
  before_asking(request.title);
  auto answer = person_.file_dialog(request);
  // IDCANCEL is fixed here whatever the answer was, because after_nobody drops the line when
  // someone answers.
  after_nobody(ui::unattended_dialog_line(request.title, ui::IDCANCEL,
                                          request.open ? ui::kOpenFileKind : ui::kSaveFileKind));
  return answer;
}

std::optional<std::string> PersonWatch::folder_dialog(const ui::FolderDialogRequest& request) {
  before_asking(request.title);
  auto answer = person_.folder_dialog(request);
  after_nobody(ui::unattended_dialog_line(request.title, ui::IDCANCEL, ui::kFolderKind));
  return answer;
}

std::optional<ui::Colour> PersonWatch::colour_dialog(const ui::ColourDialogRequest& request) {
  before_asking(ui::kColourCaption);
  auto answer = person_.colour_dialog(request);
  after_nobody(ui::unattended_dialog_line(ui::kColourCaption, ui::IDCANCEL, ui::kColourKind));
  return answer;
}

std::optional<ui::FontChoice> PersonWatch::font_dialog(const ui::FontDialogRequest& request) {
  before_asking(ui::kFontCaption);
  auto answer = person_.font_dialog(request);
  after_nobody(ui::unattended_dialog_line(ui::kFontCaption, ui::IDCANCEL, ui::kFontKind));
  return answer;
}

void PersonWatch::dialog_shown(const ui::DialogShown& dialog) {
  // A modeless dialog holds up nothing; one that ends by itself is waited for by nobody.
  if (dialog.modal && !dialog.ends_by_itself && on_own_thread()) {
    // Recorded before the callback and the forwarding, so either can already find this dialog
    // through waiting_dialog().
    shown_.push_back({dialog.hwnd, {dialog.caption, std::chrono::steady_clock::now()}});
    before_asking(dialog.caption);
  }
  person_.dialog_shown(dialog);
  // No thread test is needed here, as after_nobody makes its own. A modal main window is listed as
  // waiting but never reported as unanswered.
  if (dialog.modal && !dialog.ends_by_itself && !dialog.main_window)
    after_nobody(ui::unattended_dialog_line(dialog.caption, dialog.unattended_answer));
}

}  // namespace platform::cad
