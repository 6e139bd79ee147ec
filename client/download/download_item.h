// DownloadItem: one file of a download dialog's list, where it comes from and what its
// copy becomes. Thread: any (a value).
#pragma once

#include <string>

struct DownloadItem {
  // Every member has its default, so that a designated initializer may name only some.
  std::string strRemote{};      // the server's path, or the address
  std::string strLocal{};       // the copy's path
  std::string strModifyTime{};  // "Y-m-d H:M:S" set on the copy; empty keeps its download time
  bool bMakeReadOnly = false;   // the copy is made read-only after its download
};
