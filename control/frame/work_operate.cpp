/*
 * Each public method takes the same path: it refuses a null sender, gets a fresh record from
 * NewRecord, fills the texts through SetRecordText and hands the record to Send. Send comes last,
 * so a text that fails leaves the host untouched. A true result means that the message was sent,
 * not that the host acted on it.
 */
#include "control/frame/work_operate.h"

#include <memory>

#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "platform/win/messages.h"

namespace {

// nParam of a standard-atlas record: the frame's command that started it.
constexpr int32_t kStdAtlasParam = 103;

// The unique_ptr frees the record on the early returns as well as after Send.
std::unique_ptr<WorkOperateData> NewRecord(int32_t nCmd) {
  auto record = std::make_unique<WorkOperateData>();
  record->nCmd = nCmd;
  return record;
}

}  // namespace

namespace control {

// Both cds and the record are passed by address, so the send has to be synchronous: a posted
// message could be read after they are gone.
void CWorkOperate::Send(const WorkOperateData& record) const {
  platform::win::CopyDataStruct cds;
  // Going through uint32_t stops a negative code from being sign-extended: -1 would travel as
  // 0xFFFFFFFF, not as 64 set bits.
  cds.dwData = static_cast<std::uintptr_t>(static_cast<uint32_t>(record.nCmd));
  cds.cbData = kWorkOperateDataSize;
  cds.lpData = &record;
  // The host's answer is not used.
  platform::win::send_message(m_hTarget, platform::win::WM_COPYDATA, m_hSender,
                              reinterpret_cast<platform::win::LParam>(&cds));
}

bool CWorkOperate::OpenDwgPath(std::string_view path) {
  if (m_hSender == platform::win::kNoWindow)
    return false;
  auto record = NewRecord(WORK_CMD_OPEN_DWG);
  if (!SetRecordText(record->szPath, path).ok())
    return false;
  Send(*record);
  return true;
}

bool CWorkOperate::InsertLibBlock(std::string_view path) {
  if (m_hSender == platform::win::kNoWindow)
    return false;
  auto record = NewRecord(WORK_CMD_INSERT_LIBBLOCK);
  if (!SetRecordText(record->szPath, path).ok())
    return false;
  Send(*record);
  return true;
}

bool CWorkOperate::SendStdAtlas(std::string_view code, std::string_view name) {
  if (m_hSender == platform::win::kNoWindow)
    return false;
  auto record = NewRecord(WORK_CMD_STD_ATLAS);
  record->nParam = kStdAtlasParam;
  record->nReserved = 0;
  record->nFileId = 0;
  record->nPrjId = 0;
  record->nDirId = 0;
  // A name that fails after the code was written still returns before Send, so no half-filled
  // record goes out.
  if (!SetRecordText(record->szText, code).ok() || !SetRecordText(record->szPath, name).ok())
    return false;
  Send(*record);
  return true;
}

}  // namespace control
