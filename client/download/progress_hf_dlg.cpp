#include "client/download/progress_hf_dlg.h"

#include "client/app/atelion_app.h"
#include "platform/text/format.h"

bool CProgressHFDlg::UsesPassiveFtp() const {
  return TheApp().m_bFtpPassive != 0;
}

std::string CProgressHFDlg::NoLengthText(const std::string& url) const {
  return platform::text::format(kEmptyFileFormat, url.c_str());
}
