// CDlgOptions: the client's settings dialog (resource 178, "软件选项"): login address and
// SSL, work folder, change reminders, the AutoCAD to start, the Revit program and the
// browser cache. Before it accepts an address it asks that server for its version.
// The caller fills the fields and stores them after OK (CAtelionApp::RunOptions); the
// dialog itself sets the application's AutoCAD choice when OK is pressed.
// Thread: the UI thread (the version query blocks it).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/dialogs/dialog.h"

class CAtelionApp;

inline constexpr int IDD_OPTIONS = 178;
inline constexpr int IDC_WORK_FOLDER = 1004;
inline constexpr int IDC_CHOOSE_WORK_FOLDER = 1005;
inline constexpr int IDC_CACHE_FOLDER = 1006;
inline constexpr int IDC_CLEAR_CACHE = 1007;
inline constexpr int IDC_REVIT_PATH = 1008;
inline constexpr int IDC_CHOOSE_REVIT = 1009;
inline constexpr int IDC_LOGIN_ADDRESS = 1010;
inline constexpr int IDC_WORK_FOLDER_RADIO = 1019;
inline constexpr int IDC_CAD_LIST = 1057;
inline constexpr int IDC_MODIFY_NOTIFY = 1058;
inline constexpr int IDC_VERSION_TEXT = 1059;
inline constexpr int IDC_USE_SSL = 1062;
inline constexpr int IDC_SCHEME_LABEL = 1063;
inline constexpr int IDC_AUTO_RUN = 1065;
inline constexpr int IDC_IM_LOGIN = 1066;

// The dialog's own messages.
inline constexpr const char* kOptionsBadAddressText = "请输入正确的登录网址！";
inline constexpr const char* kOptionsUnreachableFormat = "无法访问[%s]服务器，请检查服务是否正确.";
inline constexpr const char* kOptionsWorkFolderFormat = "创建工作文件夹[%s]发生错误！";
inline constexpr const char* kOptionsPendingSyncText =
    "发现当前有待同步的文件，请首先执行完成同步再重试此功能。";
inline constexpr const char* kOptionsWorkFolderTitle = "选择工作文件夹";
inline constexpr const char* kOptionsRevitFilter = "Revit 软件(*.exe)|*.exe||";
// AutoCAD releases before this year are not offered.
inline constexpr int kOptionsFirstCadYear = 2008;

// Adds template 178 to the resources (done by the constructor).
void RegisterOptionsDialog();

class CDlgOptions : public platform::ui::Dialog {
 public:
  // `app` must outlive the dialog.
  explicit CDlgOptions(CAtelionApp& app, platform::win::Hwnd owner = platform::win::kNoWindow);

  // Dialog fields.
  std::string m_strLoginUrl;  // the address without its scheme
  int m_bUseSSL = 0;
  std::string m_strWorkFolder;
  int m_bModifyNotify = 1;
  std::string m_strRevitPath;
  std::string m_strCacheDir;
  std::string m_strVersion;
  int m_bAutoRun = 0;
  // Set by "清除" (the dialog then ends cancelled).
  bool m_bClearCache = false;
  // The AutoCAD installations shown: product names and folders, in list order.
  std::vector<std::string> m_arrCadNames;
  std::vector<std::string> m_arrCadFolders;

 protected:
  bool on_init_dialog() override;
  void do_data_exchange(platform::ui::DataExchange& dx) override;
  void on_ok() override;
  bool on_command(int id, int notice) override;

 private:
  void UpdateSchemeLabel();
  void OnChooseWorkFolder();
  void OnChooseRevit();
  void OnClearCache();

  CAtelionApp& m_app;
  int m_nCadSel = -1;
};
