#include "platform/archive/archive.h"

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
  WriteByte(static_cast<uint8_t>(value));
  WriteByte(static_cast<uint8_t>(value >> 8));
}

void Writer::WriteUInt32(uint32_t value) {
  WriteUInt16(static_cast<uint16_t>(value));
  WriteUInt16(static_cast<uint16_t>(value >> 16));
}

void Writer::WriteInt32(int32_t value) {
  WriteUInt32(static_cast<uint32_t>(value));
}

void Writer::WriteString(std::string_view utf8) {
  std::u16string wide = text::utf8_to_utf16(utf8);
  WriteByte(0xFF);
  WriteUInt16(0xFFFE);  // the wide-text mark
  size_t length = wide.size();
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
  bytes_ += text::utf16_to_le_bytes(wide);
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
  auto part = Take(1);
  if (!part.ok())
    return part.error();
  return static_cast<uint8_t>(part.value()[0]);
}

Result<uint16_t> Reader::ReadUInt16() {
  auto part = Take(2);
  if (!part.ok())
    return part.error();
  const auto* p = reinterpret_cast<const unsigned char*>(part.value().data());
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

Result<uint32_t> Reader::ReadUInt32() {
  auto part = Take(4);
  if (!part.ok())
    return part.error();
  const auto* p = reinterpret_cast<const unsigned char*>(part.value().data());
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

Result<int32_t> Reader::ReadInt32() {
  auto value = ReadUInt32();
  if (!value.ok())
    return value.error();
  return static_cast<int32_t>(value.value());
}

Result<uint32_t> Reader::ReadStringLength(bool& wide) {
  auto b = ReadByte();
  if (!b.ok())
    return b.error();
  if (b.value() < 0xFF)
    return static_cast<uint32_t>(b.value());
  auto w = ReadUInt16();
  if (!w.ok())
    return w.error();
  if (w.value() == 0xFFFE) {
    if (wide)
      return Error{kArchiveGeneric, "text with two wide-text marks"};
    wide = true;
    return ReadStringLength(wide);
  }
  if (w.value() < 0xFFFF)
    return static_cast<uint32_t>(w.value());
  auto d = ReadUInt32();
  if (!d.ok())
    return d.error();
  if (d.value() == 0xFFFFFFFF)
    return Error{kArchiveGeneric, "text with a 64-bit length"};
  return d.value();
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
  auto part = Take(static_cast<size_t>(size));
  if (!part.ok())
    return part.error();
  if (wide)
    return text::utf16_to_utf8(text::utf16_from_le_bytes(part.value()));
  return text::ansi_to_utf8(part.value()).text;
}

Result<void> Reader::ReadClassTag(std::string_view class_name, uint16_t schema) {
  auto tag = ReadUInt16();
  if (!tag.ok())
    return tag.error();
  std::string name;
  if (tag.value() == kNewClassTag) {
    auto read_schema = ReadUInt16();
    if (!read_schema.ok())
      return read_schema.error();
    auto length = ReadUInt16();
    if (!length.ok())
      return length.error();
    auto read_name = Take(length.value());
    if (!read_name.ok())
      return read_name.error();
    name = std::string(read_name.value());
    if (name != class_name)
      return Error{kArchiveBadClass, "record of class \"" + name + "\""};
    if (read_schema.value() != schema) {
      return Error{kArchiveBadSchema, "record of schema " + std::to_string(read_schema.value())};
    }
    classes_.resize(next_index_ + 1);
    classes_[next_index_++] = name;
  } else if (tag.value() & kClassTag) {
    uint32_t index = tag.value() & ~kClassTag;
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
