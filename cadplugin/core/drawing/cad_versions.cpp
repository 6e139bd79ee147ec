/*
 * Maps a version string to its years by its first four characters. Each function tries the
 * prefixes it handles itself, then the shared table through Find; a prefix found in neither gives
 * 0. For "19.1s" the row "19.1" yields family 2013 and release 2014.
 */
#include "cadplugin/core/drawing/cad_versions.h"

#include <array>

namespace {

struct VersionYears {
  std::string_view prefix;  // the version's first four characters
  int family;
  int release;
};

constexpr std::array<VersionYears, 14> kVersionYears = {{
    {"16.0", 2004, 2004},
    {"16.1", 2004, 2005},
    {"16.2", 2004, 2006},
    {"17.0", 2007, 2007},
    {"17.1", 2007, 2008},
    {"17.2", 2007, 2009},
    {"18.0", 2010, 2010},
    {"18.1", 2010, 2011},
    {"18.2", 2010, 2012},
    {"19.0", 2013, 2013},
    {"19.1", 2013, 2014},
    {"19.2", 2013, 0},
    {"20.0", 2016, 2015},
    {"20.1", 2016, 2016},
}};

const VersionYears* Find(std::string_view version) {
  // Taking a substring from position 0 is valid for a short or empty view too, so "19" simply
  // matches no row.
  const std::string_view prefix = version.substr(0, 4);
  for (const VersionYears& years : kVersionYears) {
    if (years.prefix == prefix)
      return &years;
  }
  return nullptr;
}

}  // namespace

int GetAcadFamilyYear(std::string_view version) {
  if (version.substr(0, 4) == "20.2")
    return 2016;
  const VersionYears* years = Find(version);
  return years == nullptr ? 0 : years->family;
}

int GetAcadReleaseYear(std::string_view version) {
  const std::string_view prefix = version.substr(0, 4);
  if (prefix == "21.0")
    return 2017;
  if (prefix == "21.1")
    return 2018;
  const VersionYears* years = Find(version);
  return years == nullptr ? 0 : years->release;
}
