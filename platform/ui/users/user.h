// The one door through which every message box, common dialog and pop-up menu reaches
// a person. A test installs a ScriptedUser (scripted_user.h) that answers by text and
// keeps a transcript; run from a terminal, the TerminalUser asks there while the program
// is the terminal's foreground job; otherwise the DefaultUser takes each box's default
// button, cancels every file, folder, colour and font dialog and ends every modal dialog
// that waits for a person with its unattended answer, so nothing waits for a person who
// is not there, and says each on standard error, so that what a box said is not lost.
//
// Thread: any. Boxes may come from any thread (the browser's renderer shows them too);
// an implementation serialises its own state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/paint/ui_types.h"
#include "platform/win/messages.h"

namespace platform::ui {

class ShownMessageBox;

struct MessageBoxRequest {
  Hwnd owner = kNoWindow;
  std::string text;
  std::string caption;
  Uint type = MB_OK;  // MB_ buttons | icon | default button
};

// One "name|patterns" pair of a filter text such as "Revit 软件(*.exe)|*.exe||".
struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // "*.exe"; a pattern list "*.dwg;*.dxf" is split
};

// OFN_ flags that change what an answer may be.
inline constexpr Uint OFN_READONLY = 0x1;
inline constexpr Uint OFN_OVERWRITEPROMPT = 0x2;
inline constexpr Uint OFN_HIDEREADONLY = 0x4;
inline constexpr Uint OFN_ALLOWMULTISELECT = 0x200;
inline constexpr Uint OFN_PATHMUSTEXIST = 0x800;
inline constexpr Uint OFN_FILEMUSTEXIST = 0x1000;

struct FileDialogRequest {
  Hwnd owner = kNoWindow;
  bool open = true;  // false: a save dialog
  std::string title;
  std::string filter_text;  // as the caller wrote it
  std::vector<FileFilter> filters;
  std::string default_extension;
  std::string initial_name;
  std::string initial_folder;
  Uint flags = 0;
};

struct FolderDialogRequest {
  Hwnd owner = kNoWindow;
  std::string title;
  std::string initial_folder;
};

struct ColourDialogRequest {
  Hwnd owner = kNoWindow;
  Colour initial = 0;
};

struct FontChoice {
  std::string face;
  int height_px = 0;
  int weight = 400;
  bool italic = false;
  Colour colour = 0;
  bool operator==(const FontChoice&) const = default;
};

struct FontDialogRequest {
  Hwnd owner = kNoWindow;
  FontChoice initial;
};

struct MenuChoiceRequest {
  Hwnd owner = kNoWindow;
  // The enabled command items as "text" with their ids, in menu order (sub-menus flattened).
  std::vector<std::pair<int, std::string>> items;
};

// What a modal or modeless dialog tells the user when it is up (after WM_INITDIALOG,
// from inside its own message loop).
struct DialogShown {
  Hwnd hwnd = kNoWindow;
  int template_id = 0;  // 0 for a dialog built in code
  std::string caption;
  bool modal = true;
  bool ends_by_itself = false;  // it does its work and ends (Dialog::set_ends_by_itself)
  // The button a modal dialog takes when nobody is there to answer it
  // (Dialog::set_unattended_answer).
  int unattended_answer = IDCANCEL;
  // The program's own window, a dialog program's (Dialog::set_main_window): nobody's
  // absence ends it.
  bool main_window = false;
};

// A person. Every method may block until the person answers.
class User {
 public:
  virtual ~User() = default;
  // Answers IDOK, IDCANCEL, IDYES, IDNO, ... (a button of the box's type).
  virtual int message_box(const MessageBoxRequest& request) = 0;
  // A message box is up on the calling thread; its loop serves that thread's messages
  // (timers, posts, what other threads and processes send) until a button of it is
  // clicked (message_box.h). The default clicks message_box()'s answer at once.
  virtual void message_box_shown(ShownMessageBox& box);
  // The chosen paths (one unless OFN_ALLOWMULTISELECT), or nothing when cancelled.
  virtual std::optional<std::vector<std::string>> file_dialog(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> folder_dialog(const FolderDialogRequest& request) = 0;
  virtual std::optional<Colour> colour_dialog(const ColourDialogRequest& request) = 0;
  virtual std::optional<FontChoice> font_dialog(const FontDialogRequest& request) = 0;
  // A pop-up menu: the chosen command id, or 0 when the menu was dismissed.
  virtual int choose_menu_item(const MenuChoiceRequest& request) {
    (void)request;
    return 0;
  }
  // A dialog is up; a script may fill and close it. The default leaves it alone (its own
  // code, timers for example, ends it).
  virtual void dialog_shown(const DialogShown& dialog) { (void)dialog; }
  // Whether anyone answers at all: false for the DefaultUser, where nobody is there, so
  // that a dialog which only waits for a person can take its default button instead.
  virtual bool someone_answers() const { return true; }
};

// The button a box answers when nobody chooses: MB_DEFBUTTONn of its type, else the first.
int default_button(Uint type);
// The buttons of a box type in order, as results: MB_YESNO gives {IDYES, IDNO}.
std::vector<int> buttons_of(Uint type);
// "IDOK", "IDYES", ... for transcripts.
const char* result_name(int result);

// A message box while it is up. message_box() (message_box.h) makes one, hands it to the user and,
// unless a button was clicked at once, runs its loop until one is. Thread: the thread that shows
// the box; click() runs there too (from a message the box's loop handles, or before the loop runs).
class ShownMessageBox {
 public:
  explicit ShownMessageBox(MessageBoxRequest request) : request_(std::move(request)) {}
  ShownMessageBox(const ShownMessageBox&) = delete;
  ShownMessageBox& operator=(const ShownMessageBox&) = delete;

