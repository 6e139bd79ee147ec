// The book settings, [BookData] of "TLVantorDwgDir.ini": which specialties each book of a
// project takes, and for a specialty shared by several books, the drawing-number range each
// of them claims ("A10~A12"). The lists are stored joined by ",", so no name or range may
// hold one.
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_dir/dwg_dir_settings.h"
#include "platform/result.h"

inline constexpr const char* kBookDataSection = "BookData";
// The most books read from the file, whatever NameCounts claims.
inline constexpr long kMaxBookRows = 1000;

// One book as the books dialog edits it: a check and a range per specialty.
struct BookRow {
  std::string name;
  std::vector<bool> checks;
  std::vector<std::string> ranges;
  bool operator==(const BookRow&) const = default;
};

struct BookSheet {
  std::vector<std::string> specialties;  // in their order
  std::vector<BookRow> books;
};

// The books dialog's load: the stored books when they belong to `prj_code` and name
// specialties, else one book "图纸目录" taking every specialty of ZYSets. Specialties left
// out by ZYSetsOut are dropped; a book whose stored checks or ranges do not have one entry
// per kept specialty gets every check set or every range empty.
BookSheet LoadBookSheet(const std::filesystem::path& ini_file, const std::string& prj_code,
                        const DwgDirSettings& settings);

// The first fault of the sheet, as the message the dialog shows; empty when it may be saved.
std::string CheckBookSheet(const BookSheet& sheet);

// Whether a book other than `book` takes specialty `specialty`.
bool IsCheckedElsewhere(const BookSheet& sheet, std::size_t book, std::size_t specialty);

// Writes the sheet for `prj_code`, each book's checks and ranges in specialty order.
platform::Result<void> SaveBookSheet(const std::filesystem::path& ini_file,
                                     const std::string& prj_code, const BookSheet& sheet);

// What the extraction needs: the specialties in order, the books in order, and for each
// specialty its books and their ranges, each list joined by ",".
struct BookAssignments {
  std::vector<std::string> specialties;
  std::vector<std::string> books;
  std::map<std::string, std::string> booksOf, rangesOf;
};
BookAssignments LoadBookAssignments(const std::filesystem::path& ini_file);
