/*
 * Splits a path at its last "/": "/w/a.dwg" gives "a.dwg" and "/w/". Without a slash the whole
 * text is the name and the folder is empty.
 */
#include "client/sysutil/path_parts.h"

namespace {

constexpr char kPathSeparator = '/';

}  // namespace

std::string GetFileNameOfPath(std::string_view path) {
  const std::size_t slash = path.rfind(kPathSeparator);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetFolderOfPath(std::string_view path) {
  const std::size_t slash = path.rfind(kPathSeparator);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}
