// Message boxes and the common dialogs (open and save file, folder browser, colour,
// font). Each goes to current_user() (user.h); none needs a window of its own. A message
// box that is not answered at once pumps its thread's messages until it is, as every
// modal loop does.
// Thread: any (the browser's renderer thread shows boxes too).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/users/user.h"
#include "platform/win/messages.h"

namespace platform::ui {

// MessageBox: answers the button chosen (IDOK, IDCANCEL, IDYES, IDNO, ...).
int message_box(Hwnd owner, std::string_view text, std::string_view caption, Uint type = MB_OK);

// The caption of the framework's own boxes (AfxMessageBox): the application's name,
// set once at start-up.
void set_app_caption(std::string caption);
std::string app_caption();
int app_message_box(std::string_view text, Uint type = MB_OK, Hwnd owner = kNoWindow);

// Open or save dialog. The filter text is split into request.filters. An answer that
// breaks OFN_FILEMUSTEXIST or OFN_PATHMUSTEXIST cannot come from the real dialog and is
// taken as a cancel.
std::optional<std::vector<std::string>> file_dialog(FileDialogRequest request);
// The single-file form.
std::optional<std::string> open_file_dialog(Hwnd owner, std::string title, std::string filter_text,
                                            Uint flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
std::optional<std::string> save_file_dialog(Hwnd owner, std::string title, std::string filter_text,
                                            std::string initial_name,
                                            std::string default_extension = "");
// SHBrowseForFolder: only an existing folder is an answer.
std::optional<std::string> folder_dialog(Hwnd owner, std::string title, std::string initial = "");
std::optional<Colour> colour_dialog(Hwnd owner, Colour initial);
std::optional<FontChoice> font_dialog(Hwnd owner, FontChoice initial);

}  // namespace platform::ui
