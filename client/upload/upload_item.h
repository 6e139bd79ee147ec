// UploadItem: one file of the sync dialog's queue, one per row of the upload grid, which
// owns it. Thread: the sync dialog's.
#pragma once

#include <cstdint>
#include <string>

#include "client/upload/upload_text.h"

struct UploadItem {
  std::string m_strName;        // the text after the last separator of the local path
  std::string m_strFolder;      // the local path up to and including its last separator
  std::int64_t m_nSize = 0;     // bytes; 0 when the file has no status
  std::string m_strExt;         // upper-case extension
  std::string m_strLocalPath;   // full local path
  std::string m_strRemotePath;  // path in the store
  std::string m_strEditTime;    // local last-write time "%Y-%m-%d %H:%M:%S"
  std::string m_strXrefInfo;    // reference information
  int m_nDirId = 0;
  int m_bRegisterOnServer = 0;
  int m_nFileVer = 0;  // the caller's version, then the server's after the status query
  int m_nOperation = kUploadNone;
};
