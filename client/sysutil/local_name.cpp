/*
 * Decides whether a text can be one Windows file name, and joins such names to folders. From
 * refuses a bad text while Replacing rewrites it, both by the same characters and dot names.
 * IsValidFolderPath puts each non-empty level through From.
 */
#include "client/sysutil/local_name.h"

#include <algorithm>

namespace {

// The cast matters where char is signed: the bytes of a Chinese name in UTF-8 would be negative
// there and count as control characters.
bool IsControlChar(char c) {
  return static_cast<unsigned char>(c) < 0x20;
}

}  // namespace

std::optional<LocalName> LocalName::From(std::string_view text) {
  if (text.empty() || text == "." || text == "..")
    return std::nullopt;
  const bool refused = std::any_of(text.begin(), text.end(), [](char c) {
    return IsControlChar(c) || kRefusedChars.find(c) != std::string_view::npos;
  });
  if (refused)
    return std::nullopt;
  return LocalName(std::string(text));
}

LocalName LocalName::Replacing(std::string_view text) {
  constexpr char kReplacement = '_';
  std::string name(text);
  for (char& c : name)
    if (IsControlChar(c) || kRefusedChars.find(c) != std::string_view::npos)
      c = kReplacement;
  // ".." becomes "__", and the minimum of 1 turns an empty text into "_".
  if (name.empty() || name == "." || name == "..")
    name.assign(std::max<size_t>(name.size(), 1), kReplacement);
  return LocalName(std::move(name));
}

bool LocalName::IsValidFolderPath(std::string_view text) {
  if (text.empty())
    return true;
  if (text.front() == '/' || text.front() == '\\')
    return false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("/\\", start);
    if (end == std::string_view::npos)
      end = text.size();
    if (end > start && !IsValid(text.substr(start, end - start)))
      return false;
    start = end + 1;
  }
  return true;
}

std::string LocalName::In(const std::string& folder) const {
  // An empty folder gets no separator, which would otherwise make the path start at the root.
  if (folder.empty() || folder.back() == '/')
    return folder + m_strName;
  return folder + "/" + m_strName;
}