  const MessageBoxRequest& request() const { return request_; }
  // The person clicks `button`; a result that is no button of the box's type is ignored,
  // as the box has nothing to click for it. The first click counts.
  void click(int button);
  bool answered() const { return answer_.has_value(); }
  // The clicked button, after running the loop while there is none; 0 when a quit
  // message closed the box first (the quit stays queued for the outer loop).
  int wait_for_answer();

 private:
  MessageBoxRequest request_;
  win::ModalLoop loop_;
  std::optional<int> answer_;
};

// Splits "Revit 软件(*.exe)|*.exe||" into its name and pattern pairs.
std::vector<FileFilter> parse_filter_text(const std::string& filter_text);

// "[CAPTION] TEXT => IDOK": a box and its answer in one line, as standard error shows it.
std::string box_line(const MessageBoxRequest& request, int answer);
// "[CAPTION] dialog, nobody to answer it => IDCANCEL": a modal dialog that waits for a
// person ended with `answer` because nobody was there; `kind` names a common dialog
// ("[TITLE] open file dialog, ...").
std::string unattended_dialog_line(const std::string& caption, int answer,
                                   std::string_view kind = "");
// How such a line goes on after its caption and kind.
inline constexpr std::string_view kNobodyToAnswer = "dialog, nobody to answer it => ";
// The common dialogs' kinds in those lines.
inline constexpr std::string_view kOpenFileKind = "open file";
inline constexpr std::string_view kSaveFileKind = "save file";
inline constexpr std::string_view kFolderKind = "folder";
inline constexpr std::string_view kColourKind = "colour";
inline constexpr std::string_view kFontKind = "font";
// The captions of the colour and font dialogs.
inline constexpr const char* kColourCaption = "Color";
inline constexpr const char* kFontCaption = "Font";
// Says unattended_dialog_line() on standard error and clicks `answer` in the dialog.
void answer_for_nobody(Hwnd dialog, const std::string& caption, int answer);

// Takes each box's default button and cancels every common dialog. A modal dialog that
// waits for a person is clicked with its unattended answer at once. Standard error says
// each: "[CAPTION] TEXT => IDOK", "[CAPTION] dialog, nobody to answer it => IDCANCEL",
// "[TITLE] open file dialog, nobody to answer it => IDCANCEL".
class DefaultUser : public User {
 public:
  int message_box(const MessageBoxRequest& request) override;
  std::optional<std::vector<std::string>> file_dialog(const FileDialogRequest& request) override;
  std::optional<std::string> folder_dialog(const FolderDialogRequest& request) override;
  std::optional<Colour> colour_dialog(const ColourDialogRequest& request) override;
  std::optional<FontChoice> font_dialog(const FontDialogRequest& request) override;
  void dialog_shown(const DialogShown& dialog) override;
  bool someone_answers() const override { return false; }
};

// The user of this process: the installed one, else a TerminalUser when standard input
// is a terminal (which answers as the DefaultUser while the program is in the background),
// else a DefaultUser.
User& current_user();
// Installs `user` (not owned; it must outlive its installation); nullptr goes back to the
// automatic choice. Answers the previous installed user.
User* set_user(User* user);

// Installs a user for a scope.
class ScopedUser {
 public:
  explicit ScopedUser(User* user) : previous_(set_user(user)) {}
  ScopedUser(const ScopedUser&) = delete;
  ScopedUser& operator=(const ScopedUser&) = delete;
  ~ScopedUser() { set_user(previous_); }

 private:
  User* previous_;
};

}  // namespace platform::ui
