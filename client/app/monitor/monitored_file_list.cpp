/*
 * Owns the records in a map ordered by a growing number, and finds them through a hash index from
 * folded key to entries that hold that number and a plain pointer. Adding and removing change the
 * map, the index and the count of key lengths together, and the lookups rely on the three
 * agreeing.
 */
#include "client/app/monitor/monitored_file_list.h"

#include <algorithm>

#include "platform/text/case.h"

void CMonitoredFileList::push_back(std::unique_ptr<OSSFileInfo> record) {
  if (!record)
    return;
  auto key = m_byFoldedKey.try_emplace(platform::text::to_lower(record->m_strWatchPath)).first;
  Append(key->first.size(), key->second, std::move(record));
}

bool CMonitoredFileList::AddUnlessKeyHeld(std::unique_ptr<OSSFileInfo> record) {
  if (!record)
    return false;
  // One folding and one look-up: a login adds every record of its archive.
  auto key = m_byFoldedKey.try_emplace(platform::text::to_lower(record->m_strWatchPath)).first;
  Entries& entries = key->second;
  // Keys that differ only in case share these entries, so the exact keys are compared. A key new
  // to the index has no entries and cannot be refused, so a refusal leaves no empty slot behind.
  if (std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.record->m_strWatchPath == record->m_strWatchPath;
      })) {
    return false;
  }
  Append(key->first.size(), entries, std::move(record));
  return true;
}

void CMonitoredFileList::Append(size_t nFoldedLength, Entries& entries,
                                std::unique_ptr<OSSFileInfo> record) {
  // Neither Remove nor clear turns the counter back, so an order is not given twice.
  const uint64_t order = m_nextOrder++;
  ++m_foldedKeyLengths[nFoldedLength];
  entries.push_back(Entry{order, record.get()});
  // Orders only grow: the new record goes last.
  m_records.emplace_hint(m_records.end(), order, std::move(record));
}

void CMonitoredFileList::reserve(size_t count) {
  m_byFoldedKey.reserve(count);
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
  return &found->second.front();
}

OSSFileInfo* CMonitoredFileList::Find(const std::string& strKey) const {
  const Entry* first = FirstOf(platform::text::to_lower(strKey));
  return first ? first->record : nullptr;
}

// Tries one prefix of the folded path for each key length in use, shortest first, and keeps the
// earliest added match, not the longest. The match is by bytes, not path parts: "plan.dwg" also
// begins "plan.dwgx", and an empty key begins every path.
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

// Reads the key through `record`, which must therefore still be alive even when it is not in the
// list.
std::unique_ptr<OSSFileInfo> CMonitoredFileList::Remove(const OSSFileInfo* record) {
  if (!record)
    return nullptr;
  const std::string folded = platform::text::to_lower(record->m_strWatchPath);
  auto key = m_byFoldedKey.find(folded);
  if (key == m_byFoldedKey.end())
    return nullptr;
  Entries& entries = key->second;
  // Matched by address, so another record with the same key stays.
  auto entry = std::find_if(entries.begin(), entries.end(),
                            [&](const Entry& e) { return e.record == record; });
  if (entry == entries.end())
    return nullptr;
  const uint64_t order = entry->order;
  entries.erase(entry);
  if (entries.empty())
    m_byFoldedKey.erase(key);
  // Append counted this same folded length, so it is found; at zero it goes, sparing
  // FindKeyBeginning a useless look-up.
  auto length = m_foldedKeyLengths.find(folded.size());
  if (--length->second == 0)
    m_foldedKeyLengths.erase(length);
  auto owned = m_records.find(order);
  std::unique_ptr<OSSFileInfo> taken = std::move(owned->second);
  m_records.erase(owned);
  return taken;
}
