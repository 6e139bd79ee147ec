// The directory's CSV form: code page 936, lines ended by CR LF, no byte-order mark, fields
// joined by ",". A field holding a comma, a double quote or a line break is written between
// double quotes with its quotes doubled, so a spreadsheet reads it as one cell; such quoted
// fields are read back whole, line breaks included. Everything else reads as plain text
// split at every comma, as the files written before quoting came in: a field that opens a
// quote and never closes it is read that plain way too.
// Thread: any.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest CSV file read, so that no chosen file can take the memory of the host.
inline constexpr std::size_t kMaxDirectoryCsvBytes = 16 * 1024 * 1024;

// One line's bytes: the fields (UTF-8) quoted where they must be, converted to code page
// 936, ended by CR LF. A line break inside a field is written as CR LF.
std::string FormatCsvLine(const std::vector<std::string>& fields);

// The records of a file's bytes, in order, as UTF-8 fields; empty lines give none.
std::vector<std::vector<std::string>> ParseCsvRecords(std::string_view ansi);
