/*
 * Cuts a file's bytes into lines, finds sections and keys among them and joins the lines again
 * after edits. parse() fills lines_ and bytes() is its inverse, so an unedited document gives back
 * the bytes it came from. Lookups go through an index of line numbers, built when first needed. An
 * edit that adds, removes or rewrites a line must extend or drop that index, or later lookups
 * could land on the wrong line.
 */
#include "platform/profile/ini_document.h"

#include <unordered_map>

#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/text/trim.h"

namespace platform::profile::detail {
namespace {

constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr unsigned kCarriageReturn = 0x0D;
constexpr unsigned kLineFeed = 0x0A;

// What one line of an INI file is.
struct LineView {
  enum class Kind {
    kOther,    // blank, comment or anything else that is neither of the two below
    kSection,  // "[name]"
    kEntry,    // "name=value"
  };
  Kind kind = Kind::kOther;
  std::string_view name;
  std::string_view value;
};

// A line with "[" but no "]" still gets the "=" test, so "[a=b" is an entry named "[a". The first
// "=" parts name from value: "a=b=c" has the value "b=c". Both are views into `text` and must not
// outlive it.
LineView classify(std::string_view text) {
  std::string_view line = trim_blanks(text);
  if (!line.empty() && line.front() == '[') {
    // The name runs to the last ']', so "[a]b]" names "a]b".
    size_t close = line.rfind(']');
    if (close != std::string_view::npos && close > 0)
      return {LineView::Kind::kSection, trim_blanks(line.substr(1, close - 1)), {}};
  }
  size_t equals = line.find('=');
  if (equals == std::string_view::npos)
    return {};
  return {LineView::Kind::kEntry, trim_blanks(line.substr(0, equals)),
          trim_blanks(line.substr(equals + 1))};
}

std::string decode(std::string_view raw, IniEncoding encoding) {
  if (encoding == IniEncoding::kUtf16Le)
    return text::utf16_to_utf8(text::utf16_from_le_bytes(raw));
  return text::ansi_to_utf8(raw).text;
}

}  // namespace

struct IniDocument::Index {
  using Names =
      std::unordered_map<std::string, size_t, text::IgnoreCaseHash, text::IgnoreCaseEqual>;
  Names sections;                          // the first header of each name
  std::unordered_map<size_t, Names> keys;  // of each header: the first line of each key
  // The header that the next entry falls under; once all lines are in, the last section's, which
  // section_end() relies on.
  std::optional<size_t> last_header;

  void add(const LineView& line, size_t at) {
    if (line.kind == LineView::Kind::kSection) {
      last_header = at;
      sections.emplace(std::string(line.name), at);
    } else if (line.kind == LineView::Kind::kEntry && last_header) {
      keys[*last_header].emplace(std::string(line.name), at);
    }
  }
};

std::string_view trim_blanks(std::string_view text) {
  return text::trim(text, kIniBlanks);
}

IniDocument IniDocument::parse(std::string_view bytes) {
  IniDocument document;
  if (bytes.starts_with(kUtf16LeMark)) {
    document.encoding_ = IniEncoding::kUtf16Le;
    bytes.remove_prefix(kUtf16LeMark.size());
  }
  const size_t unit = document.encoding_ == IniEncoding::kUtf16Le ? 2 : 1;
  const size_t size = bytes.size();
  // Reads one whole unit, low byte first in UTF-16, so the bytes 0D 0A there are the character
  // U+0A0D and no line end. The caller checks that at + unit <= size.
  auto unit_at = [&](size_t at) -> unsigned {
    if (unit == 1)
      return static_cast<unsigned char>(bytes[at]);
    return static_cast<unsigned char>(bytes[at]) |
           (static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8);
  };

  size_t start = 0;
  size_t at = 0;
  while (at + unit <= size) {
    unsigned c = unit_at(at);
    if (c != kCarriageReturn && c != kLineFeed) {
      at += unit;
      continue;
    }
    size_t end_size = unit;
    // CR LF is one line end; a CR before anything else ends a line alone, so "a\r\rb" gives "a",
    // "" and "b".
    if (c == kCarriageReturn && at + 2 * unit <= size && unit_at(at + unit) == kLineFeed)
      end_size = 2 * unit;
    std::string_view raw = bytes.substr(start, at - start);
    document.lines_.push_back({std::string(raw), std::string(bytes.substr(at, end_size)),
                               decode(raw, document.encoding_)});
    at += end_size;
    start = at;
  }
  // Nothing is left after a final line end, so no empty line is added for it.
  if (start < size) {
    // An unended last line; in UTF-16 it also keeps a stray odd byte.
    std::string_view raw = bytes.substr(start);
    document.lines_.push_back({std::string(raw), {}, decode(raw, document.encoding_)});
  }
  return document;
}

std::string IniDocument::bytes() const {
  std::string out;
  if (encoding_ == IniEncoding::kUtf16Le)
    out += kUtf16LeMark;
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.end;
  }
  return out;
}

std::optional<std::string> IniDocument::value(std::string_view section,
                                              std::string_view key) const {
  std::optional<size_t> header = find_section(section);
  if (!header)
    return std::nullopt;
  std::optional<size_t> at = find_key(*header, key);
  if (!at)
    return std::nullopt;
  return std::string(classify(lines_[*at].text).value);
}

