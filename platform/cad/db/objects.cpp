/*
 * Reads and edits dictionaries and xrecords directly in their tags, with no parsed copy kept
 * beside them. Each method asks for the spans of its subclass, which are positions in the tag
 * list, and works within them. An insertion or removal shifts those positions, so spans taken
 * before an edit must not be used after it.
 */
#include "platform/cad/db/objects.h"

#include "platform/cad/db/object_lookup.h"

namespace platform::cad {

std::vector<Dictionary::Entry> Dictionary::entries() const {
  std::vector<Entry> out;
  for (const Span& span : subclass_spans(kMarker)) {
    // An entry is a name (3) directly followed by its pointer, so the bound leaves out a name that
    // ends the span.
    for (size_t i = span.begin; i + 1 < span.end; ++i) {
      if (tag_code(i) != 3)
        continue;
      int pointer = tag_code(i + 1);
      if (pointer != 350 && pointer != 360)
        continue;
      // A pointer that does not parse still gives an entry, with the null handle.
      out.push_back(Entry{std::string(tag_value(i)),
                          Handle{dxf::parse_handle(tag_value(i + 1)).value_or(0)}, pointer == 360});
    }
  }
  return out;
}

ObjectId Dictionary::get_at(std::string_view name) const {
  Database* db = database();
  if (db == nullptr)
    return {};
  // With repeated names the first entry decides, as it does in set_at and remove.
  for (const Entry& entry : entries()) {
    if (entry.name == name)
      return lookup_in(db, entry.handle);
  }
  return {};
}

void Dictionary::set_at(std::string_view name, Handle handle) {
  std::vector<Span> spans = subclass_spans(kMarker);
  if (spans.empty())
    return;
  std::vector<dxf::Tag>& all = mutable_tags();
  for (const Span& span : spans) {
    for (size_t i = span.begin; i + 1 < span.end; ++i) {
      if (all[i].code == 3 && all[i].value == name &&
          (all[i + 1].code == 350 || all[i + 1].code == 360)) {
        // Only the value changes; the entry keeps its own 350 or 360, whatever the dictionary's
        // flag says.
        all[i + 1].value = handle.text();
        return;
      }
    }
  }
  int code = is_hard_owner() ? 360 : 350;
  auto at = all.begin() + static_cast<std::ptrdiff_t>(spans.front().end);
  // Inserting may move the whole list, so the position is taken from the result: with a span
  // ending at 9, the name lands at 9 and the pointer at 10.
  at = all.insert(at, dxf::Tag{3, std::string(name)});
  all.insert(at + 1, dxf::handle_tag(code, handle.value));
}

bool Dictionary::remove(std::string_view name) {
  std::vector<dxf::Tag>& all = mutable_tags();
  for (const Span& span : subclass_spans(kMarker)) {
    for (size_t i = span.begin; i + 1 < span.end; ++i) {
      if (all[i].code == 3 && all[i].value == name &&
          (all[i + 1].code == 350 || all[i + 1].code == 360)) {
        auto at = all.begin() + static_cast<std::ptrdiff_t>(i);
        // Name and pointer go together, and returning at once avoids walking on with outdated
        // spans.
        all.erase(at, at + 2);
        return true;
      }
    }
  }
  return false;
}

std::vector<dxf::Tag> Xrecord::data() const {
  std::vector<dxf::Tag> out;
  std::vector<Span> spans = subclass_spans(kMarker);
  if (spans.empty())
    return out;
  const std::vector<dxf::Tag>& all = tags();
  size_t begin = spans.front().begin;
  // Only a 280 in first place counts as the flag; later ones are data.
  if (begin < spans.front().end && all[begin].code == 280)
    ++begin;
  out.assign(all.begin() + static_cast<std::ptrdiff_t>(begin),
             all.begin() + static_cast<std::ptrdiff_t>(spans.front().end));
  return out;
}

void Xrecord::set_data(const std::vector<dxf::Tag>& data) {
  std::vector<Span> spans = subclass_spans(kMarker);
  std::vector<dxf::Tag>& all = mutable_tags();
  if (spans.empty()) {
    set_integer(kMarker, 280, 1);
    // The call above changed the tags, so the spans are fetched again before front() is used.
    spans = subclass_spans(kMarker);
  }
  size_t begin = spans.front().begin;
  if (begin < spans.front().end && all[begin].code == 280)
    ++begin;
  auto first = all.begin() + static_cast<std::ptrdiff_t>(begin);
  all.erase(first, all.begin() + static_cast<std::ptrdiff_t>(spans.front().end));
  // The erase invalidated the iterators, so the place is worked out again from the index. For a
  // span 4 to 9 with the flag at 4, tags 5 to 8 are replaced.
  all.insert(all.begin() + static_cast<std::ptrdiff_t>(begin), data.begin(), data.end());
}

ObjectId Layout::block_table_record() const {
  return lookup_in(database(), block_table_record_handle());
}

}  // namespace platform::cad
