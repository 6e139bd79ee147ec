/*
 * Turns DXF text into tags, pairs of a group code line and a value line, and refuses binary,
 * damaged or unsupported content with a status and a line number. A cursor walks the lines, either
 * over text already in memory or over a buffer it refills from a source, and checks that each
 * value fits the type of its code. Values keep their spelling; checking never rewrites them.
 * Parsing a whole file takes two passes, because the code page that text values need is itself
 * stored in header tags. The cursor's first error ends the reading, and callers must ask for it,
 * since the end of the input looks the same.
 */
#include "platform/cad/dxf/tag_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/cad/base/file_io.h"
#include "platform/cad/base/status.h"
#include "platform/cad/dxf/text_codec.h"
#include "platform/text/trim.h"

namespace platform::cad::dxf {

namespace {

// How much of a bad value an error message quotes.
constexpr size_t kQuotedValueMaxChars = 40;
// How far into the file a NUL byte marks it as binary.
constexpr size_t kBinaryProbeBytes = 512;

constexpr std::string_view kBinaryDxfSentinel = "AutoCAD Binary DXF";

// Control bytes are shown as \xNN so that a damaged value cannot break the message's line. The
// cast matters: where char is signed, a byte such as 0xD6 would be negative and pass for a control
// byte.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text.substr(0, kQuotedValueMaxChars)) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  if (text.size() > kQuotedValueMaxChars)
    out += "...";
  return out + "\"";
}

// Lines count from 1, as editors show them.
Error malformed(std::uint32_t line, const std::string& what) {
  return Error{kStatusMalformedDxf, "malformed DXF, line " + std::to_string(line) + ": " + what};
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A binary DWG starts with its version mark, "AC" and four digits.
bool looks_like_dwg(std::string_view content) {
  return content.size() >= 6 && content.substr(0, 2) == "AC" && is_digit(content[2]) &&
         is_digit(content[3]) && is_digit(content[4]) && is_digit(content[5]);
}

// A group code line: blanks around it, and the CR of a CR LF line end after it.
std::string_view trim_code_line(std::string_view text) {
  return text::trim_start(text::trim_end(text, " \t\r"));
}

const char* type_words(ValueType type) {
  switch (type) {
    case ValueType::kReal:
      return "a real number";
    case ValueType::kInteger:
      return "an integer";
    case ValueType::kBool:
      return "0 or 1";
    case ValueType::kHandle:
      return "a hexadecimal handle";
    case ValueType::kBinary:
      return "hexadecimal bytes";
    case ValueType::kText:
      break;
  }
  return "a text";
}

// Only tests whether the value can be parsed and drops the result, so a number keeps its digits
// and blanks in the tag.
bool value_fits(ValueType type, std::string_view value) {
  switch (type) {
    case ValueType::kText:
      return true;
    case ValueType::kReal:
      return parse_real(value).has_value();
    case ValueType::kInteger:
      return parse_integer(value).has_value();
    case ValueType::kBool: {
      auto v = parse_integer(value);
      return v.has_value();
    }
    case ValueType::kHandle:
      // Some writers leave a pointer empty; it reads as "no object".
      return text::trim(value).empty() || parse_handle(value).has_value();
    case ValueType::kBinary:
      for (char c : text::trim(value)) {
        if (!is_digit(c) && !((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
          return false;
      }
      return true;
  }
  return false;
}

}  // namespace

// Returns the first value after the variable's name, or an empty string when the header or the
// variable is absent. Comments (code 999) may stand before the first section.
std::string header_value(const std::vector<Tag>& tags, std::string_view name) {
  // The header is the first section, and only when it is named HEADER.
  size_t i = 0;
  while (i < tags.size() && tags[i].code == 999)
    ++i;
  if (i + 1 >= tags.size() || tags[i] != Tag{0, "SECTION"} || tags[i + 1] != Tag{2, "HEADER"}) {
    return {};
  }
  // Code 0 ends the section, so a like name further on is not found. The bound on i + 1 keeps the
  // value's index inside the vector.
  for (i += 2; i + 1 < tags.size() && tags[i].code != 0; ++i) {
    if (tags[i].code == 9 && tags[i].value == name)
      return tags[i + 1].value;
  }
  return {};
}

// The byte buffer may go when this returns, because the tags own their strings. The path is put
// before the message and the status is kept.
Result<TagFile> read_tag_file(const std::filesystem::path& path) {
  Result<FileBytes> bytes = read_file_bytes(path);
  if (!bytes.ok())
    return bytes.error();
  Result<TagFile> file = parse_tags(bytes.value().view());
  if (!file.ok())
    return Error{file.error(), path.string() + ": " + file.error().message};
  return file;
}

// Returns a view into the caller's bytes, past a UTF-8 byte order mark if there is one. The known
// marks are tested before the NUL probe, so that the message can name the format.
Result<std::string_view> check_text_content(std::string_view content) {
  if (looks_like_dwg(content)) {
    return Error{kStatusBinaryDwg, "a binary DWG drawing (" + std::string(content.substr(0, 6)) +
                                       "); this host reads drawings stored as DXF text only"};
  }
  if (content.substr(0, kBinaryDxfSentinel.size()) == kBinaryDxfSentinel) {
    return Error{kStatusBinaryDwg, "a binary DXF file; this host reads DXF text only"};
  }
  if (std::memchr(content.data(), '\0', std::min(content.size(), kBinaryProbeBytes)) != nullptr) {
    return Error{kStatusBinaryDwg, "binary content; this host reads drawings stored as DXF text"};
  }
  if (const void* nul = std::memchr(content.data(), '\0', content.size())) {
    // DXF text never holds a NUL byte; further in it is damage rather than a binary format.
    auto offset = static_cast<size_t>(static_cast<const char*>(nul) - content.data());
    auto line = static_cast<std::uint32_t>(
        1 +
        std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
    return malformed(line, "a NUL byte in DXF text");
  }
  if (content.substr(0, 3) == "\xEF\xBB\xBF")
    content.remove_prefix(3);
  return content;
}

// Versions are "AC" and four digits, so comparing them as strings orders them as numbers: "AC1009"
// < "AC1018" < "AC1032". From the first UTF-8 version on, the code page name is ignored.
Result<unsigned> text_code_page(const std::string& version, std::string_view code_page_name) {
  if (version.empty()) {
    return Error{kStatusOlderDrawingFormat,
                 "the drawing has no $ACADVER (AutoCAD R12 or older); this host reads " +
                     std::string(kOldestReadVersion) + " to " + std::string(kNewestReadVersion)};
  }
  if (version > kNewestReadVersion) {
    return Error{kStatusNewerDrawingFormat, "the drawing's format " + version +
                                                " is newer than this host reads (up to " +
                                                std::string(kNewestReadVersion) + ")"};
  }
  if (version < kOldestReadVersion) {
    return Error{kStatusOlderDrawingFormat, "the drawing's format " + version +
                                                " is older than this host reads (from " +
                                                std::string(kOldestReadVersion) + ")"};
  }
  return version >= kFirstUtf8Version ? kUtf8CodePage : code_page_from_name(code_page_name);
}

namespace {

// How much a cursor reads from its source at a time.
constexpr size_t kPieceBytes = size_t{1} << 20;

// The first line decides for the whole file; text without any line break gets "\n".
std::string line_ending_of(std::string_view content) {
  size_t first_end = content.find('\n');
  return (first_end != std::string_view::npos && first_end > 0 && content[first_end - 1] == '\r')
             ? "\r\n"
             : "\n";
}

}  // namespace

// Reads the caller's bytes in place, so they must outlive the cursor.
TagCursor::TagCursor(std::string_view content)
    : content_(content), line_ending_(line_ending_of(content)) {}

// Takes over a first piece already read, of which `skip` bytes are passed over, and gets the rest
// from `more`, which must outlive the cursor. The view is set in the body, once buffer_ holds its
// bytes.
TagCursor::TagCursor(std::string first, size_t skip, ByteSource& more)
    : more_(&more), buffer_(std::move(first)) {
  content_ = buffer_;
  pos_ = skip;
  line_ending_ = line_ending_of(content_.substr(skip));
}

// Moves the unread rest to the front of the buffer and reads more behind it, so views handed out
// earlier no longer hold. False means no new bytes to use: the end, or an error in error_.
bool TagCursor::refill() {
  if (more_ == nullptr || error_)
    return false;
  size_t kept = content_.size() - pos_;
  size_t kept_at = static_cast<size_t>(content_.data() - buffer_.data()) + pos_;
  // A line longer than the piece makes the piece larger.
  size_t room = std::max({buffer_.size(), kPieceBytes, kept * 2});
  // The offset kept_at was taken before this, because resizing may move the buffer and leave
  // content_ pointing at the old one. A line filling a 1 MiB buffer makes it 2 MiB, so there is
  // room to read into; a read of no bytes would look like the end.
  if (buffer_.size() < room)
    buffer_.resize(room);
  std::memmove(buffer_.data(), buffer_.data() + kept_at, kept);
  Result<size_t> got = more_->read(buffer_.data() + kept, buffer_.size() - kept);
  if (!got.ok()) {
    error_ = got.error();
    return false;
  }
  content_ = std::string_view(buffer_.data(), kept + got.value());
  pos_ = 0;
  if (got.value() == 0) {
    more_ = nullptr;  // the end: what is kept is the last line
    return false;
  }
  // Only the new bytes are searched. The content now starts at the next unread line, so
  // lines_read_ + 1 plus the breaks before the NUL gives its line.
  std::string_view added = content_.substr(kept);
  if (const void* nul = std::memchr(added.data(), '\0', added.size())) {
    auto at = static_cast<size_t>(static_cast<const char*>(nul) - content_.data());
    auto line = static_cast<std::uint32_t>(
        lines_read_ + 1 +
        std::count(content_.begin(), content_.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    error_ = malformed(line, "a NUL byte in DXF text");
    return false;
  }
  return true;
}

// Also true after a failed read, so a caller that must tell the two apart looks at error_.
bool TagCursor::at_content_end() {
  while (pos_ >= content_.size()) {
    if (!refill())
      return pos_ >= content_.size();
  }
  return false;
}

// Gives the next line without its LF or CR LF. The view holds until the buffer is refilled.
bool TagCursor::next_line(std::string_view& out) {
  if (at_content_end())
    return false;
  size_t searched = pos_;
  const void* found = nullptr;
  for (;;) {
    found = std::memchr(content_.data() + searched, '\n', content_.size() - searched);
    if (found != nullptr)
      break;
    // These bytes hold no line break. After the refill the line starts at 0, so the search resumes
    // behind them instead of scanning a long line again.
    size_t scanned = content_.size() - pos_;
    if (!refill()) {
      if (error_)
        return false;
      break;  // the last line, without a line break
    }
    searched = scanned;
  }
  size_t end = found ? static_cast<size_t>(static_cast<const char*>(found) - content_.data())
                     : content_.size();
  out = content_.substr(pos_, end - pos_);
  if (!out.empty() && out.back() == '\r')
    out.remove_suffix(1);
  // After a last line without a break this is one past the end, which is why the end test uses >=.
  pos_ = end + 1;
  ++lines_read_;
  return true;
}

bool TagCursor::next(Tag& tag) {
  int code = 0;
  std::string_view value;
  if (!next_view(code, value))
    return false;
  tag.code = code;
  tag.value.assign(value.data(), value.size());
  return true;
}

// The value is a view into the buffer or into decoded_, valid until the next call; next() copies
// it for callers that keep it.
bool TagCursor::next_view(int& code_out, std::string_view& value_out) {
  if (ended_ || error_)
    return false;
  std::string_view code_text;
  std::string_view value;
  if (!next_line(code_text)) {
    ended_ = true;
    return false;
  }
  code_line_ = lines_read_;
  std::string_view code_digits = trim_code_line(code_text);
  // A blank line is accepted only as the last one; elsewhere it fails as a missing group code.
  if (code_digits.empty() && at_content_end()) {
    ended_ = !error_;  // a blank last line
    return false;
  }
  // The code becomes a number before the value line is read, since that read may refill the buffer
  // under code_text.
  std::optional<std::int64_t> code = parse_integer(code_digits);
  if (!code || *code < 0 || *code > 1071) {
    error_ = malformed(code_line_, "group code expected, found " + quoted(code_text));
    return false;
  }
  if (!next_line(value)) {
    if (!error_) {
      error_ = malformed(code_line_, "the file ends after group code " + std::to_string(*code) +
                                         " without its value; it may be truncated");
    }
    return false;
  }
  int c = static_cast<int>(*code);
  ValueType type = value_type(c);
  if (!value_fits(type, value)) {
    error_ = malformed(lines_read_, "group code " + std::to_string(c) + " needs " +
                                        type_words(type) + ", found " + quoted(value));
    return false;
  }
  code_out = c;
  // The end mark is itself returned as a tag; the next call stops, and anything after it is
  // ignored.
  if (c == 0 && value == "EOF")
    ended_ = true;
  if (decoder_ != nullptr && type == ValueType::kText && TextDecoder::needs_decoding(value)) {
    decoded_ = decoder_->decode(value);
    value_out = decoded_;
  } else {
    value_out = value;
  }
  return true;
}

// The cursor gets no decoder here, so the first pass leaves text values as raw bytes.
Result<TagFile> parse_tags(std::string_view content) {
  Result<std::string_view> text = check_text_content(content);
  if (!text.ok())
    return text.error();
  content = text.value();
  TagFile file;
  TagCursor cursor(content);
  file.line_ending = cursor.line_ending();
  // Two lines a tag: counting the lines first saves the vectors' regrowth.
  size_t line_count = static_cast<size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
  file.tags.reserve(line_count / 2 + 1);
  file.lines.reserve(line_count / 2 + 1);
  Tag tag;
  while (cursor.next(tag)) {
    file.tags.push_back(std::move(tag));
    // lines runs parallel to tags: the entry at an index belongs to the tag at that index.
    file.lines.push_back(cursor.line());
  }
  if (cursor.error())
    return *cursor.error();
  if (file.tags.empty())
    return malformed(1, "the file holds no DXF tags");

  file.version = header_value(file.tags, "$ACADVER");
  file.code_page_name = header_value(file.tags, "$DWGCODEPAGE");
  Result<unsigned> code_page = text_code_page(file.version, file.code_page_name);
  if (!code_page.ok())
    return code_page.error();
  TextDecoder decoder(code_page.value());
  // Now that the header has given the code page, the text values are decoded in place; numbers,
  // handles and binary data are left as read.
  for (Tag& t : file.tags) {
    if (value_type(t.code) == ValueType::kText && TextDecoder::needs_decoding(t.value)) {
      t.value = decoder.decode(t.value);
    }
  }
  return file;
}

}  // namespace platform::cad::dxf
