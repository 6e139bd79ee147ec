// The user of tests: a script answers each box by its text and every box is written to
// a transcript with its texts verbatim. A box that no rule answers is unexpected: it
// takes the default button (dialogs are cancelled), is recorded as unexpected and is
// reported to the on_unexpected callback (tests pass one that fails the test).
//
// Thread: any; rules are set up before the code under test runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/mutex.h"
#include "platform/ui/users/user.h"

namespace platform::ui {

// One box as the person saw it. kind: "message", "open", "save", "folder", "colour",
// "font", "menu" or "dialog".
struct BoxRecord {
  std::string kind;
  std::string caption;  // message caption, dialog title, dialog caption
  std::string text;     // message text, filter text, menu items joined by "|"
  Uint type = 0;        // MB_ flags or OFN_ flags
  Hwnd owner = kNoWindow;
  std::string answer;  // "IDYES", a path, "RRGGBB", a font face, a menu id, "" for cancel
  bool unexpected = false;
};

class ScriptedUser : public User {
 public:
  using DialogHandler = std::function<void(const DialogShown&)>;

  // A message box whose text equals `text` answers `result`, as often as it comes.
  void answer(std::string text, int result);
  // A message box whose text contains `fragment` (after the exact rules).
  void answer_containing(std::string fragment, int result);
  // A message box whose text equals `text` stays up and is handed to `on_shown`; the
  // test's own code clicks its button later, as a person would (ShownMessageBox::click,
  // on the box's thread). The box must not be touched once message_box() has returned.
  void answer_later(std::string text, std::function<void(ShownMessageBox&)> on_shown);
  // File, folder, colour and font dialogs, matched by title (folder, file) or in order of
  // the rules (colour, font); nothing means the person cancels.
  void answer_file(std::string title, std::optional<std::vector<std::string>> paths);
  // A file dialog with this title takes the name it offers (initial folder and name), as a
  // person who presses OK at once would.
  void accept_offered_file(std::string title);
  void answer_folder(std::string title, std::optional<std::string> folder);
  void answer_colour(std::optional<Colour> colour);
  void answer_font(std::optional<FontChoice> font);
  // A pop-up menu answers the item with this text (or 0 when it has none).
  void answer_menu(std::string item_text);
  // A dialog with this template id, or this caption, is handed to `handler` once it is up
  // (inside its message loop); the handler fills it and clicks as a person would.
  void on_dialog(int template_id, DialogHandler handler);
  void on_dialog(std::string caption, DialogHandler handler);
  void on_unexpected(std::function<void(const std::string& what)> callback);
  // A modal dialog no rule answers is cancelled (as Esc does) and recorded as unexpected,
  // instead of being left to the code that shows it.
  void cancel_dialogs_without_rule();

  std::vector<BoxRecord> transcript() const;
  // The message boxes only, one line each: "caption|text|type hex|answer".
  std::vector<std::string> message_lines() const;
  std::vector<std::string> unexpected() const;

  int message_box(const MessageBoxRequest& request) override;
  void message_box_shown(ShownMessageBox& box) override;
  std::optional<std::vector<std::string>> file_dialog(const FileDialogRequest& request) override;
  std::optional<std::string> folder_dialog(const FolderDialogRequest& request) override;
  std::optional<Colour> colour_dialog(const ColourDialogRequest& request) override;
  std::optional<FontChoice> font_dialog(const FontDialogRequest& request) override;
  int choose_menu_item(const MenuChoiceRequest& request) override;
  void dialog_shown(const DialogShown& dialog) override;

 private:
  struct TextRule {
    std::string text;
    bool exact = true;
    int result = 0;
  };
  template <class T>
  struct TitledRule {
    std::string title;
    T answer;
  };
  void record(BoxRecord box);

  mutable platform::Mutex mutex_;
  std::vector<TextRule> text_rules_ ATELION_GUARDED_BY(mutex_);
  std::vector<std::pair<std::string, std::function<void(ShownMessageBox&)>>> later_rules_
      ATELION_GUARDED_BY(mutex_);
  std::vector<TitledRule<std::optional<std::vector<std::string>>>> file_rules_
      ATELION_GUARDED_BY(mutex_);
  std::vector<std::string> accept_offered_rules_ ATELION_GUARDED_BY(mutex_);
  std::vector<TitledRule<std::optional<std::string>>> folder_rules_ ATELION_GUARDED_BY(mutex_);
  std::vector<std::optional<Colour>> colour_rules_ ATELION_GUARDED_BY(mutex_);
  std::vector<std::optional<FontChoice>> font_rules_ ATELION_GUARDED_BY(mutex_);
  std::vector<std::string> menu_rules_ ATELION_GUARDED_BY(mutex_);
  std::vector<std::pair<int, DialogHandler>> dialog_id_rules_ ATELION_GUARDED_BY(mutex_);
  std::vector<std::pair<std::string, DialogHandler>> dialog_caption_rules_
      ATELION_GUARDED_BY(mutex_);
  std::function<void(const std::string&)> on_unexpected_ ATELION_GUARDED_BY(mutex_);
  std::vector<BoxRecord> transcript_ ATELION_GUARDED_BY(mutex_);
  bool cancel_unruled_ ATELION_GUARDED_BY(mutex_) = false;
};

}  // namespace platform::ui
