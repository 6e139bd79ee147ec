/*
 * Refuses listing names that could leave the folder and joins the others with exactly one slash.
 */
#include "client/files/listing_name.h"

#include <cctype>

bool IsSafeListingName(const std::string& name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  // The explicit length 3 keeps the NUL in the set; without it the text would end there.
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    return false;
  const bool driveLetter =
      name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
  return !driveLetter;
}

std::optional<std::string> JoinListingName(const std::string& folder, const std::string& name) {
  if (!IsSafeListingName(name))
    return std::nullopt;
  if (!folder.empty() && folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}
