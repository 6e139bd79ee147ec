/*
 * Answers typed reads of an object's tags and edits those tags in place. Typed reads go through
 * find_index(), which builds an index of codes and subclass ranges on first use; numbers of a
 * matching value type are then kept beside the tag's position. Property writers first call
 * tags_changed(), which copies stored tags into tags_ and drops the index, and then scan the tags
 * directly with subclass_spans(). Const reads fill shared mutable state, so they too belong on the
 * owning thread.
 */
#include "platform/cad/db/db_object.h"

#include <array>
#include <stdexcept>

#include "platform/cad/db/object_lookup.h"

namespace platform::cad {

namespace {

constexpr int kSubclassCode = 100;
constexpr int kXdataAppCode = 1001;
constexpr int kOwnerCode = 330;
constexpr int kAppGroupCode = 102;
constexpr int kExtensionDictionaryCode = 360;

}  // namespace

// The tags' codes, numbers and subclasses, parsed once: comparisons read many properties of
// many objects, and each read used to walk and parse the tags again.
struct DbObject::ParsedTags {
  // A half-open range of tag indexes that leaves out the 100 tag itself. Codes 5, 330, 100, 8,
  // 100, 10 give a head of 0 to 2, then 3 to 4 and 5 to 6.
  struct Subclass {
    std::string_view marker;  // empty for the head
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
  };
  enum class State : std::uint8_t { kNotParsed, kParsed, kNotANumber };
  struct Entry {
    std::int16_t code = 0;
    State state = State::kNotParsed;  // numbers are parsed when first read
    // Nothing records which member is set: the code's value type decides it, so real() and
    // integer() use the slot only when that type suits them and otherwise parse without caching.
    union {
      double real;  // by the code's value type: real or integer
      std::int64_t integer;
    };
  };
  // The subclass last looked up by each of a few markers, found by the marker text's
  // address (accessors pass their class's constant).
  struct Memo {
    const char* marker = nullptr;
    size_t subclass = 0;
  };
  static constexpr size_t kMemos = 4;
  // Subclasses kept in place up to this many (entities have three or four).
  static constexpr size_t kInlineSubclasses = 6;

  std::vector<Entry> entries;
  std::array<Memo, kMemos> memos;
  size_t next_memo = 0;
  std::array<Subclass, kInlineSubclasses> inline_subclasses;
  size_t subclass_count = 0;
  std::vector<Subclass> more_subclasses;

  void add_subclass(const Subclass& sub) {
    if (subclass_count < kInlineSubclasses)
      inline_subclasses[subclass_count] = sub;
    else
      more_subclasses.push_back(sub);
    ++subclass_count;
  }
  const Subclass& subclass(size_t i) const {
    return i < kInlineSubclasses ? inline_subclasses[i] : more_subclasses[i - kInlineSubclasses];
  }

