/*
 * Turns each request to the palette into one record and one blocking message. The methods share a
 * path: check both windows, make a fresh record with the command code, fill in numbers and texts,
 * then call Send. A text that cannot be stored ends the method before Send, so the receiver gets a
 * whole record or none. Methods returning LRESULT pass on the receiver's answer; the bool ones
 * drop it, so true means the record was sent, not that the palette carried it out.
 */
#include "client/handoff/work_operate.h"

#include <memory>
#include <string>

#include "common/handoff/codes.h"
#include "common/handoff/work_operate_data.h"
#include "platform/win/messages.h"

namespace {

using platform::win::kNoWindow;

// A fresh record on the heap (it is 4 KiB; callers may run on a thread with a small stack).
std::unique_ptr<WorkOperateData> NewRecord(int32_t nCmd) {
  // Fields a method leaves alone keep the record's own defaults; ViewDwg depends on this for its
  // file id.
  auto record = std::make_unique<WorkOperateData>();
  record->nCmd = nCmd;
  return record;
}

}  // namespace

namespace handoff {

bool RecordCanCarry(std::string_view path, std::string_view text) {
  // Any code would do here: the record only lends its two text fields for a trial and is dropped
  // unsent. The trial uses the same SetRecordText as the senders, so both agree on what fits.
  auto record = NewRecord(WORK_CMD_OPEN_DWG);
  return SetRecordText(record->szPath, path).ok() && SetRecordText(record->szText, text).ok();
}

CWorkOperate::LRESULT CWorkOperate::Send(const WorkOperateData& record) const {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return 0;
  platform::win::CopyDataStruct cds;
  // The step through uint32_t stops a negative code from being sign-extended in a 64-bit build: -1
  // would travel as 0xFFFFFFFF.
  cds.dwData = static_cast<std::uintptr_t>(static_cast<uint32_t>(record.nCmd));
  cds.cbData = kWorkOperateDataSize;
  // Only the address of the caller's record is handed over. That holds because the send returns
  // after the receiver is done; a posted message would outlive the record.
  cds.lpData = &record;
  return platform::win::send_message(m_hTarget, platform::win::WM_COPYDATA, m_hSender,
                                     reinterpret_cast<platform::win::LParam>(&cds));
}

CWorkOperate::LRESULT CWorkOperate::QueryState(int nToolCode) {
  // The caller cannot tell this 0 from a receiver that answered 0.
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return 0;
  auto record = NewRecord(WORK_CMD_QUERY);
  record->nParam = nToolCode;
  return Send(*record);
}

bool CWorkOperate::EditTitleBlocks() {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  Send(*NewRecord(WORK_CMD_EDIT_TQ));
  return true;
}

bool CWorkOperate::BindXrefs(std::string_view path) {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  auto record = NewRecord(WORK_CMD_BIND_XREF);
  if (!SetRecordText(record->szPath, path).ok())
    return false;
  Send(*record);
  return true;
}

bool CWorkOperate::BatchPlot() {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  Send(*NewRecord(WORK_CMD_BATCH_PLOT));
  return true;
}

bool CWorkOperate::CheckDrawings() {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  Send(*NewRecord(WORK_CMD_DWG_CHECK));
  return true;
}

CWorkOperate::LRESULT CWorkOperate::ViewDwg(int nPrjId, int nDirId, std::string_view path) {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return 0;
  auto record = NewRecord(WORK_CMD_VIEW_DWG);
  record->nPrjId = nPrjId;
  record->nDirId = nDirId;
  if (!SetRecordText(record->szPath, path).ok())
    return 0;
  return Send(*record);
}

bool CWorkOperate::OpenDwg(std::string_view path, int nFileId, int nPrjId, int nDirId,
                           std::string_view view) {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  auto record = NewRecord(WORK_CMD_OPEN_DWG);
  record->nFileId = nFileId;
  record->nPrjId = nPrjId;
  record->nDirId = nDirId;
  if (!SetRecordText(record->szPath, path).ok() || !SetRecordText(record->szText, view).ok())
    return false;
  Send(*record);
  return true;
}

CWorkOperate::LRESULT CWorkOperate::GetDwgDirId() {
  // Here 0 means nothing was sent, while -1 is an answer from the receiver.
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return 0;
  return Send(*NewRecord(WORK_CMD_GET_DIRID));
}

bool CWorkOperate::CompareDwg(std::string_view firstPath, std::string_view secondPath) {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  // The second path travels in szText, the field OpenDwg uses for the view text.
  auto record = NewRecord(WORK_CMD_COMPARE_DWG);
  if (!SetRecordText(record->szPath, firstPath).ok() ||
      !SetRecordText(record->szText, secondPath).ok())
    return false;
  Send(*record);
  return true;
}

bool CWorkOperate::InsertBlock(std::string_view path) {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  auto record = NewRecord(WORK_CMD_INSERT_BLOCK);
  if (!SetRecordText(record->szPath, path).ok())
    return false;
  Send(*record);
  return true;
}

bool CWorkOperate::RefDwg(std::string_view path, int nPrjId, int nDirId, int nFileId, int nFileVer,
                          int nNumber) {
  if (m_hTarget == kNoWindow || m_hSender == kNoWindow)
    return false;
  auto record = NewRecord(WORK_CMD_REF_DWG);
  record->nPrjId = nPrjId;
  record->nDirId = nDirId;
  record->nFileId = nFileId;
  // nParam has a meaning per command: the file version here, the tool code in QueryState.
  record->nParam = nFileVer;
  if (!SetRecordText(record->szPath, path).ok() ||
      !SetRecordText(record->szArg, std::to_string(nNumber)).ok())
    return false;
  Send(*record);
  return true;
}

}  // namespace handoff
