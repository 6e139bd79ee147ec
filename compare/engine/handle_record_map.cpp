#include "compare/engine/handle_record_map.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/entity.h"

void CloseRecord(DiffEntityRecord& record) {
  if (record.m_pEntity != nullptr && record.m_pEntity->database() != nullptr)
    // Closing fails only for an object that is not open, and then nothing is left to close.
    (void)record.m_pEntity->database()->close(record.m_pEntity->object_id());
  record.m_pEntity = nullptr;
}

void HandleRecordMap::File(std::string handle, const DiffEntityRecord& record) {
  entries_.emplace_back(std::move(handle), record);
}

namespace {

// Handle texts of up to this many characters sort by a key of two numbers.
constexpr size_t kKeyChars = 16;

// A handle text's characters, zero-padded to kKeyChars, as two big-endian numbers: they
// order as the texts do (a text before every longer text it begins), and the index keeps
// the filing order among equal texts.
struct SortKey {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::uint32_t index = 0;
  bool SameText(const SortKey& other) const { return high == other.high && low == other.low; }
  bool operator<(const SortKey& other) const {
    if (high != other.high)
      return high < other.high;
    if (low != other.low)
      return low < other.low;
    return index < other.index;
  }
};

// False for a text the key cannot stand for (too long, or holding a zero byte).
bool MakeKey(const std::string& text, std::uint32_t index, SortKey& key) {
  if (text.size() > kKeyChars || text.find('\0') != std::string::npos)
    return false;
  key.index = index;
  for (size_t i = 0; i < kKeyChars; ++i) {
    const std::uint64_t byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    std::uint64_t& half = i < kKeyChars / 2 ? key.high : key.low;
    half = (half << 8) | byte;
  }
  return true;
}

}  // namespace

void HandleRecordMap::Settle() const {
  if (settled_ == entries_.size())
    return;
  std::vector<SortKey> keys(entries_.size());
  bool keyed = true;
  for (size_t i = 0; i < entries_.size() && keyed; ++i)
    keyed = MakeKey(entries_[i].first, static_cast<std::uint32_t>(i), keys[i]);
  std::vector<value_type> sorted;
  sorted.reserve(entries_.size());
  if (keyed) {
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i < keys.size(); ++i) {
      value_type& entry = entries_[keys[i].index];
      // Of one handle filed twice, the first filed comes first and stays.
      if (i > 0 && keys[i].SameText(keys[i - 1]))
        CloseRecord(entry.second);
      else
        sorted.push_back(std::move(entry));
    }
  } else {
    auto byHandle = [](const value_type& a, const value_type& b) { return a.first < b.first; };
    std::stable_sort(entries_.begin(), entries_.end(), byHandle);
    for (value_type& entry : entries_) {
      if (!sorted.empty() && sorted.back().first == entry.first)
        CloseRecord(entry.second);
      else
        sorted.push_back(std::move(entry));
    }
  }
  entries_ = std::move(sorted);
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
