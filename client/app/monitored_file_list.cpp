/*
 * Owns the records under rising order numbers and finds them by watch path, ignoring case. The
 * owning map, the lower-cased key index and the count of keys per length change together in
 * push_back, Remove and clear. Remove folds the path again to find the index entry, so a record's
 * m_strWatchPath must stay as it is while the record is listed.
 */
#include "client/app/monitored_file_list.h"

#include <algorithm>

#include "platform/text/case.h"

void CMonitoredFileList::push_back(std::unique_ptr<OSSFileInfo> record) {
  if (!record)
    return;
  const uint64_t order = m_nextOrder++;
  std::string folded = platform::text::to_lower(record->m_strWatchPath);
  // Counted before the next line moves the text out of folded.
  ++m_foldedKeyLengths[folded.size()];
  m_byFoldedKey[std::move(folded)].push_back(Entry{order, record.get()});
  m_records.emplace(order, std::move(record));
}

void CMonitoredFileList::clear() {
  m_byFoldedKey.clear();
  m_foldedKeyLengths.clear();
  m_records.clear();
}

const CMonitoredFileList::Entry* CMonitoredFileList::FirstOf(
    const std::string& strFoldedKey) const {
  auto found = m_byFoldedKey.find(strFoldedKey);
  if (found == m_byFoldedKey.end() || found->second.empty())
    return nullptr;
  // Entries are appended with rising order numbers, so the front one is the earliest added.
  return &found->second.front();
}

bool CMonitoredFileList::HasExactKey(const std::string& strKey) const {
  auto found = m_byFoldedKey.find(platform::text::to_lower(strKey));
  if (found == m_byFoldedKey.end())
    return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [&](const Entry& entry) { return entry.record->m_strWatchPath == strKey; });
}

OSSFileInfo* CMonitoredFileList::Find(const std::string& strKey) const {
  const Entry* first = FirstOf(platform::text::to_lower(strKey));
  return first ? first->record : nullptr;
}

// Makes one lookup per distinct key length instead of one per record. With keys "ab" (order 5) and
// "abcd" (order 2), the path "ABCDE" is tried at lengths 2 and 4; both hit, and order 2 wins. The
// break relies on the lengths being visited in ascending order.
OSSFileInfo* CMonitoredFileList::FindKeyBeginning(const std::string& strPath) const {
  const std::string path = platform::text::to_lower(strPath);
  const Entry* earliest = nullptr;
  for (const auto& [length, count] : m_foldedKeyLengths) {
    if (length > path.size())
      break;
    const Entry* first = FirstOf(path.substr(0, length));
    if (first && (!earliest || first->order < earliest->order))
      earliest = first;
  }
  return earliest ? earliest->record : nullptr;
}

std::unique_ptr<OSSFileInfo> CMonitoredFileList::Remove(const OSSFileInfo* record) {
  if (!record)
    return nullptr;
  const std::string folded = platform::text::to_lower(record->m_strWatchPath);
  auto key = m_byFoldedKey.find(folded);
  if (key == m_byFoldedKey.end())
    return nullptr;
  Entries& entries = key->second;
  auto entry = std::find_if(entries.begin(), entries.end(),
                            [&](const Entry& e) { return e.record == record; });
  if (entry == entries.end())
    return nullptr;
  // Copied out first, because the erase below invalidates entry.
  const uint64_t order = entry->order;
  entries.erase(entry);
  if (entries.empty())
    m_byFoldedKey.erase(key);
  auto length = m_foldedKeyLengths.find(folded.size());
  if (--length->second == 0)
    m_foldedKeyLengths.erase(length);
  auto owned = m_records.find(order);
  std::unique_ptr<OSSFileInfo> taken = std::move(owned->second);
  m_records.erase(owned);
  return taken;
}
