// CAtelionApp: construction and the start-up steps before the splash.
#include "client/app/atelion_app.h"

#include "client/app/command_line.h"
#include "client/sysutil/system_utils.h"
#include "platform/registry/registry.h"
#include "platform/win/windows.h"

namespace {

constexpr const char* kOptionsSection = "Options";
constexpr const char* kAppPathValue = "AppPath";

}  // namespace

CAtelionApp::CAtelionApp() : m_exeFilePath(GetExeFilePath()) {
  // The page's thread is the first that touches the page's members.
  m_pageThread.detach();
  // The client is a 32-bit program on a 64-bit system: its registry calls see the
  // 32-bit view.
  platform::registry::set_process_bitness(platform::registry::Bitness::k32);
}

CAtelionApp& TheApp() {
  // Constructed at the first call, and the constructing thread becomes m_mainThread, so that call
  // has to come from the main thread.
  static CAtelionApp theApp;
  return theApp;
}

// Switches only turn members on; an absent switch or an empty start address leaves the member as
// it was.
bool CAtelionApp::ApplyCommandLine(const std::string& strCommandLine) {
  CommandLineDecision decision = DecideCommandLine(strCommandLine);
  if (decision.bClearCache)
    m_bClearCache = 1;
  if (decision.bAutoStart)
    m_bAutoStart = 1;
  if (decision.bPageInstance)
    m_bPageInstance = 1;
  if (!decision.strStartUrl.empty())
    m_strStartUrl = decision.strStartUrl;
  return decision.bInstanceCheck;
}

bool CAtelionApp::ActivateRunningInstance() {
  namespace win = platform::win;
  win::Hwnd running = win::find_window(kMainFrameClassName, std::nullopt);
  if (running == win::kNoWindow)
    return false;
  // A window can be hidden and minimised at once, so showing and restoring are separate steps,
  // both done before it is brought to the front.
  if (!win::is_window_visible(running))
    win::show_window(running, win::SW_SHOW);
  if (win::is_iconic(running))
    win::show_window(running, win::SW_RESTORE);
  win::set_foreground_window(running);
  return true;
}

int CAtelionApp::ExitInstance(int nExitCode) {
  // The watch ends first, before the list it works with is released and cleared.
  m_MonitoredFiles.StopFolderWatch();
  m_MonitoredFiles.ReleaseMonitoredFileArchive();
  m_MonitoredFiles.ClearMonitoredFiles();
  return nExitCode;
}

// False means that either the key could not be created or the value could not be written. The
// stored folder ends in a separator, as GetExeFolder gives it.
bool CAtelionApp::WriteAppPath() const {
  std::string key = std::string("Software\\") + kAppRegistryKey + "\\" + kOptionsSection;
  auto options = platform::registry::create_key(platform::registry::Hive::kCurrentUser, key);
  if (!options.ok())
    return false;
  std::string folder;
  GetExeFolder(folder);
  return options.value().set_string(kAppPathValue, folder).ok();
}
