// The monitored-file list: the records in the order they were added, with an index of
// their keys (m_strWatchPath, the path below the work folder) compared without case, as
// Windows compares file names. A record's key is fixed once it is in the list.
//
// Thread: none of its own; CAtelionApp guards it with m_MonitorLock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/transfer/oss_file_info.h"

class CMonitoredFileList {
  using Ordered = std::map<uint64_t, std::unique_ptr<OSSFileInfo>>;

 public:
  // Walks the records in their order, giving each as the owning pointer.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using difference_type = std::ptrdiff_t;
    using value_type = std::unique_ptr<OSSFileInfo>;
    using pointer = const value_type*;
    using reference = const value_type&;
    explicit const_iterator(Ordered::const_iterator at) : m_at(at) {}
    reference operator*() const { return m_at->second; }
    const value_type* operator->() const { return &m_at->second; }
    const_iterator& operator++() {
      ++m_at;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(m_at++); }
    bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
    bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

   private:
    Ordered::const_iterator m_at;
  };

  const_iterator begin() const { return const_iterator(m_records.begin()); }
  const_iterator end() const { return const_iterator(m_records.end()); }
  size_t size() const { return m_records.size(); }
  bool empty() const { return m_records.empty(); }
  const std::unique_ptr<OSSFileInfo>& front() const { return m_records.begin()->second; }

  // Adds `record` at the end.
  void push_back(std::unique_ptr<OSSFileInfo> record);
  // Adds `record` at the end unless a record has exactly its key (case counts): false then,
  // and the record is dropped.
  bool AddUnlessKeyHeld(std::unique_ptr<OSSFileInfo> record);
  // Room for `count` keys, so that adding that many rebuilds no index.
  void reserve(size_t count);
  void clear();
  // The first record whose key equals `strKey` ignoring case; null when none does.
  OSSFileInfo* Find(const std::string& strKey) const;
  // The first record whose key, ignoring case, begins `strPath`; null when none does.
  OSSFileInfo* FindKeyBeginning(const std::string& strPath) const;
  // Takes `record` out of the list; null when it is not in it.
  std::unique_ptr<OSSFileInfo> Remove(const OSSFileInfo* record);

 private:
  struct Entry {
    uint64_t order;
    OSSFileInfo* record;
  };
  // Entries of one folded key, in their order.
  using Entries = std::vector<Entry>;

  const Entry* FirstOf(const std::string& strFoldedKey) const;
  void Append(size_t nFoldedLength, Entries& entries, std::unique_ptr<OSSFileInfo> record);

  Ordered m_records;
  std::unordered_map<std::string, Entries> m_byFoldedKey;
  // How many keys have each folded length: the only prefix lengths worth a look.
  std::map<size_t, size_t> m_foldedKeyLengths;
  uint64_t m_nextOrder = 0;
};
