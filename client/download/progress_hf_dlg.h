// CProgressHFDlg: the second download dialog, for single files that are no cloud file
// records (the page's FTP download, the file viewer, the client's installer). It is
// CProgressDlg with these differences: FTP goes passive when [Setting] FTPPassive is
// set; an HTTP address without a length says "打开的文件是一个空文件."; there is no object
// storage and no list; a read-only copy stays writable after its download.
// Thread: as CProgressDlg.
#pragma once

#include <string>

#include "client/download/progress_dlg.h"

inline constexpr const char* kEmptyFileFormat = "打开的文件是一个空文件.\n\n%s";

class CProgressHFDlg : public CProgressDlg {
 public:
  // Reads FTPPassive from the settings as they are now.
  explicit CProgressHFDlg(platform::win::Hwnd owner = platform::win::kNoWindow);

  // No list download.
  int DownloadFiles(const std::vector<OSSFileInfo>&) = delete;

 protected:
  std::string NoLengthText(const std::string& url) const override;
};
