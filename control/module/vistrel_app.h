// CVistrelApp: the control module's one object. It keeps the current control, the
// cache and cookie folders under the temporary folder, and the texts of the file
// extension's next command record; its start-up runs when the module is loaded.
// Thread: the UI thread of the host that loaded the module, except the carried commands,
// which the file extension queues from the browser engine's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/mutex.h"
#include "platform/win/types.h"

namespace control {

class IFrameOwner;

// The texts of one WM_CLIENT_COMMAND, carried with its post.
struct ClientCommandTexts {
  std::string path;
  std::string name;
};

class CVistrelApp {
 public:
  static constexpr const char* kRegistryKey = "Halcyra\\VistrelX";
  static constexpr const char* kAppName = "VistrelX64";

  // Registers the module's resources, sets the registry key and makes the two folders.
  // A folder that cannot be made does not stop the start; its text is kept all the same.
  bool InitInstance();
  int ExitInstance();

  IFrameOwner* current_control() const { return m_pCurrentControl; }
  // Also notes the control's frame window (none without a control or frame).
  void set_current_control(IFrameOwner* control);
  // The frame window of the current control, for the file extension. Thread: any.
  platform::win::Hwnd current_frame_window() const { return m_hCurrentFrame.load(); }
  const std::string& registry_key() const { return m_strRegistryKey; }
  const std::string& cache_folder() const { return m_strCacheFolder; }
  const std::string& cookie_folder() const { return m_strCookieFolder; }

  // Posts WM_CLIENT_COMMAND `code` to the frame with its texts carried along (lParam
  // names them), so a later request cannot change what this one sends. Also sets the
  // pending texts, as the file extension always has. Thread: any.
  bool PostClientCommand(platform::win::Hwnd frame, int code, std::string path, std::string name);
  // The texts carried by post `ticket` (taken once), or the pending texts when the post
  // carried none. Thread: the frame's.
  ClientCommandTexts TakeClientCommandTexts(platform::win::LParam ticket);

  std::string m_strPendingPath;
  std::string m_strPendingName;
  // The module thread's main window: the first frame the document template made while
  // there was none; it lets go when that window goes.
  platform::win::Hwnd m_hMainWnd = platform::win::kNoWindow;

 private:
  IFrameOwner* m_pCurrentControl = nullptr;
  std::atomic<platform::win::Hwnd> m_hCurrentFrame{platform::win::kNoWindow};
  std::string m_strRegistryKey;
  std::string m_strCacheFolder;
  std::string m_strCookieFolder;

  platform::Mutex m_carriedMutex;
  int64_t m_nextTicket ATELION_GUARDED_BY(m_carriedMutex) = 1;
  std::deque<std::pair<int64_t, ClientCommandTexts>> m_carried ATELION_GUARDED_BY(m_carriedMutex);
};

CVistrelApp& theApp();

// The module's own file with its extension replaced by "ocx".
std::filesystem::path GetControlModulePath();
// A box with the module's name as caption; ShowControlError with the error icon (16).
int ShowControlMsgBox(const std::string& text, unsigned type);
int ShowControlError(const std::string& text);

}  // namespace control
