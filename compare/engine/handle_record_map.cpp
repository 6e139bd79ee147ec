#include "compare/engine/handle_record_map.h"

#include <algorithm>
#include <stdexcept>

#include "platform/cad/database.h"
#include "platform/cad/entity.h"

void CloseRecord(DiffEntityRecord& record) {
  if (record.m_pEntity != nullptr && record.m_pEntity->database() != nullptr)
    record.m_pEntity->database()->close(record.m_pEntity->object_id()).ok();
  record.m_pEntity = nullptr;
}

void HandleRecordMap::File(std::string handle, const DiffEntityRecord& record) {
  entries_.emplace_back(std::move(handle), record);
}

void HandleRecordMap::Settle() const {
  if (settled_ == entries_.size())
    return;
  auto byHandle = [](const value_type& a, const value_type& b) { return a.first < b.first; };
  // Stable, so that of one handle filed twice the first filed comes first and stays.
  std::stable_sort(entries_.begin(), entries_.end(), byHandle);
  auto kept = entries_.begin();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (kept != entries_.begin() && std::prev(kept)->first == it->first) {
      CloseRecord(it->second);
      continue;
    }
    if (kept != it)
      *kept = std::move(*it);
    ++kept;
  }
  entries_.erase(kept, entries_.end());
  settled_ = entries_.size();
}

const std::vector<HandleRecordMap::value_type>& HandleRecordMap::Sorted() const {
  Settle();
  return entries_;
}

std::vector<HandleRecordMap::value_type>& HandleRecordMap::Sorted() {
  Settle();
  return entries_;
}

const DiffEntityRecord& HandleRecordMap::at(const std::string& handle) const {
  const std::vector<value_type>& sorted = Sorted();
  auto it = std::lower_bound(
      sorted.begin(), sorted.end(), handle,
      [](const value_type& entry, const std::string& key) { return entry.first < key; });
  if (it == sorted.end() || it->first != handle)
    throw std::out_of_range("no record under handle " + handle);
  return it->second;
}

void HandleRecordMap::CloseAll() {
  for (value_type& entry : entries_)
    CloseRecord(entry.second);
  clear();
}

void HandleRecordMap::clear() {
  entries_.clear();
  settled_ = 0;
}
