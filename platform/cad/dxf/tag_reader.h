// Splits the text of an ASCII DXF file into tags and decodes its texts to UTF-8.
//
// Every value is checked against the type of its group code as it is read, so a garbled
// number is reported with its line rather than surfacing later. A binary DWG, a binary DXF
// and drawings of versions this host does not read are refused with their status.
// Thread: any.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/base/tag.h"
#include "platform/result.h"

namespace platform::cad::dxf {

class TextDecoder;

// Where a cursor reads on from when its content runs out (a file read piece by piece).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `room` bytes into `into`; 0 at the end; an error (kStatusCannotReadFile) when the
  // read fails.
  virtual Result<size_t> read(char* into, size_t room) = 0;
};

// The versions this host reads: AutoCAD 2000 (AC1015) to 2013 (AC1027).
inline constexpr std::string_view kOldestReadVersion = "AC1015";
inline constexpr std::string_view kNewestReadVersion = "AC1027";
// From this version on, DXF texts are UTF-8 whatever $DWGCODEPAGE says.
inline constexpr std::string_view kFirstUtf8Version = "AC1021";

struct TagFile {
  std::vector<Tag> tags;             // every tag, in file order, texts in UTF-8
  std::vector<std::uint32_t> lines;  // the line of each tag's group code, 1-based
  std::string line_ending = "\r\n";  // as the file's first line ends
  std::string version;               // $ACADVER
  std::string code_page_name;        // $DWGCODEPAGE as read
};

// Reads the tags of DXF text one at a time, checking each value against its group code.
// Texts are decoded once a decoder is given (the code page is known only after the header).
// `content` must outlive the cursor and have passed check_text_content.
class TagCursor {
 public:
  explicit TagCursor(std::string_view content);
  // Reads `first` (the start of a file, past check_text_content; `skip` bytes of it, a byte
  // order mark, dropped) and then what `more` gives, piece by piece: a file is never held
  // whole. A NUL byte further in is an error with its line, as check_text_content gives.
  TagCursor(std::string first, size_t skip, ByteSource& more);
  // The next tag; false at the end of the text (after an EOF record nothing is read) or on
  // an error, which error() then holds.
  bool next(Tag& tag);
  // The same without a copy: `value` is a view into the content or into the cursor, valid
  // until the next call.
  bool next_view(int& code, std::string_view& value);
  // The line of the last tag's group code, 1-based.
  std::uint32_t line() const { return code_line_; }
  const std::optional<Error>& error() const { return error_; }
  // Decodes the texts of the tags read from now on.
  void set_decoder(TextDecoder* decoder) { decoder_ = decoder; }
  std::string line_ending() const { return line_ending_; }

 private:
  bool next_line(std::string_view& out);
  // Moves what is left of the piece read to the front and reads more after it; false at the
  // end of the source or on an error.
  bool refill();
  // True when nothing is left to read.
  bool at_content_end();

  std::string_view content_;
  size_t pos_ = 0;
  std::uint32_t lines_read_ = 0;
  std::uint32_t code_line_ = 0;
  bool ended_ = false;
  std::optional<Error> error_;
  TextDecoder* decoder_ = nullptr;
  std::string line_ending_ = "\r\n";
  std::string decoded_;  // the last text that decoding changed
  ByteSource* more_ = nullptr;
  std::string buffer_;  // the piece read, when reading from a source
};

// Refuses what is not DXF text (a binary DWG or DXF, NUL bytes) and drops a UTF-8 byte
// order mark. Statuses: kStatusBinaryDwg, kStatusMalformedDxf.
Result<std::string_view> check_text_content(std::string_view content);

// The code page of a drawing's texts from $ACADVER and $DWGCODEPAGE, or the status of a
// version this host does not read (kStatusNewerDrawingFormat, kStatusOlderDrawingFormat).
Result<unsigned> text_code_page(const std::string& version, std::string_view code_page_name);

// Reads and splits a file. Statuses: kStatusFileNotFound, kStatusCannotReadFile and those
// of parse_tags.
Result<TagFile> read_tag_file(const std::filesystem::path& path);

// Splits DXF text. Statuses: kStatusBinaryDwg, kStatusMalformedDxf (the message names the
// line), kStatusNewerDrawingFormat, kStatusOlderDrawingFormat.
Result<TagFile> parse_tags(std::string_view content);

// The value of a header variable's first tag ("$ACADVER" -> "AC1018"), empty when absent.
// The header is the file's first section when that is named HEADER.
std::string header_value(const std::vector<Tag>& tags, std::string_view name);

}  // namespace platform::cad::dxf
