/*
 * Hands CProgressDlg its three options once, at construction, and replaces the text shown for an
 * address without a length with one naming that address.
 */
#include "client/download/progress_hf_dlg.h"

#include "client/app/atelion_app.h"
#include "platform/text/format.h"

CProgressHFDlg::CProgressHFDlg(platform::win::Hwnd owner)
    : CProgressDlg(owner, {.bPassiveFtp = TheApp().m_bFtpPassive != 0,
                           .bReprotectReadOnly = false,
                           .bObjectStorage = false}) {}

std::string CProgressHFDlg::NoLengthText(const std::string& url) const {
  return platform::text::format(kEmptyFileFormat, url.c_str());
}
