// The standard folders the client keeps: frame types (subfolders) and the drawing and
// template files in a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The names of the subfolders, sorted.
std::vector<std::string> ListSubfolders(const std::filesystem::path& folder);
// The names of the files (never folders) whose names contain ".dwg" or ".dwt" (with case),
// in the order the folder gives them, or sorted.
std::vector<std::string> ListDrawingFiles(const std::filesystem::path& folder, bool sorted);
