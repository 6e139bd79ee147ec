// The object archive of the UI framework: the byte form in which serialisable records
// are stored in files. Integers are little-endian; texts use the framework's text
// form (a wide-text mark, a length of one, three or seven bytes, UTF-16LE characters);
// records of a class are introduced by a new-class tag with the class's name and
// schema the first time, and by a class reference afterwards.
//
// Inside text is UTF-8; the archive holds UTF-16. Thread: any; one archive per thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace platform::archive {

// The framework's archive exception causes, with their numbers.
enum ArchiveError : int {
  kArchiveGeneric = 1,
  kArchiveEndOfFile = 3,
  kArchiveBadIndex = 5,
  kArchiveBadClass = 6,
  kArchiveBadSchema = 7,
};
constexpr ErrorDomain error_domain_of(ArchiveError) {
  return ErrorDomain::kArchive;
}

inline constexpr uint16_t kNewClassTag = 0xFFFF;
inline constexpr uint16_t kClassTag = 0x8000;

class Writer {
 public:
  void WriteByte(uint8_t value);
  void WriteUInt16(uint16_t value);
  void WriteInt32(int32_t value);
  void WriteUInt32(uint32_t value);
  // A text in the wide form.
  void WriteString(std::string_view utf8);
  // Introduces a record of `class_name`: the new-class tag, schema and name the first
  // time the class appears in this archive, its class reference afterwards.
  void WriteClassTag(std::string_view class_name, uint16_t schema);

  const std::string& bytes() const { return bytes_; }
  // The bytes written, moved out: an archive of a long list is large. The writer is
  // done with then.
  std::string TakeBytes() && { return std::move(bytes_); }

 private:
  std::string bytes_;
  std::map<std::string, uint32_t, std::less<>> class_index_;
  // Classes and objects share one numbering that starts at 1, as the framework's map does.
  uint32_t next_index_ = 1;
};

class Reader {
 public:
  // `bytes` must outlive the reader.
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  Result<uint8_t> ReadByte();
  Result<uint16_t> ReadUInt16();
  Result<int32_t> ReadInt32();
  Result<uint32_t> ReadUInt32();
  // A text in the wide form, or in the 8-bit form (code page 936 bytes).
  Result<std::string> ReadString();
  // Reads the tag of a record and checks that it is of `class_name` with `schema`.
  Result<void> ReadClassTag(std::string_view class_name, uint16_t schema);

  bool at_end() const { return pos_ == bytes_.size(); }
  size_t position() const { return pos_; }

 private:
  Result<std::string_view> Take(size_t count);
  // Reads `count` (at most 4) bytes as a little-endian number; false, taking nothing, when
  // fewer are left. Here, to be inlined: a record's texts read many of them.
  bool TakeLittleEndian(size_t count, uint32_t& value) {
    if (bytes_.size() - pos_ < count)
      return false;
    value = 0;
    for (size_t i = 0; i < count; ++i)
      value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += count;
    return true;
  }
  Result<uint32_t> ReadStringLength(bool& wide);

  std::string_view bytes_;
  size_t pos_ = 0;
  std::vector<std::string> classes_ = {""};  // index 0 is unused
  uint32_t next_index_ = 1;
};

}  // namespace platform::archive
