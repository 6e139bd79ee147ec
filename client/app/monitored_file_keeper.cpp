/*
 * Keeps one archive file in step with a list of records, writing it again when the stored fields
 * differ from what the file is known to hold. Follow sets the path and the starting content, Keep
 * compares and writes, and Release ends it. The path, the remembered form and the failed-write
 * flag share m_lock.
 */
#include "client/app/monitored_file_keeper.h"

#include "client/app/monitored_file_archive.h"
#include "platform/archive/archive.h"
#include "platform/fs/whole_file.h"

namespace {

// The stored fields of `records` with the passwords as they are: equal texts, equal files.
std::string KeeperComparableForm(const std::vector<OSSFileInfo>& records) {
  std::string form;
  for (const OSSFileInfo& record : records)
    record.AppendComparable(form);
  return form;
}

std::vector<const OSSFileInfo*> KeeperPointers(const std::vector<OSSFileInfo>& records) {
  std::vector<const OSSFileInfo*> pointers;
  for (const OSSFileInfo& record : records)
    pointers.push_back(&record);
  return pointers;
}

}  // namespace

void CMonitoredFileKeeper::Follow(const std::filesystem::path& path,
                                  const std::vector<OSSFileInfo>& held) {
  platform::MutexLock lock(m_lock);
  m_path = path;
  m_strHeld = KeeperComparableForm(held);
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

// False means that no file is followed. A failed write still gives true and sets m_bBehind, so the
// next call tries again even when storedChanged is false. collect() runs with m_lock held.
bool CMonitoredFileKeeper::Keep(const Collect& collect, bool storedChanged) {
  platform::MutexLock lock(m_lock);
  if (!m_path)
    return false;
  if (!storedChanged && !m_bBehind)
    return true;
  const std::vector<OSSFileInfo> records = collect();
  std::string form = KeeperComparableForm(records);
  // A change that was undone before a failed write could be repeated ends here: the file already
  // holds this form.
  if (form == m_strHeld) {
    m_bBehind = false;
    return true;
  }
  const std::string bytes = WriteMonitoredFileArchive(KeeperPointers(records));
  m_bBehind = !platform::fs::write_whole_file_atomically(*m_path, bytes).ok();
  if (!m_bBehind)
    m_strHeld = std::move(form);
  return true;
}

void CMonitoredFileKeeper::WriteTo(const std::filesystem::path& path,
                                   const std::vector<OSSFileInfo>& records) {
  // A file that cannot be written keeps what it held; the user is not told, as before.
  (void)platform::fs::write_whole_file_atomically(
      path, WriteMonitoredFileArchive(KeeperPointers(records)));
}
