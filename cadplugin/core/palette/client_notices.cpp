/*
 * Finds the client's main window by its class and carries notices and one question to it as window
 * messages. The window is looked up for each message and no handle is kept, so a client that
 * starts or ends between two calls is noticed. The specialty question also needs a file: the
 * drawing's path is written there, the client adds its answer while the message is being handled,
 * and the file is then read and removed.
 */
#include "cadplugin/core/palette/client_notices.h"

#include <filesystem>
#include <system_error>

#include "cadplugin/core/base/module_state.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "common/handoff/codes.h"
#include "common/handoff/file_names.h"
#include "platform/profile/profile.h"
#include "platform/win/messages.h"
#include "platform/win/windows.h"

namespace win = platform::win;

namespace {

// Room for the specialty name, in characters.
constexpr size_t kSpecialtyNameChars = 2048;

win::Hwnd ClientWindow() {
  return win::find_window(kClientMainFrameClass, std::nullopt);
}

void DeleteQuietly(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace

win::LResult SendClientMessage(std::int32_t code, win::LParam lParam) {
  const win::Hwnd client = ClientWindow();
  if (client == win::kNoWindow)
    return -1;
  return win::send_message(client, WM_PLUGIN_NOTIFY, static_cast<win::WParam>(code), lParam);
}

void PostClientMessage(std::int32_t code, win::LParam lParam, bool toFront) {
  const win::Hwnd client = ClientWindow();
  if (client == win::kNoWindow)
    return;
  // A client that went away meanwhile loses the notice, as it would on Windows.
  (void)win::post_message(client, WM_PLUGIN_NOTIFY, static_cast<win::WParam>(code), lParam);
  if (!toFront)
    return;
  // Restoring comes first, since making a minimised window the foreground one does not open it.
  if (win::is_iconic(client))
    win::show_window(client, win::SW_RESTORE);
  win::set_foreground_window(client);
}

bool IsPlatformPath(std::string_view path, std::string_view workPath) {
  return path.find(workPath) != std::string_view::npos;
}

win::LResult RequestDwgSpecialty(CAcorelModule& module, std::string* name) {
  const std::string path = GetActiveDwgPath(module.host);
  if (!IsPlatformPath(path, module.client.WorkPath))
    return -1;
  const std::filesystem::path file = GetAppDataFolder() / kTmpDwgGetMsgDataIni;
  // A leftover file could hold an earlier "CurrSpealName", which would be read below as the answer
  // to this question.
  DeleteQuietly(file);
  // An unwritten question still goes to the client, which then finds no drawing.
  (void)platform::profile::write_string(file, kCmdDataSection, "CurrDwgFile", path);
  // A sent message returns only when the client has handled it, so the name can be read right
  // after. A posted one would be read too early.
  const win::LResult answer = SendClientMessage(PLUGIN_NOTIFY_GET_SPECIALTY, 0);
  *name = platform::profile::get_string(file, kCmdDataSection, "CurrSpealName", "",
                                        kSpecialtyNameChars);
  // Removed without an answer too, because the palette's first-page timer reads a file of this
  // name and would register its "CurrDwgFile" as an opened drawing.
  DeleteQuietly(file);
  return answer;
}