  // Adds the head even for an object without tags, so subclass_count is at least 1. A 100 after
  // the first 1001 opens no subclass, because the scan for markers stops there.
  explicit ParsedTags(const DbObject& object) : entries(object.tag_count()) {
    const size_t n = entries.size();
    Subclass current{{}, 0, 0};
    size_t i = 0;
    for (; i < n; ++i) {
      int code = object.tag_code(i);
      Entry& entry = entries[i];
      entry.code = static_cast<std::int16_t>(code);
      if (code == kXdataAppCode)
        break;
      if (code == kSubclassCode) {
        current.end = static_cast<std::uint32_t>(i);
        add_subclass(current);
        current = Subclass{object.tag_value(i), static_cast<std::uint32_t>(i + 1), 0};
      }
    }
    current.end = static_cast<std::uint32_t>(i);
    add_subclass(current);
    // Xdata tags lie outside the subclass ranges, yet their codes are filled in because point()
    // compares the codes of following entries without checking where the subclass ends.
    for (; i < n; ++i)
      entries[i].code = static_cast<std::int16_t>(object.tag_code(i));
  }
};

DbObject::DbObject() = default;
DbObject::~DbObject() = default;

// Has to run before tags_ is edited: the tags may still be in the store, and the index holds
// positions and marker views that an edit would invalidate. The generation also rises when a
// writer finds nothing to change.
void DbObject::tags_changed() {
  if (stored_ != nullptr)
    take_stored_tags();
  parsed_.reset();
  ++generation_;
}

// Needs the index built and a code of real type. A failed parse is remembered too, so unreadable
// text is not parsed again.
std::optional<double> DbObject::cached_real(size_t at) const {
  ParsedTags::Entry& entry = parsed_->entries[at];
  if (entry.state == ParsedTags::State::kNotParsed) {
    std::optional<double> v = dxf::parse_real(tag_value(at));
    entry.state = v ? ParsedTags::State::kParsed : ParsedTags::State::kNotANumber;
    if (v)
      entry.real = *v;
  }
  if (entry.state != ParsedTags::State::kParsed)
    return std::nullopt;
  return entry.real;
}

const DbObject::ParsedTags& DbObject::parsed() const {
  if (!parsed_)
    parsed_ = std::make_unique<ParsedTags>(*this);
  return *parsed_;
}

// Leaves parsed_ alone: order and codes stay the same, so its indexes still fit, and its marker
// views keep pointing at the store's text.
void DbObject::take_stored_tags() const {
  tags_.reserve(tags_.size() + stored_count_);
  for (size_t i = 0; i < stored_count_; ++i)
    tags_.push_back(dxf::Tag{stored_[i].code, std::string(stored_[i].value())});
  stored_ = nullptr;
  stored_count_ = 0;
}

// tags_changed() may first copy the previous stored tags, which clear() then discards. With a
// count of 0 stored_ stays null, so reads fall through to the empty tags_.
void DbObject::use_stored_tags(const StoredTag* tags, size_t count) {
  tags_changed();
  tags_.clear();
  stored_ = count != 0 ? tags : nullptr;
  stored_count_ = static_cast<std::uint32_t>(count);
}

std::string Handle::text() const {
  return dxf::format_handle(value);
}

std::optional<Handle> Handle::from_text(std::string_view text) {
  if (text.empty() || text.size() > 16)
    return std::nullopt;
  std::optional<std::uint64_t> value = dxf::parse_handle(text);
  if (!value)
    return std::nullopt;
  return Handle{*value};
}

void DbObject::attach(ObjectId id, Handle handle, std::string dxf_name) {
  id_ = id;
  handle_ = handle;
  dxf_name_ = std::move(dxf_name);
}

// attach() must have set the type name first, since it selects the code. The search stops at the
// first 100, and when no handle tag is found one goes to the front, inside the head.
void DbObject::set_handle(Handle handle) {
  handle_ = handle;
  tags_changed();
  int code = dxf_name_ == "DIMSTYLE" ? 105 : 5;
  for (dxf::Tag& tag : tags_) {
    if (tag.code == code) {
      tag.value = handle.text();
      return;
    }
    if (tag.code == kSubclassCode)
      break;
  }
  tags_.insert(tags_.begin(), dxf::Tag{code, handle.text()});
}

// Scans the tags without the index, so writers can call it right after tags_changed(). An empty
// marker gives exactly one span, possibly of no tags; a marker that stands twice gives two, an
// absent one none.
std::vector<DbObject::Span> DbObject::subclass_spans(std::string_view marker) const {
  std::vector<Span> spans;
  size_t i = 0;
  size_t n = tag_count();
  auto span_end = [&](size_t from) {
    while (from < n && tag_code(from) != kSubclassCode && tag_code(from) != kXdataAppCode)
      ++from;
    return from;
  };
  if (marker.empty()) {
    spans.push_back(Span{0, span_end(0)});
    return spans;
  }
  while (i < n) {
    int code = tag_code(i);
    if (code == kXdataAppCode)
      break;
    if (code == kSubclassCode) {
      size_t end = span_end(i + 1);
      if (tag_value(i) == marker)
        spans.push_back(Span{i + 1, end});
      i = end;
      continue;
    }
    ++i;
  }
  return spans;
}

// Counts nth across the subclasses of the marker: if two of them hold one matching tag each, nth 1
// returns the one in the second. Building the index here lets real(), integer() and point() use
// parsed_ directly afterwards.
size_t DbObject::find_index(std::string_view marker, int code, size_t nth) const {
  ParsedTags& p = *const_cast<ParsedTags*>(&parsed());
  size_t first = 0;
  bool remembered = false;
  for (const ParsedTags::Memo& memo : p.memos) {
    // The same address with the same text as the subclass found then: its first match.
    if (memo.marker == marker.data() && memo.marker != nullptr &&
        p.subclass(memo.subclass).marker == marker) {
      first = memo.subclass;
      break;
    }
  }
  for (size_t s = first; s < p.subclass_count; ++s) {
    const ParsedTags::Subclass& sub = p.subclass(s);
    if (sub.marker != marker)
      continue;
    // Only the first subclass of the marker is remembered: a marker may stand twice (a
    // TEXT's second AcDbText), and lookups must start at its first.
    if (!remembered && s != first && !marker.empty()) {
      p.memos[p.next_memo] = {marker.data(), s};
      p.next_memo = (p.next_memo + 1) % ParsedTags::kMemos;
    }
    remembered = true;
    for (std::uint32_t i = sub.begin; i < sub.end; ++i) {
      if (p.entries[i].code == code && nth-- == 0)
        return i;
    }
    if (marker.empty())
      break;  // the head is only the first span
  }
  return kNotFound;
}

const dxf::Tag* DbObject::find(std::string_view marker, int code, size_t nth) const {
  size_t at = find_index(marker, code, nth);
  return at == kNotFound ? nullptr : &tags()[at];
}

double DbObject::real(std::string_view marker, int code, double fallback) const {
  size_t at = find_index(marker, code, 0);
  if (at == kNotFound)
    return fallback;
  if (dxf::value_type(code) == dxf::ValueType::kReal) {
    std::optional<double> v = cached_real(at);
    return v ? *v : fallback;
  }
  return dxf::parse_real(tag_value(at)).value_or(fallback);
}

std::int64_t DbObject::integer(std::string_view marker, int code, std::int64_t fallback) const {
  size_t at = find_index(marker, code, 0);
  if (at == kNotFound)
    return fallback;
  dxf::ValueType type = dxf::value_type(code);
  if (type == dxf::ValueType::kInteger || type == dxf::ValueType::kBool) {
    ParsedTags::Entry& entry = parsed_->entries[at];
    if (entry.state == ParsedTags::State::kNotParsed) {
      std::optional<std::int64_t> v = dxf::parse_integer(tag_value(at));
      entry.state = v ? ParsedTags::State::kParsed : ParsedTags::State::kNotANumber;
      if (v)
        entry.integer = *v;
    }
    return entry.state == ParsedTags::State::kParsed ? entry.integer : fallback;
  }
  return dxf::parse_integer(tag_value(at)).value_or(fallback);
}

std::string DbObject::text(std::string_view marker, int code, std::string_view fallback) const {
  size_t at = find_index(marker, code, 0);
  return std::string(at == kNotFound ? fallback : tag_value(at));
}

Handle DbObject::handle_at(std::string_view marker, int code) const {
  size_t at = find_index(marker, code, 0);
  if (at == kNotFound)
    return {};
  return Handle{dxf::parse_handle(tag_value(at)).value_or(0)};
}

// The fallback applies as a whole, only when the first coordinate is absent; a later coordinate
// that is missing, or one that is unreadable, becomes 0.
Point3d DbObject::point(std::string_view marker, int code, Point3d fallback) const {
  size_t i = find_index(marker, code, 0);
  if (i == kNotFound)
    return fallback;
  // y and z follow as code+10 and code+20; neither can be a subclass or xdata marker, so the
  // next tags are still in the same subclass when their codes match.
  const ParsedTags& parsed_tags = *parsed_;
  auto value = [&](size_t at) {
    if (dxf::value_type(tag_code(at)) == dxf::ValueType::kReal)
      return cached_real(at).value_or(0.0);
    return dxf::parse_real(tag_value(at)).value_or(0.0);
  };
  Point3d p{value(i), 0.0, 0.0};
  const size_t n = tag_count();
  // For code 10 this wants 20 right after it and then 30. A 30 that directly follows the 10 is not
  // taken, so z stays 0.
  if (i + 1 < n && parsed_tags.entries[i + 1].code == code + 10) {
    p.y = value(i + 1);
    if (i + 2 < n && parsed_tags.entries[i + 2].code == code + 20)
      p.z = value(i + 2);
  }
  return p;
}

// With a repeated marker, the first match in any of its subclasses is overwritten, but a new tag
// goes into the first of them.
void DbObject::set_value(std::string_view marker, int code, std::string value) {
  tags_changed();
  std::vector<Span> spans = subclass_spans(marker);
  for (const Span& span : spans) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tags_[i].code == code) {
        tags_[i].value = std::move(value);
        return;
      }
    }
  }
  size_t at = 0;
  if (!spans.empty()) {
    // Inserting at the span's end appends to the subclass: with a span of 3 to 5 the new tag gets
    // index 5 and a marker that stood there moves to 6.
    at = spans.front().end;
  } else {
    // No such subclass yet: it goes after the last one, before the xdata.
    at = 0;
    while (at < tags_.size() && tags_[at].code != kXdataAppCode)
      ++at;
    tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(at),
                 dxf::Tag{kSubclassCode, std::string(marker)});
    ++at;
  }
  tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(at), dxf::Tag{code, std::move(value)});
}

