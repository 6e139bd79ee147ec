#include "cadplugin/tools/dwg_dir/dwg_dir_csv.h"

#include <optional>

#include "cadplugin/core/base/text_helpers.h"
#include "platform/text/encoding.h"

namespace {

bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// The fields as a line of the text, before text mode turns its LFs into CR LF.
std::string CsvText(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0)
      line += ',';
    const std::string& field = fields[i];
    if (!NeedsQuotes(field)) {
      line += field;
      continue;
    }
    line += '"';
    for (char c : field) {
      if (c == '"')
        line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

// Text mode's writing: every LF goes out as CR LF.
std::string ToFileLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

// Text mode's reading: CR LF comes in as LF; a lone CR stays.
std::string FromFileLineEnds(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
      continue;
    out += bytes[i];
  }
  return out;
}

std::size_t LineEnd(std::string_view text, std::size_t start) {
  std::size_t end = text.find('\n', start);
  return end == std::string_view::npos ? text.size() : end;
}

bool IsDirectoryRowWidth(std::size_t fields) {
  return fields == kCsvFieldsWithoutRemark || fields == kCsvFieldsWithRemark;
}

// How many directory rows the old reading makes of the lines of text[start, end): each line
// split at every comma, an empty line giving none.
std::size_t OldRowsIn(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t rows = 0;
  while (start <= end) {
    std::size_t line_end = std::min(LineEnd(text, start), end);
    if (IsDirectoryRowWidth(SplitString(text.substr(start, line_end - start), ",").size()))
      ++rows;
    start = line_end + 1;
  }
  return rows;
}

// The quoted record that starts at `start`, when there is one: its fields, and where the
// line after it starts. There is one only where the record is exactly what CsvText writes
// for its fields (so a quote the old writer left as text is never taken for quoting), and
// where it makes at least as many directory rows as the old reading of its lines: the same
// bytes may be an old file's, and a row of one is never lost to a field of the other.
std::optional<std::vector<std::string>> QuotedRecordAt(std::string_view text, std::size_t start,
                                                       std::size_t* next) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted_any = false;
  std::size_t i = start;
  for (;;) {
    if (i < text.size() && text[i] == '"') {
      quoted_any = true;
      ++i;
      for (;;) {
        if (i >= text.size())
          return std::nullopt;  // a quote that never closes is text
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
    }
    while (i < text.size() && text[i] != ',' && text[i] != '\n')
      field += text[i++];
    fields.push_back(std::move(field));
    field.clear();
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    break;
  }
  if (!quoted_any || CsvText(fields) != text.substr(start, i - start))
    return std::nullopt;
  const std::size_t quoted_rows = IsDirectoryRowWidth(fields.size()) ? 1 : 0;
  if (OldRowsIn(text, start, i) > quoted_rows)
    return std::nullopt;
  *next = i < text.size() ? i + 1 : i;
  return fields;
}

}  // namespace

std::string FormatCsvLine(const std::vector<std::string>& fields) {
  return platform::text::utf8_to_ansi(ToFileLineEnds(CsvText(fields))).text + "\r\n";
}

std::vector<std::vector<std::string>> ParseCsvRecords(std::string_view ansi) {
  const std::string text =
      FromFileLineEnds(platform::text::ansi_to_utf8(ansi.substr(0, kMaxDirectoryCsvBytes)).text);
  std::vector<std::vector<std::string>> records;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t line_end = LineEnd(text, at);
    if (line_end == at) {
      ++at;
      continue;
    }
    std::size_t next = 0;
    if (auto quoted = QuotedRecordAt(text, at, &next)) {
      records.push_back(std::move(*quoted));
      at = next;
      continue;
    }
    records.push_back(SplitString(std::string_view(text).substr(at, line_end - at), ","));
    at = line_end + 1;
  }
  return records;
}