bool IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string name(trim_blanks(key));
  std::optional<size_t> header = find_section(section);
  if (!header) {
    // Without a line end on the old last line, the new header would run on from it and be no
    // header.
    if (!lines_.empty())
      end_line(lines_.size() - 1);
    lines_.push_back(make_line("[" + std::string(trim_blanks(section)) + "]"));
    // Called after each push, as it takes in only the last line; the header must be indexed before
    // its key.
    index_appended_line();
    lines_.push_back(make_line(name + "=" + std::string(value)));
    index_appended_line();
    return true;
  }
  if (std::optional<size_t> at = find_key(*header, key)) {
    LineView old = classify(lines_[*at].text);
    if (old.value == value)
      return false;
    // The key keeps the spelling it has in the file.
    Line replacement = make_line(std::string(old.name) + "=" + std::string(value));
    // `end` is left alone: a line that ended in LF still does, and an unended last line stays
    // unended.
    lines_[*at].raw = std::move(replacement.raw);
    lines_[*at].text = std::move(replacement.text);
    index_.reset();  // a "]" in the value can make the line a header
    return true;
  }
  // After the section's last line that is not blank, so blank lines that part it from
  // the next section stay where they are.
  size_t after = section_end(*header) - 1;
  while (after > *header && trim_blanks(lines_[after].text).empty())
    --after;
  end_line(after);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                make_line(name + "=" + std::string(value)));
  // The new line is at after + 1, so this holds when it is the last one and no indexed line number
  // has shifted.
  if (after + 2 == lines_.size())
    index_appended_line();
  else
    index_.reset();  // the lines after it moved
  return true;
}

bool IniDocument::erase_key(std::string_view section, std::string_view key) {
  std::optional<size_t> header = find_section(section);
  if (!header)
    return false;
  std::optional<size_t> at = find_key(*header, key);
  if (!at)
    return false;
  index_.reset();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

// Only the first section of the name goes; a later one with the same name is then the one that
// lookups find.
bool IniDocument::erase_section(std::string_view section) {
  std::optional<size_t> header = find_section(section);
  if (!header)
    return false;
  size_t end = section_end(*header);
  index_.reset();
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*header),
               lines_.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

IniDocument::Line IniDocument::make_line(std::string_view text) const {
  std::string raw = encode(text);
  // Decoding the encoded bytes again makes `text` what a fresh parse of the file would give, with
  // '?' for what the code page lacks.
  std::string decoded = decode(raw, encoding_);
  return {std::move(raw), encode("\r\n"), std::move(decoded)};
}

std::string IniDocument::encode(std::string_view text) const {
  if (encoding_ == IniEncoding::kUtf16Le)
    return text::utf16_to_le_bytes(text::utf8_to_utf16(text));
  return text::utf8_to_ansi(text).text;
}

void IniDocument::end_line(size_t index) {
  if (!lines_[index].end.empty())
    return;
  // A stray odd byte at the end of a UTF-16 file is no character: it goes, or every unit
  // after it would be read a byte off.
  if (encoding_ == IniEncoding::kUtf16Le && lines_[index].raw.size() % 2 != 0)
    lines_[index].raw.pop_back();
  lines_[index].end = encode("\r\n");
}

std::string IniDocument::as_stored(std::string_view name) const {
  return decode(encode(trim_blanks(name)), encoding_);
}

// The reference holds only until index_ is next dropped, so an edit must not use it after its
// change.
const IniDocument::Index& IniDocument::index() const {
  if (index_)
    return *index_;
  auto index = std::make_shared<Index>();
  for (size_t i = 0; i < lines_.size(); ++i)
    index->add(classify(lines_[i].text), i);
  index_ = std::move(index);
  return *index_;
}

void IniDocument::index_appended_line() {
  // Adding to a shared index would give the other document a line number that its own lines_ does
  // not have.
  if (index_ && index_.use_count() == 1)
    index_->add(classify(lines_.back().text), lines_.size() - 1);
  else
    index_.reset();
}

std::optional<size_t> IniDocument::find_section(std::string_view name) const {
  const Index& names = index();
  auto found = names.sections.find(as_stored(name));
  if (found == names.sections.end())
    return std::nullopt;
  return found->second;
}

size_t IniDocument::section_end(size_t header) const {
  // The last section runs to the end of the file, so adding key after key to it needs no scan for
  // a next header.
  if (index().last_header == header)
    return lines_.size();
  for (size_t i = header + 1; i < lines_.size(); ++i) {
    if (classify(lines_[i].text).kind == LineView::Kind::kSection)
      return i;
  }
  return lines_.size();
}

std::optional<size_t> IniDocument::find_key(size_t header, std::string_view key) const {
  const Index& names = index();
  auto section = names.keys.find(header);
  // A header gets its map with its first entry, so a section without entries has none.
  if (section == names.keys.end())
    return std::nullopt;
  auto found = section->second.find(as_stored(key));
  if (found == section->second.end())
    return std::nullopt;
  return found->second;
}

}  // namespace platform::profile::detail
