/*
 * Turns a call for a box or common dialog into a request object, hands it to whichever user
 * current_user() names at that moment, and returns that user's answer. File and folder answers are
 * checked against the disk first, and one that fails counts as a cancel. The single-file open and
 * save forms go through file_dialog(), so its checks hold for them too. The only state kept here
 * is the application caption, under its own mutex.
 */
#include "platform/ui/users/message_box.h"
#include "platform/mutex.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace platform::ui {
namespace {

platform::Mutex caption_mutex;
std::string caption_text ATELION_GUARDED_BY(caption_mutex);

}  // namespace

int message_box(Hwnd owner, std::string_view text, std::string_view caption, Uint type) {
  // The box holds its own copies of the text and caption and lives just until this call returns,
  // so a user that keeps a reference to answer later must drop it by then.
  ShownMessageBox box(MessageBoxRequest{owner, std::string(text), std::string(caption), type});
  current_user().message_box_shown(box);
  return box.wait_for_answer();
}

void set_app_caption(std::string caption) {
  platform::MutexLock lock(caption_mutex);
  caption_text = std::move(caption);
}

std::string app_caption() {
  platform::MutexLock lock(caption_mutex);
  return caption_text;
}

int app_message_box(std::string_view text, Uint type, Hwnd owner) {
  // app_caption() returns a copy and frees the lock before the box goes up, so a long wait for an
  // answer does not block set_app_caption().
  return message_box(owner, text, app_caption(), type);
}

std::optional<std::vector<std::string>> file_dialog(FileDialogRequest request) {
  request.filters = parse_filter_text(request.filter_text);
  auto answer = current_user().file_dialog(request);
  if (!answer || answer->empty())
    return std::nullopt;
  std::error_code ignored;
  // The check covers the whole list, including paths the cut to one would drop below, so one bad
  // path cancels the answer. With the error_code overloads a failed lookup reads as "not there"
  // instead of throwing.
  for (const auto& path : *answer) {
    std::filesystem::path chosen(path);
    if ((request.flags & OFN_FILEMUSTEXIST) && !std::filesystem::is_regular_file(chosen, ignored))
      return std::nullopt;
    // A bare name such as a.dwg has no parent folder and passes.
    if ((request.flags & OFN_PATHMUSTEXIST) && chosen.has_parent_path() &&
        !std::filesystem::is_directory(chosen.parent_path(), ignored))
      return std::nullopt;
  }
  if (!(request.flags & OFN_ALLOWMULTISELECT))
    answer->resize(1);
  return answer;
}

std::optional<std::string> open_file_dialog(Hwnd owner, std::string title, std::string filter_text,
                                            Uint flags) {
  FileDialogRequest request;
  request.owner = owner;
  request.open = true;
  request.title = std::move(title);
  request.filter_text = std::move(filter_text);
  request.flags = flags & ~OFN_ALLOWMULTISELECT;
  auto answer = file_dialog(std::move(request));
  if (!answer)
    return std::nullopt;
  // There is a first element: file_dialog() turns an empty list into a cancel.
  return answer->front();
}

std::optional<std::string> save_file_dialog(Hwnd owner, std::string title, std::string filter_text,
                                            std::string initial_name,
                                            std::string default_extension) {
  // Kept aside because default_extension is moved into the request before the path is completed.
  const std::string extension = default_extension;
  FileDialogRequest request;
  request.owner = owner;
  request.open = false;
  request.title = std::move(title);
  request.filter_text = std::move(filter_text);
  request.initial_name = std::move(initial_name);
  request.default_extension = std::move(default_extension);
  request.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  auto answer = file_dialog(std::move(request));
  if (!answer)
    return std::nullopt;
  // With the extension dwg, "plan" becomes plan.dwg, while plan.v2 stays as it is because .v2
  // counts as its extension. The dot is added here, so callers pass the extension without one.
  std::string path = answer->front();
  // As the real dialog does: a name without extension gets the default one.
  if (!extension.empty() && std::filesystem::path(path).extension().empty())
    path += "." + extension;
  return path;
}

std::optional<std::string> folder_dialog(Hwnd owner, std::string title, std::string initial) {
  FolderDialogRequest request{owner, std::move(title), std::move(initial)};
  auto answer = current_user().folder_dialog(request);
  std::error_code ignored;
  if (!answer || !std::filesystem::is_directory(*answer, ignored))
    return std::nullopt;
  return answer;
}

std::optional<Colour> colour_dialog(Hwnd owner, Colour initial) {
  return current_user().colour_dialog(ColourDialogRequest{owner, initial});
}

std::optional<FontChoice> font_dialog(Hwnd owner, FontChoice initial) {
  return current_user().font_dialog(FontDialogRequest{owner, std::move(initial)});
}

}  // namespace platform::ui
