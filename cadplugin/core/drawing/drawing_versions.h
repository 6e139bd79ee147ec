// Whether the running CAD program can read a drawing file, by the format number of the
// file's mark ("AC1027": 27). The host's drawings are DXF, which carries the mark as the
// value of $ACADVER in its header rather than at byte offset 4; a binary file's mark is
// read at offset 4.
// Thread: any.
#pragma once

#include <filesystem>
#include <optional>

// The highest format number a release reads: 24 for 2010-2012, 27 for 2013-2015, 30 for
// 2016 and later, 21 for any other year (0 too).
int HighestReadableDwgFormat(int releaseYear);
// The format number of a drawing file; none when the file cannot be read or has no mark.
std::optional<int> ReadDwgFormatNumber(const std::filesystem::path& path);
// True when the file's format is readable, or when the file cannot be read.
bool IsDwgVersionOpenable(const std::filesystem::path& path, int releaseYear);
