// The directory's CSV form: code page 936, written and read in text mode (a line break is
// CR LF in the file, LF in the text), no byte-order mark, fields joined by ",". Files
// written before quoting came in hold no quoting at all: each line is split at every
// comma, a field's quotes being its own text. A field holding a comma, a double quote or a
// line break is now written between double quotes with its quotes doubled, so that a
// spreadsheet reads it as one cell. On reading, quotes are taken as quoting only where the
// record is exactly what that writing makes of its fields and makes at least as many
// directory rows as the old reading of its lines; every other line is read the old way, so
// an old file whose field starts with a quote reads as it always did. The same bytes can be
// either: a written cell whose own lines each hold a whole row's commas reads back as rows.
// Thread: any.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The longest CSV file read, so that no chosen file can take the memory of the host.
inline constexpr std::size_t kMaxDirectoryCsvBytes = 16 * 1024 * 1024;

// A directory row's fields in the file: book, project item, sequence number, drawing name,
// sheet size, drawing number, sheet count, and the remark when there is one.
inline constexpr std::size_t kCsvFieldsWithoutRemark = 7;
inline constexpr std::size_t kCsvFieldsWithRemark = 8;

// One line's bytes: the fields (UTF-8) quoted where they must be, converted to code page
// 936, ended by CR LF. Every LF inside a field is written as CR LF, as text mode writes it.
std::string FormatCsvLine(const std::vector<std::string>& fields);

// The records of a file's bytes, in order, as UTF-8 fields; empty lines give none.
std::vector<std::vector<std::string>> ParseCsvRecords(std::string_view ansi);