void DbObject::set_real(std::string_view marker, int code, double value) {
  set_value(marker, code, dxf::format_real(value));
}

void DbObject::set_integer(std::string_view marker, int code, std::int64_t value) {
  set_value(marker, code, dxf::format_integer(value));
}

// Keeps y and z directly behind x, where point() looks for them. A 10 followed only by 20 has the
// 20 overwritten and a 30 inserted after it.
void DbObject::set_point(std::string_view marker, int code, const Point3d& value) {
  tags_changed();
  for (const Span& span : subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (tags_[i].code != code)
        continue;
      tags_[i].value = dxf::format_real(value.x);
      const double rest[] = {value.y, value.z};
      size_t at = i + 1;
      for (int k = 0; k < 2; ++k, ++at) {
        int c = code + 10 * (k + 1);
        if (at < tags_.size() && tags_[at].code == c) {
          tags_[at].value = dxf::format_real(rest[k]);
        } else {
          tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(at), dxf::real_tag(c, rest[k]));
        }
      }
      return;
    }
  }
  set_real(marker, code, value.x);
  // Recurses only once, because set_real() has just added the x tag inside a subclass of this
  // marker.
  set_point(marker, code, value);  // now found: fills y and z after x
}

void DbObject::remove_code(std::string_view marker, int code) {
  tags_changed();
  std::vector<Span> spans = subclass_spans(marker);
  // Works from the last tag back, so each erase shifts only tags already visited and the spans
  // computed beforehand still fit.
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    for (size_t i = span->end; i-- > span->begin;) {
      if (tags_[i].code == code)
        tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

Handle DbObject::owner_handle() const {
  // The owner is the 330 outside any 102 group of the head.
  bool in_group = false;
  for (size_t i = 0, n = tag_count(); i < n; ++i) {
    int code = tag_code(i);
    if (code == kSubclassCode || code == kXdataAppCode)
      break;
    if (code == kAppGroupCode) {
      std::string_view value = tag_value(i);
      // A 102 whose value starts with a brace opens a group and another value closes it, so a 330
      // listed under {ACAD_REACTORS is passed over.
      in_group = !value.empty() && value.front() == '{';
      continue;
    }
    if (!in_group && code == kOwnerCode)
      return Handle{dxf::parse_handle(tag_value(i)).value_or(0)};
  }
  return {};
}

ObjectId DbObject::owner_id() const {
  return lookup_in(database(), owner_handle());
}

// Only a 360 inside the named group counts; another 102, such as the closing brace, ends the
// group. The search stays in the head.
ObjectId DbObject::extension_dictionary() const {
  bool in_xdictionary = false;
  for (size_t i = 0, n = tag_count(); i < n; ++i) {
    int code = tag_code(i);
    if (code == kSubclassCode || code == kXdataAppCode)
      break;
    if (code == kAppGroupCode) {
      in_xdictionary = tag_value(i) == "{ACAD_XDICTIONARY";
      continue;
    }
    if (in_xdictionary && code == kExtensionDictionaryCode) {
      return lookup_in(database(), Handle{dxf::parse_handle(tag_value(i)).value_or(0)});
    }
  }
  return {};
}

// Each 1001 sets the flag anew before the push, so the 1001 tag itself is included, and the runs
// of an application that appears twice are joined.
std::vector<dxf::Tag> DbObject::xdata(std::string_view app_name) const {
  std::vector<dxf::Tag> out;
  bool in_app = false;
  for (size_t i = 0, n = tag_count(); i < n; ++i) {
    int code = tag_code(i);
    if (code == kXdataAppCode)
      in_app = tag_value(i) == app_name;
    if (in_app)
      out.push_back(dxf::Tag{code, std::string(tag_value(i))});
  }
  return out;
}

}  // namespace platform::cad
