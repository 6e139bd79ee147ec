// The product-area data file "TLVantorDwgDirData.ini" [DwgData], written outside the
// plug-in: the finished drawings of a project, each "specialty||number||name||size||count",
// and their extraction into the directory, sorted into books by specialty and range.
// Thread: any.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cadplugin/tools/dwg_dir/book_settings.h"
#include "cadplugin/tools/dwg_dir/directory_table.h"

inline constexpr const char* kProductDataIniName = "TLVantorDwgDirData.ini";
inline constexpr const char* kProductDataSection = "DwgData";
// The file the extraction writes and reloads, in the user's temporary folder.
inline constexpr const char* kExtractedCsvName = "DwgDirTmp.csv";

struct ProductDrawing {
  std::string specialty, number, name, sheetSize, sheetCount;
  bool operator==(const ProductDrawing&) const = default;
};

struct ProductData {
  std::string prjCode;
  long count = 0;  // as the file claims it
  // The entries of exactly five fields, in key order; at most kMaxDirectoryRows keys read.
  std::vector<ProductDrawing> drawings;
};

ProductData ReadProductData(const std::filesystem::path& ini_file);

struct Extraction {
  // The information box to show instead; empty when rows were extracted.
  std::string message;
  DirectoryTable table;  // rows grouped in specialty order, numbered per book
};

// The directory of the data for the window's project `prj_code`: each drawing goes to the
// book of its specialty, or, for a specialty shared by books, to the first book whose range
// covers its number (texts compared upper-cased, in character order); drawings of unknown
// specialties, uncovered numbers and books not listed are passed over.
Extraction ExtractDirectory(const ProductData& data, const std::string& prj_code,
                            const BookAssignments& books, const DwgDirSettings& settings,
                            const std::vector<DwgDirItem>& shown);
