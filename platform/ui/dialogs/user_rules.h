// The person at a program, played from a rules file (cadhost --user FILE, nimbrel --user
// FILE): a ScriptedUser whose answers come from the file's lines, and which writes every box
// it was shown to a transcript file as it happens, so a test in another process can read
// what the program asked. The rules (one a line; "#" starts a comment; texts take the escapes \n \r
// \t \\):
//
//   transcript PATH              where the transcript goes (default: FILE.transcript)
//   box TEXT => ANSWER           a message box whose text is TEXT
//   box-containing TEXT => ANSWER
//   file TITLE => PATH;PATH...   an open or save dialog by its title; nothing: cancel
//   folder TITLE => PATH
//   dialog CAPTION => ACTIONS    a dialog or modeless window by its caption
//   dialog #ID => ACTIONS        ... or by its template id
//
// ANSWER is IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO or a number. ACTIONS
// are separated by "|": "text ID VALUE" fills a control, "check ID 0|1" sets a check,
// "click ID" clicks a control (IDOK 1 closes a dialog), "cell ID ROW COLUMN" clicks a cell
// of a grid control (ROW counts the rows as shown from 0; a check cell toggles), "wait ID TEXT"
// holds the actions after it until control ID shows TEXT (a dialog that works on by itself, as a
// transfer does), "picture PATH" paints the dialog into a PNG ("%n" in PATH: the how-manieth
// picture of this rule, from 1). A box no rule answers takes its default button (a modal
// dialog is cancelled) and is marked unexpected in the transcript. An action on a control
// the dialog lacks is an error (transcript and standard error) and cancels the dialog.
// Transcript lines: "KIND|CAPTION|TEXT|ANSWER", with "|unexpected" after a box no rule
// answered; line breaks in texts are written as \n and \r.
// Thread: boxes from any thread; dialogs on their own thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/mutex.h"
#include "platform/result.h"
#include "platform/ui/users/scripted_user.h"

namespace platform::ui {

enum RulesError : int {
  kErrorRulesUnreadable = 30101,  // the rules file could not be read
  kErrorBadRule = 30102,          // a line of the rules file is no rule
};
constexpr ErrorDomain error_domain_of(RulesError) {
  return ErrorDomain::kWindows;
}

class RulesUser final : public ScriptedUser {
 public:
  // Reads the rules; an error names the file and the line that is no rule.
  [[nodiscard]] static Result<std::unique_ptr<RulesUser>> load(const std::filesystem::path& file);

  const std::filesystem::path& transcript_file() const { return transcript_file_; }

  int message_box(const MessageBoxRequest& request) override;
  std::optional<std::vector<std::string>> file_dialog(const FileDialogRequest& request) override;
  std::optional<std::string> folder_dialog(const FolderDialogRequest& request) override;
  void dialog_shown(const DialogShown& dialog) override;
  // A dialog rule that names a control the dialog lacks: a line "error|CAPTION|WHY|IDCANCEL"
  // in the transcript and on standard error; the dialog is cancelled.
  void report_refused_rule(const std::string& caption, const std::string& why);

 private:
  RulesUser() = default;
  // Appends the boxes recorded since the last call to the transcript file.
  void write_new_records();

  std::filesystem::path transcript_file_;
  // Also orders the appends to the transcript file: boxes may come from the browser's threads.
  platform::Mutex write_mutex_;
  size_t written_ ATELION_GUARDED_BY(write_mutex_) = 0;
};

}  // namespace platform::ui
