// What the cloud file record fuzzer checks: records are read from any bytes, as a stored
// list of them is, until the bytes end or a record fails (with a code, never a crash or an
// allocation of what a damaged length claims); the records read are written again and read
// back with every stored field the same. The stored password is protected for a user of a
// machine root of the check's own.
// Returns what was broken, empty when nothing was.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "client/transfer/oss_file_info.h"
#include "platform/fs/test_folder.h"

namespace nsFTP::fuzz {

inline auto stored_fields(const OSSFileInfo& r) {
  return std::tie(
      r.m_nFileKind, r.m_bRegisterOnServer, r.m_bModified, r.m_bNeedDownload, r.m_nTransferType,
      r.m_nServerPort, r.m_nFileVer, r.m_nDirId, r.m_nPrjId, r.m_nServerId, r.m_nFileId, r.m_nDwgId,
      r.m_nInsId, r.m_bFirstMarkup, r.m_nSpecialtyId, r.m_strEngineService, r.m_strServer,
      r.m_strBucket, r.m_strUserId, r.m_strPassword, r.m_strLocalPath, r.m_strRemotePath,
      r.m_strWatchPath, r.m_strEditTime, r.m_strOwnerUserId, r.m_strFileName, r.m_strDrawingName,
      r.m_strDrawingCode, r.m_strPageNum, r.m_strDrawingVer, r.m_strXrefInfo, r.m_strSpecialtyName);
}

// The records of `bytes` up to the first that does not read; `problem` names an error
// without a code.
inline std::vector<OSSFileInfo> read_records(std::string_view bytes, std::string& problem) {
  std::vector<OSSFileInfo> records;
  platform::archive::Reader reader(bytes);
  while (!reader.at_end()) {
    platform::Result<OSSFileInfo> record = OSSFileInfo::ReadObject(reader);
    if (!record.ok()) {
      if (record.error().code == 0 || record.error().message.empty())
        problem = "an error without a code";
      break;
    }
    if (reader.position() > bytes.size())
      problem = "the reader went past the end";
    records.push_back(std::move(record.value()));
  }
  return records;
}

inline std::string check_oss_file_info_input(std::string_view bytes) {
  static platform::fs::TestFolder machine;  // the protection key's user profile
  std::string problem;
  std::vector<OSSFileInfo> records = read_records(bytes, problem);
  if (!problem.empty() || records.empty())
    return problem;
  platform::archive::Writer writer;
  for (const OSSFileInfo& record : records)
    record.WriteObject(writer);
  std::vector<OSSFileInfo> again = read_records(writer.bytes(), problem);
  if (!problem.empty())
    return "written records: " + problem;
  if (again.size() != records.size())
    return "the written records do not all read again";
  for (size_t i = 0; i < records.size(); ++i) {
    if (stored_fields(again[i]) != stored_fields(records[i]))
      return "record " + std::to_string(i) + " reads again with other fields";
  }
  return {};
}

}  // namespace nsFTP::fuzz
