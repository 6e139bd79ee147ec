/*
 * Turns integers, texts and class tags into archive bytes in Writer, and back into values or
 * errors in Reader. Writer only appends; Reader moves a position through the caller's bytes and
 * checks what is left before each step. Reads must follow the order of the writes, since plain
 * values carry no type mark. Both sides also count classes and records in step, because a later
 * class tag is only a number from that count.
 */
#include "platform/archive/archive.h"

#include <algorithm>
#include <cstring>

#include "platform/text/encoding.h"
#include "platform/text/utf8.h"

namespace platform::archive {
namespace {

Error EndOfFile() {
  return Error{kArchiveEndOfFile, "存档文件在记录结束之前就结束了。"};
}

// True for an empty text too, so WriteString gives that a header and no characters.
bool IsAscii(std::string_view utf8) {
  return std::all_of(utf8.begin(), utf8.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The UTF-16 units of `utf8` as text::utf8_to_utf16 gives them (U+FFFD for what does not
// decode), written straight into the archive: no text of its own for each string.
size_t Utf16Length(std::string_view utf8) {
  // WriteString sizes its buffer from this count and PutUtf16LeOf then fills it unchecked, so both
  // must split the text alike: one unit below 0x10000, two from there on.
  size_t units = 0;
  for (size_t pos = 0; pos < utf8.size();)
    units += text::decode_utf8(utf8, pos, nullptr) < 0x10000 ? 1 : 2;
  return units;
}

char* PutUtf16Le(char* out, char16_t unit) {
  out[0] = static_cast<char>(unit & 0xFF);
  out[1] = static_cast<char>(unit >> 8);
  return out + 2;
}

void PutUtf16LeOf(std::string_view utf8, char* out) {
  for (size_t pos = 0; pos < utf8.size();) {
    char32_t cp = text::decode_utf8(utf8, pos, nullptr);
    if (cp < 0x10000) {
      out = PutUtf16Le(out, static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
      // 0x200, give 0xDE00.
      cp -= 0x10000;
      out = PutUtf16Le(out, static_cast<char16_t>(0xD800 + (cp >> 10)));
      out = PutUtf16Le(out, static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
}

// The UTF-8 form of UTF-16LE bytes, as text::utf16_to_utf8 gives it (append_utf8 gives
// U+FFFD for a lone surrogate), without a UTF-16 text of its own.
std::string Utf8OfUtf16Le(std::string_view bytes) {
  const auto unit_at = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  const size_t units = bytes.size() / 2;
  std::string utf8;
  utf8.reserve(3 * units);  // a unit gives at most three bytes, a pair of them four
  for (size_t i = 0; i < units; ++i) {
    char32_t cp = unit_at(i);
    // The bound on i + 1 is tested before the next unit is read. A high surrogate at the end, or
    // one with no low surrogate after it, goes on alone to append_utf8.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && unit_at(i + 1) >= 0xDC00 &&
        unit_at(i + 1) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit_at(i + 1) - 0xDC00);
      ++i;
    }
    text::append_utf8(utf8, cp);
  }
  return utf8;
}

}  // namespace

void Writer::WriteByte(uint8_t value) {
  bytes_ += static_cast<char>(value);
}

void Writer::WriteUInt16(uint16_t value) {
  const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  bytes_.append(bytes, sizeof bytes);
}

void Writer::WriteUInt32(uint32_t value) {
  const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                         static_cast<char>((value >> 16) & 0xFF), static_cast<char>(value >> 24)};
  bytes_.append(bytes, sizeof bytes);
}

void Writer::WriteInt32(int32_t value) {
  // The cast keeps the bit pattern, so -2 is stored as FE FF FF FF and ReadInt32 casts it back.
  WriteUInt32(static_cast<uint32_t>(value));
}

void Writer::WriteString(std::string_view utf8) {
  // Plain ASCII, most of what records hold, widens byte by byte.
  const bool ascii = IsAscii(utf8);
  const size_t length = ascii ? utf8.size() : Utf16Length(utf8);
  // The wide-text mark, then the shortest length form that holds `length`.
  char header[10] = {'\xFF', '\xFE', '\xFF'};
  size_t header_bytes = 3;
  const auto put = [&](uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i)
      header[header_bytes++] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  // 0xFF in the one-byte form announces the two-byte form, so 254 is the longest text with a
  // single length byte. In the two-byte form 0xFFFE belongs to the wide-text mark and 0xFFFF
  // announces four bytes, so that form ends at 0xFFFD.
  if (length < 0xFF) {
    put(static_cast<uint32_t>(length), 1);
  } else if (length < 0xFFFE) {
    put(0xFF, 1);
    put(static_cast<uint32_t>(length), 2);
  } else {
    put(0xFF, 1);
    put(0xFFFF, 2);
    put(static_cast<uint32_t>(length), 4);
  }
  bytes_.append(header, header_bytes);
  const size_t at = bytes_.size();
  bytes_.resize(at + 2 * length);
  // Taken after the resize, which may move the buffer.
  char* out = bytes_.data() + at;
  if (!ascii) {
    PutUtf16LeOf(utf8, out);
    return;
  }
  for (char c : utf8)
    out = PutUtf16Le(out, static_cast<char16_t>(c));
}

void Writer::WriteClassTag(std::string_view class_name, uint16_t schema) {
  auto found = class_index_.find(class_name);
  if (found != class_index_.end()) {
    WriteUInt16(static_cast<uint16_t>(kClassTag | found->second));
  } else {
    WriteUInt16(kNewClassTag);
    WriteUInt16(schema);
    WriteUInt16(static_cast<uint16_t>(class_name.size()));
    bytes_ += class_name;
    // The class takes a number and its record the next one. The first class is 1 and its record 2;
    // a second record of it is written as 0x8001 and takes 3, so the next new class becomes 4.
    class_index_.emplace(std::string(class_name), next_index_++);
  }
  ++next_index_;  // the record itself takes the next number
}

// The position never passes the end, so the subtraction cannot wrap. The view returned points into
// the caller's bytes and copies nothing.
Result<std::string_view> Reader::Take(size_t count) {
  if (bytes_.size() - pos_ < count)
    return EndOfFile();
  std::string_view part = bytes_.substr(pos_, count);
  pos_ += count;
  return part;
}

Result<uint8_t> Reader::ReadByte() {
  uint32_t value = 0;
  if (!TakeLittleEndian(1, value))
    return EndOfFile();
  return static_cast<uint8_t>(value);
}

Result<uint16_t> Reader::ReadUInt16() {
  uint32_t value = 0;
  if (!TakeLittleEndian(2, value))
    return EndOfFile();
  return static_cast<uint16_t>(value);
}

Result<uint32_t> Reader::ReadUInt32() {
  uint32_t value = 0;
  if (!TakeLittleEndian(4, value))
    return EndOfFile();
  return value;
}

Result<int32_t> Reader::ReadInt32() {
  uint32_t value = 0;
  if (!TakeLittleEndian(4, value))
    return EndOfFile();
  return static_cast<int32_t>(value);
}

// Reads the length in steps of one, two and four bytes, going on while a step holds its escape
// value. The wide-text mark is itself such a sequence: FF, then FE FF read as 0xFFFE. It sets
// `wide` and starts the loop again for the real length; a second mark is an error.
Result<uint32_t> Reader::ReadStringLength(bool& wide) {
  for (;;) {
    uint32_t length = 0;
    if (!TakeLittleEndian(1, length))
      return EndOfFile();
    if (length < 0xFF)
      return length;
    if (!TakeLittleEndian(2, length))
      return EndOfFile();
    if (length != 0xFFFE) {
      if (length < 0xFFFF)
        return length;
      if (!TakeLittleEndian(4, length))
        return EndOfFile();
      if (length == 0xFFFFFFFF)
        return Error{kArchiveGeneric, "存档中的文本长度超出范围。"};
      return length;
    }
    // The wide-text mark; the length follows it.
    if (wide)
      return Error{kArchiveGeneric, "存档中的文本格式错误。"};
    wide = true;
  }
}

Result<std::string> Reader::ReadString() {
  bool wide = false;
  auto length = ReadStringLength(wide);
  if (!length.ok())
    return length.error();
  // The length is checked against what is left before anything is taken.
  uint64_t size = static_cast<uint64_t>(length.value()) * (wide ? 2 : 1);
  // The size is held in 64 bits, so doubling the largest length cannot overflow, and once it
  // passes here it also fits size_t.
  if (size > bytes_.size() - pos_)
    return EndOfFile();
  ATELION_ASSIGN_OR_RETURN(auto part, Take(static_cast<size_t>(size)));
  if (!wide)
    return text::ansi_to_utf8(part).text;
  // Plain ASCII, most of what records hold, narrows byte by byte.
  std::string narrow(part.size() / 2, '\0');
  unsigned beyond_ascii = 0;
  // Narrows and checks in one pass: a low byte of 0x80 or more, or a high byte other than zero,
  // leaves a bit in beyond_ascii, and the narrowed copy is then dropped for a full conversion.
  for (size_t i = 0; i < narrow.size(); ++i) {
    const auto low = static_cast<unsigned char>(part[2 * i]);
    const auto high = static_cast<unsigned char>(part[2 * i + 1]);
    narrow[i] = static_cast<char>(low);
    beyond_ascii |= (low & 0x80u) | high;
  }
  if (beyond_ascii != 0)
    return Utf8OfUtf16Le(part);
  return narrow;
}

Result<void> Reader::ReadClassTag(std::string_view class_name, uint16_t schema) {
  ATELION_ASSIGN_OR_RETURN(auto tag, ReadUInt16());
  std::string name;
  // Tested before the class bit, which 0xFFFF has set as well.
  if (tag == kNewClassTag) {
    ATELION_ASSIGN_OR_RETURN(auto read_schema, ReadUInt16());
    ATELION_ASSIGN_OR_RETURN(auto length, ReadUInt16());
    ATELION_ASSIGN_OR_RETURN(auto read_name, Take(length));
    name = std::string(read_name);
    if (name != class_name)
      return Error{kArchiveBadClass, "存档中的记录类型[" + name + "]不是预期的类型。"};
    if (read_schema != schema) {
      return Error{kArchiveBadSchema, "存档中的记录格式版本[" + std::to_string(read_schema) +
                                          "]不是本程序能读取的版本。"};
    }
    // Numbers taken by records stay as empty names in the table. With class 1 and its record 2
    // read, a second class lands at 3 and entry 2 stays empty, which the check on references below
    // refuses.
    classes_.resize(next_index_ + 1);
    classes_[next_index_++] = name;
  } else if (tag & kClassTag) {
    uint32_t index = tag & ~kClassTag;
    if (index == 0 || index >= classes_.size() || classes_[index].empty()) {
      return Error{kArchiveBadIndex,
                   "存档中的类型引用[" + std::to_string(index) + "]没有对应的类型。"};
    }
    if (classes_[index] != class_name)
      return Error{kArchiveBadClass, "存档中的记录类型[" + classes_[index] + "]不是预期的类型。"};
  } else {
    return Error{kArchiveBadIndex, "存档中应为记录的位置是一个对象引用。"};
  }
  // Has to advance just as WriteClassTag does, or later references would name the wrong class.
  ++next_index_;  // the record's own number
  return Success{};
}

}  // namespace platform::archive
