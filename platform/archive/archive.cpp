#include "platform/archive/archive.h"

#include <algorithm>
#include <cstring>

#include "platform/text/encoding.h"

namespace platform::archive {
namespace {

Error EndOfFile() {
  return Error{kArchiveEndOfFile, "archive ends before the record does"};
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
  WriteUInt32(static_cast<uint32_t>(value));
}

void Writer::WriteString(std::string_view utf8) {
  // Plain ASCII, most of what records hold, widens byte by byte.
  const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::u16string wide;
  if (!ascii)
    wide = text::utf8_to_utf16(utf8);
  WriteByte(0xFF);
  WriteUInt16(0xFFFE);  // the wide-text mark
  const size_t length = ascii ? utf8.size() : wide.size();
  if (length < 0xFF) {
    WriteByte(static_cast<uint8_t>(length));
  } else if (length < 0xFFFE) {
    WriteByte(0xFF);
    WriteUInt16(static_cast<uint16_t>(length));
  } else {
    WriteByte(0xFF);
    WriteUInt16(0xFFFF);
    WriteUInt32(static_cast<uint32_t>(length));
  }
  const size_t at = bytes_.size();
  bytes_.resize(at + 2 * length);
  char* out = bytes_.data() + at;
  for (size_t i = 0; i < length; ++i) {
    const char16_t unit = ascii ? static_cast<char16_t>(utf8[i]) : wide[i];
    out[2 * i] = static_cast<char>(unit & 0xFF);
    out[2 * i + 1] = static_cast<char>(unit >> 8);
  }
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
    class_index_.emplace(std::string(class_name), next_index_++);
  }
  ++next_index_;  // the record itself takes the next number
}

Result<std::string_view> Reader::Take(size_t count) {
  if (bytes_.size() - pos_ < count)
    return EndOfFile();
  std::string_view part = bytes_.substr(pos_, count);
  pos_ += count;
  return part;
}

Result<uint8_t> Reader::ReadByte() {
  ATELION_ASSIGN_OR_RETURN(auto part, Take(1));
  return static_cast<uint8_t>(part[0]);
}

Result<uint16_t> Reader::ReadUInt16() {
  ATELION_ASSIGN_OR_RETURN(auto part, Take(2));
  const auto* p = reinterpret_cast<const unsigned char*>(part.data());
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

Result<uint32_t> Reader::ReadUInt32() {
  ATELION_ASSIGN_OR_RETURN(auto part, Take(4));
  const auto* p = reinterpret_cast<const unsigned char*>(part.data());
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

Result<int32_t> Reader::ReadInt32() {
  ATELION_ASSIGN_OR_RETURN(auto value, ReadUInt32());
  return static_cast<int32_t>(value);
}

Result<uint32_t> Reader::ReadStringLength(bool& wide) {
  ATELION_ASSIGN_OR_RETURN(auto b, ReadByte());
  if (b < 0xFF)
    return static_cast<uint32_t>(b);
  ATELION_ASSIGN_OR_RETURN(auto w, ReadUInt16());
  if (w == 0xFFFE) {
    if (wide)
      return Error{kArchiveGeneric, "text with two wide-text marks"};
    wide = true;
    return ReadStringLength(wide);
  }
  if (w < 0xFFFF)
    return static_cast<uint32_t>(w);
  ATELION_ASSIGN_OR_RETURN(auto d, ReadUInt32());
  if (d == 0xFFFFFFFF)
    return Error{kArchiveGeneric, "text with a 64-bit length"};
  return d;
}

Result<std::string> Reader::ReadString() {
  bool wide = false;
  auto length = ReadStringLength(wide);
  if (!length.ok())
    return length.error();
  // The length is checked against what is left before anything is taken.
  uint64_t size = static_cast<uint64_t>(length.value()) * (wide ? 2 : 1);
  if (size > bytes_.size() - pos_)
    return EndOfFile();
  ATELION_ASSIGN_OR_RETURN(auto part, Take(static_cast<size_t>(size)));
  if (wide) {
    // Plain ASCII, most of what records hold, narrows byte by byte.
    bool ascii = true;
    for (size_t i = 0; ascii && i < part.size(); i += 2)
      ascii = static_cast<unsigned char>(part[i]) < 0x80 && part[i + 1] == 0;
    if (!ascii)
      return text::utf16_to_utf8(text::utf16_from_le_bytes(part));
    std::string narrow(part.size() / 2, '\0');
    for (size_t i = 0; i < narrow.size(); ++i)
      narrow[i] = part[2 * i];
    return narrow;
  }
  return text::ansi_to_utf8(part).text;
}

Result<void> Reader::ReadClassTag(std::string_view class_name, uint16_t schema) {
  ATELION_ASSIGN_OR_RETURN(auto tag, ReadUInt16());
  std::string name;
  if (tag == kNewClassTag) {
    ATELION_ASSIGN_OR_RETURN(auto read_schema, ReadUInt16());
    ATELION_ASSIGN_OR_RETURN(auto length, ReadUInt16());
    ATELION_ASSIGN_OR_RETURN(auto read_name, Take(length));
    name = std::string(read_name);
    if (name != class_name)
      return Error{kArchiveBadClass, "record of class \"" + name + "\""};
    if (read_schema != schema) {
      return Error{kArchiveBadSchema, "record of schema " + std::to_string(read_schema)};
    }
    classes_.resize(next_index_ + 1);
    classes_[next_index_++] = name;
  } else if (tag & kClassTag) {
    uint32_t index = tag & ~kClassTag;
    if (index == 0 || index >= classes_.size() || classes_[index].empty()) {
      return Error{kArchiveBadIndex, "class reference " + std::to_string(index) + " to no class"};
    }
    if (classes_[index] != class_name)
      return Error{kArchiveBadClass, "record of class \"" + classes_[index] + "\""};
  } else {
    return Error{kArchiveBadIndex, "object reference where a record was expected"};
  }
  ++next_index_;  // the record's own number
  return Success{};
}

}  // namespace platform::archive
