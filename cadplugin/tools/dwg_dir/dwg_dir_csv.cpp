#include "cadplugin/tools/dwg_dir/dwg_dir_csv.h"

#include "cadplugin/core/base/text_helpers.h"
#include "platform/text/encoding.h"

namespace {

bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

// Text-mode line ends: a lone LF or CR LF inside a field becomes CR LF.
std::string WithCrLf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
      out += '\r';
    out += text[i];
  }
  return out;
}

std::string_view LineAt(std::string_view text, std::size_t start, std::size_t* next) {
  std::size_t end = text.find('\n', start);
  *next = end == std::string_view::npos ? text.size() : end + 1;
  std::string_view line =
      text.substr(start, (end == std::string_view::npos ? text.size() : end) - start);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return line;
}

// Reads one record from `start`; false when a quote opened in it is never closed.
bool ReadQuotedRecord(std::string_view text, std::size_t start, std::size_t* next,
                      std::vector<std::string>* fields) {
  std::string field;
  std::size_t i = start;
  bool field_start = true;
  while (i < text.size()) {
    char c = text[i];
    if (field_start && c == '"') {
      // A quoted field runs to the quote that is not doubled.
      ++i;
      for (;;) {
        if (i >= text.size())
          return false;
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
          ++i;  // text mode reads CR LF as one line break
          continue;
        }
        field += text[i++];
      }
      field_start = false;
      continue;
    }
    if (c == ',') {
      fields->push_back(std::move(field));
      field.clear();
      field_start = true;
      ++i;
      continue;
    }
    if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      i += c == '\r' ? 2 : 1;
      break;
    }
    field += c;
    field_start = false;
    ++i;
  }
  fields->push_back(std::move(field));
  *next = i;
  return true;
}

}  // namespace

std::string FormatCsvLine(const std::vector<std::string>& fields) {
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
  return platform::text::utf8_to_ansi(WithCrLf(line)).text + "\r\n";
}

std::vector<std::vector<std::string>> ParseCsvRecords(std::string_view ansi) {
  const std::string text = platform::text::ansi_to_utf8(ansi.substr(0, kMaxDirectoryCsvBytes)).text;
  std::vector<std::vector<std::string>> records;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t line_next = 0;
    std::string_view line = LineAt(text, at, &line_next);
    if (line.empty()) {
      at = line_next;
      continue;
    }
    std::vector<std::string> fields;
    std::size_t next = 0;
    if (ReadQuotedRecord(text, at, &next, &fields)) {
      at = next;
    } else {
      fields = SplitString(line, ",");  // read as files without quoting are
      at = line_next;
    }
    records.push_back(std::move(fields));
  }
  return records;
}
