// Splits the text of an ASCII DXF file into tags and decodes its texts to UTF-8.
//
// Every value is checked against the type of its group code as it is read, so a garbled
// number is reported with its line rather than surfacing later. A binary DWG, a binary DXF
// and drawings of versions this host does not read are refused with their status.
// Thread: any.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cad/dxf/tag.h"
#include "platform/result.h"

namespace platform::cad::dxf {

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
