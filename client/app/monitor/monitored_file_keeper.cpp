#include "client/app/monitor/monitored_file_keeper.h"

#include <string_view>

#include "client/app/monitor/monitored_file_archive.h"
#include "platform/archive/archive.h"
#include "platform/fs/whole_file.h"

namespace {

std::vector<const OSSFileInfo*> KeeperPointers(const std::vector<OSSFileInfo>& records) {
  std::vector<const OSSFileInfo*> pointers;
  for (const OSSFileInfo& record : records)
    pointers.push_back(&record);
  return pointers;
}

}  // namespace

CMonitoredFileKeeper::Held::Held(const std::vector<std::unique_ptr<OSSFileInfo>>& records) {
  for (const auto& record : records)
    record->AppendComparable(m_strForm);
}

void CMonitoredFileKeeper::Follow(const std::filesystem::path& path, Held held) {
  platform::MutexLock lock(m_lock);
  m_path = path;
  m_strHeld = std::move(held.m_strForm);
  m_bBehind = false;
}

void CMonitoredFileKeeper::Release() {
  platform::MutexLock lock(m_lock);
  m_path.reset();
  m_strHeld.clear();
  m_bBehind = false;
}

bool CMonitoredFileKeeper::Following() const {
  platform::MutexLock lock(m_lock);
  return m_path.has_value();
}

bool CMonitoredFileKeeper::Keep(const ForEachStored& forEachStored, bool storedChanged) {
  platform::MutexLock lock(m_lock);
  if (!m_path)
    return false;
  if (!storedChanged && !m_bBehind)
    return true;
  // Compared record by record, up to the first that differs: a list the size of the
  // file's makes no second form of it on the way.
  const std::string_view held = m_strHeld;
  size_t count = 0;
  size_t compared = 0;
  bool same = true;
  std::string form;
  forEachStored([&](const OSSFileInfo& record) {
    ++count;
    if (!same)
      return;
    form.clear();
    record.AppendComparable(form);
    same = held.compare(compared, form.size(), form) == 0;
    compared += form.size();
  });
  if (same && compared == held.size()) {
    m_bBehind = false;
    return true;
  }
  // The list may have changed since: what is written, and then held, is what is copied.
  std::vector<OSSFileInfo> records;
  records.reserve(count);  // a record copies, never moves: growing would copy each again
  form.clear();
  forEachStored([&](const OSSFileInfo& record) {
    records.push_back(record);
    record.AppendComparable(form);
  });
  const std::string bytes = WriteMonitoredFileArchive(KeeperPointers(records));
  platform::Result<void> written = platform::fs::write_whole_file_atomically(*m_path, bytes);
  m_bBehind = !written.ok();
  if (m_bBehind)
    m_behindBy = written.error();
  else
    m_strHeld = std::move(form);
  return true;
}

platform::Result<void> CMonitoredFileKeeper::LastWrite() const {
  platform::MutexLock lock(m_lock);
  if (m_bBehind)
    return m_behindBy;
  return platform::Success{};
}

platform::Result<void> CMonitoredFileKeeper::WriteTo(const std::filesystem::path& path,
                                                     const std::vector<OSSFileInfo>& records) {
  // A file that cannot be written keeps what it held.
  return platform::fs::write_whole_file_atomically(
      path, WriteMonitoredFileArchive(KeeperPointers(records)));
}
