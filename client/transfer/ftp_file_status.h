// One entry of a directory listing, as the listing parser reads it from a LIST line.
// Thread: any (a plain value).
#pragma once

#include <cstdint>
#include <string>

namespace nsFTP {

class CFTPFileStatus {
 public:
  enum T_enSizeType { stUnknown = 0, stBinary = 1 };
  enum T_enMTimeType { mttUnknown = 0, mttLocal = 1, mttRemoteMinute = 2, mttRemoteDay = 3 };
  enum T_enIDType { idUnknown = 0, idFull = 1 };

  // Back to the state after construction.
  void Reset() { *this = CFTPFileStatus(); }

  std::string m_strName;         // entry name (UTF-8)
  std::string m_strPath;         // the folder that was listed; set by List, not by the parser
  bool m_fTryCwd = false;        // a folder or a link
  bool m_fTryRetr = false;       // a file or a link
  int m_enSizeType = stUnknown;  // stBinary when the line gave a size
  std::int64_t m_llSize = -1;    // bytes; -1 when none was given (64-bit: files of 2 GB and more)
  int m_enModificationTimeType = mttUnknown;
  std::int64_t m_mtime = 0;     // seconds since 1970-01-01 00:00 UTC
  std::string m_strAttributes;  // Unix permission text
  std::string m_strOwner;
  std::string m_strGroup;
  std::string m_strLinks;  // Unix link count
  int m_enIDType = idUnknown;
  std::string m_strID;  // EPLF identifier
};

}  // namespace nsFTP
