// CDlgUpdate: the release notes of a newer client (resource 186, "软件升级"); OK starts
// the update, which the main frame does. Thread: the UI thread.
#pragma once

#include <string>

#include "platform/ui/dialogs/dialog.h"

inline constexpr int IDD_UPDATE = 186;
inline constexpr int IDB_UPDATE = 185;
inline constexpr int IDC_UPDATE_NOTES = 1031;

void RegisterUpdateDialog();

class CDlgUpdate : public platform::ui::Dialog {
 public:
  explicit CDlgUpdate(platform::win::Hwnd owner = platform::win::kNoWindow);
  // The notes, with line breaks already in place.
  std::string m_strRemark;

 protected:
  void do_data_exchange(platform::ui::DataExchange& dx) override;
};

// The server's notes as the dialog shows them: every two-character "\r" becomes a line
// break.
std::string UpdateRemarkText(const std::string& strServerRemark);
