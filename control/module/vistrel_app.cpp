/*
 * Holds the module-wide state that the UI thread shares with the thread posting client commands.
 * PostClientCommand stores the texts under a new ticket and posts that ticket as lParam;
 * TakeClientCommandTexts uses it to hand the same texts to the frame. The mutex guards the queue,
 * the ticket counter and the pending texts as these two methods use them. The free functions find
 * the module's file and show its message boxes.
 */
#include "control/module/vistrel_app.h"

#include "common/handoff/codes.h"
#include "control/module/frame_owner.h"
#include "control/module/vistrel_resources.h"
#include "platform/com/runtime.h"
#include "platform/fs/folders.h"
#include "platform/ui/users/message_box.h"
#include "platform/win/messages.h"

namespace control {
namespace {

// The folder below the temporary folder, made with its missing levels.
std::string EnsureTempSubfolder(const char* relative) {
  const std::filesystem::path folder = platform::fs::temp_folder() / relative;
  // A folder that cannot be made is left to the one who needs it.
  (void)platform::fs::ensure_folder(folder);
  return folder.string();
}

}  // namespace

// Made on the first call, and only once even if several threads call at the same time.
CVistrelApp& theApp() {
  static CVistrelApp app;
  return app;
}

bool CVistrelApp::InitInstance() {
  RegisterVistrelResources();
  m_strRegistryKey = kRegistryKey;
  m_strCacheFolder = EnsureTempSubfolder("Atelion/Cache");
  m_strCookieFolder = EnsureTempSubfolder("Atelion/Cookie");
  return true;
}

int CVistrelApp::ExitInstance() {
  // An engine a host left running when it unloads the module ends with the module's
  // objects (control_engine.h).
  return 0;
}

// The frame window is a snapshot: if the control has no frame yet, none is noted until this is
// called again.
void CVistrelApp::set_current_control(IFrameOwner* control) {
  m_pCurrentControl = control;
  m_hCurrentFrame = control ? control->GetFrameWindow() : platform::win::kNoWindow;
}

bool CVistrelApp::PostClientCommand(platform::win::Hwnd frame, int code, std::string path,
                                    std::string name) {
  int64_t ticket = 0;
  {
    // The texts are queued before the post because the frame may handle the message before
    // post_message returns. The lock ends with this block, so it is not held during the post.
    platform::MutexLock lock(m_carriedMutex);
    // Copied here first, since path and name are moved from when the entry is queued.
    m_strPendingPath = path;
    m_strPendingName = name;
    ticket = m_nextTicket++;
    m_carried.emplace_back(ticket, ClientCommandTexts{std::move(path), std::move(name)});
  }
  platform::Result<void> posted = platform::win::post_message(
      frame, WM_CLIENT_COMMAND, static_cast<platform::win::WParam>(code), ticket);
  if (posted.ok())
    return true;
  platform::MutexLock lock(m_carriedMutex);
  // No message will collect this entry, so it is removed. It is found by ticket because another
  // thread may have queued one behind it. The pending texts stay changed.
  std::erase_if(m_carried, [ticket](const auto& entry) { return entry.first == ticket; });
  return false;
}

ClientCommandTexts CVistrelApp::TakeClientCommandTexts(platform::win::LParam ticket) {
  platform::MutexLock lock(m_carriedMutex);
  for (auto it = m_carried.begin(); it != m_carried.end(); ++it) {
    if (it->first == ticket) {
      // Moved out before the erase, which destroys the entry.
      ClientCommandTexts texts = std::move(it->second);
      m_carried.erase(it);
      return texts;
    }
  }
  // Tickets start at 1, so an lParam of 0 matches no entry and ends here, as does a ticket already
  // taken.
  return {m_strPendingPath, m_strPendingName};
}

// The address of a function inside the module identifies the module's file rather than the host
// program's.
std::filesystem::path GetControlModulePath() {
  std::filesystem::path path =
      platform::com::module_path_of(reinterpret_cast<const void*>(&GetControlModulePath));
  path.replace_extension("ocx");
  return path;
}

int ShowControlMsgBox(const std::string& text, unsigned type) {
  return platform::ui::message_box(platform::win::kNoWindow, text, CVistrelApp::kAppName, type);
}

int ShowControlError(const std::string& text) {
  constexpr unsigned kIconError = 16;
  return ShowControlMsgBox(text, kIconError);
}

}  // namespace control
