// The records of the entities filed from one drawing into one kind bucket, by handle text.
//
// A comparison files tens of thousands of entities per bucket and then walks them once in
// order, so the records are kept in one flat vector: filing appends, and the vector is
// sorted once, the first time it is looked at after filing. Handle texts order as plain
// text ("10" < "9" < "A"), not by value. A handle filed twice keeps its first record; the
// later record's entity is closed when the vector is sorted.
// Thread: the CAD host's UI thread.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "compare/engine/entity_kinds.h"

namespace platform::cad {
class Entity;
}

struct DiffEntityRecord {
  // Open for read in its side database until the record leaves the comparison; not owned.
  const platform::cad::Entity* m_pEntity = nullptr;
  int m_nType = kKindOther;
};

// Ends the record's open of its entity (in whatever database it lies) and clears it.
void CloseRecord(DiffEntityRecord& record);

class HandleRecordMap {
 public:
  using value_type = std::pair<std::string, DiffEntityRecord>;
  using const_iterator = std::vector<value_type>::const_iterator;

  // Files a record under a handle text (sorted in on the next look).
  void File(std::string handle, const DiffEntityRecord& record);

  // The records in ascending order of handle text, each handle once.
  const std::vector<value_type>& Sorted() const;
  std::vector<value_type>& Sorted();

  size_t size() const { return Sorted().size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return Sorted().begin(); }
  const_iterator end() const { return Sorted().end(); }
  // The record of a handle; std::out_of_range when none is filed under it.
  const DiffEntityRecord& at(const std::string& handle) const;

  // Closes every record's entity and empties the map.
  void CloseAll();
  // Empties the map without closing (the records have been closed already).
  void clear();

 private:
  void Settle() const;

  mutable std::vector<value_type> entries_;
  // How many leading entries are known to be sorted and free of repeated handles.
  mutable size_t settled_ = 0;
};
