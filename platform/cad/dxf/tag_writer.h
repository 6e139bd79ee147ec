// Writes tags as ASCII DXF text: each group code right-aligned in three columns, then its
// value, texts in code page 936 with "\U+XXXX" for what it lacks. Values are written as they
// are held, so numbers read from a file come back with the same characters.
// Thread: any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/base/tag.h"

namespace platform::cad::dxf {

// The version and code page of every file this host writes.
inline constexpr std::string_view kWrittenVersion = "AC1018";
inline constexpr std::string_view kWrittenCodePage = "ANSI_936";

class TagWriter {
 public:
  explicit TagWriter(std::string line_ending = "\r\n") : line_ending_(std::move(line_ending)) {}

  void write(const Tag& tag);
  void write(int code, std::string_view value);
  void write_all(const std::vector<Tag>& tags) {
    for (const Tag& tag : tags)
      write(tag);
  }

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  std::string line_ending_;
  std::string out_;
};

// The tags of a whole file made ready to be written as AC1018 in code page 936: $ACADVER and
// $DWGCODEPAGE are set; everything else stays as it is.
void make_r2004_header(std::vector<Tag>& tags);

}  // namespace platform::cad::dxf
