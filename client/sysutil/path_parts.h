// A local path split at its last separator, for the rows and headers that show a file's
// name apart from its folder. Local paths are native: '/' separates their folders.
// Thread: any (values).
#pragma once

#include <string>
#include <string_view>

// The text after the last separator of a local path (the whole path without one).
std::string GetFileNameOfPath(std::string_view path);
// The path up to and including its last separator ("" without one).
std::string GetFolderOfPath(std::string_view path);
