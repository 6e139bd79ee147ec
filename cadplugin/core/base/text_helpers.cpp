/*
 * Cuts, compares and rewrites the plug-in's texts without keeping any state. SplitString feeds
 * ExtentsCorners, which ParseExtents and ExtentsHaveArea share, so both accept exactly the same
 * field counts and pick the same four numbers. GetRelativePath works on the component lists of
 * PathComponents, and MakeSafeFileName runs ReplaceAll once for each row of an ordered table.
 * Input that cannot be read gives a plain value (0, false, -1) instead of an exception.
 */
#include "cadplugin/core/base/text_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/text/case.h"
#include "platform/text/format.h"

namespace {

// The area of an A1 sheet in square millimetres.
constexpr double kA1AreaMm2 = 499554.0;
// How far ParseExtents widens a window on each side.
constexpr double kExtentsMargin = 0.0001;

// The position in this list is what GetStdScaleIndex returns ("ScaleFit" 0, "1:1" 16, "100:1" 32).
// Inserting or reordering a name shifts the index of those behind it.
constexpr std::array<std::string_view, 33> kStdScales = {
    "ScaleFit",  "1/128\"=1'", "1/64\"=1'", "1/32\"=1'", "1/16\"=1'", "3/32\"=1'", "1/8\"=1'",
    "3/16\"=1'", "1/4\"=1'",   "3/8\"=1'",  "1/2\"=1'",  "3/4\"=1'",  "1\"=1'",    "3\"=1'",
    "6\"=1'",    "1'=1'",      "1:1",       "1:2",       "1:4",       "1:5",       "1:8",
    "1:10",      "1:16",       "1:20",      "1:30",      "1:40",      "1:50",      "1:100",
    "2:1",       "4:1",        "8:1",       "10:1",      "100:1",
};

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty text is found at every position and the loop
// would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Both slashes cut, and empty components stay: "/a/b" gives "", "a", "b". The part after the last
// slash is added even when empty, so the list holds at least one entry and size() - 1 cannot wrap.
std::vector<std::string> PathComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      parts.push_back(std::move(part));
      // A moved-from string has no specified content, so it is emptied before the next component
      // is gathered.
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(std::move(part));
  return parts;
}

// The last four numbers of an extents text of 6 or 8 fields: x1, y1, x2, y2.
std::optional<std::array<double, 4>> ExtentsCorners(std::string_view text) {
  const std::vector<std::string> fields = SplitString(text, ",");
  if (fields.size() != 6 && fields.size() != 8)
    return std::nullopt;
  // Counting from the end makes both forms read alike: the corners start at field 2 of 6 or at
  // field 4 of 8.
  const size_t first = fields.size() - 4;
  return std::array<double, 4>{LeadingNumber(fields[first]), LeadingNumber(fields[first + 1]),
                               LeadingNumber(fields[first + 2]), LeadingNumber(fields[first + 3])};
}

}  // namespace

std::vector<std::string> SplitString(std::string_view text, std::string_view separators) {
  std::vector<std::string> fields;
  if (separators.empty())
    return {std::string(text)};
  for (;;) {
    const size_t at = text.find_first_of(separators);
    if (at == std::string_view::npos) {
      fields.emplace_back(text);
      return fields;
    }
    fields.emplace_back(text.substr(0, at));
    // A cut close to the end can put the next start behind the text: "a;" with ",;" cuts at 1 and
    // would go on at 3 of 2 characters, where substr throws. The clamp gives a last empty field
    // instead.
    text = text.substr(std::min(text.size(), at + separators.size()));
  }
}

double LeadingNumber(std::string_view text) {
  // strtod needs a terminating zero, which a string_view does not promise. It also reads "nan" and
  // "inf", which is why ExtentsHaveArea tests for finite numbers.
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

long LeadingInteger(std::string_view text) {
  const std::string copy(text);
  // A number too large for long comes back as the nearest limit of long.
  return std::strtol(copy.c_str(), nullptr, 10);
}

bool ParseExtents(std::string_view text, platform::cad::Point3d* lowerLeft,
                  platform::cad::Point3d* upperRight) {
  // On a wrong field count the two output points are left as they were.
  const std::optional<std::array<double, 4>> corners = ExtentsCorners(text);
  if (!corners)
    return false;
  // The corners may come in either order: 10,20,0,5 gives (-0.0001, 4.9999) and (10.0001,
  // 20.0001).
  const auto [x1, y1, x2, y2] = *corners;
  *lowerLeft = {std::min(x1, x2) - kExtentsMargin, std::min(y1, y2) - kExtentsMargin, 0};
  *upperRight = {std::max(x1, x2) + kExtentsMargin, std::max(y1, y2) + kExtentsMargin, 0};
  return true;
}

bool ExtentsHaveArea(std::string_view text) {
  const std::optional<std::array<double, 4>> corners = ExtentsCorners(text);
  if (!corners)
    return false;
  const auto [x1, y1, x2, y2] = *corners;
  // The finite tests are needed beside the comparisons, since nan != 0 holds and would pass for a
  // width.
  return std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) &&
         x1 != x2 && y1 != y2;
}

void MakeSafeFileName(std::string& text) {
  // The rows run in order and build on each other: a full-width backslash first becomes "\" and
  // only the later row makes it "_". The full-width rows must therefore stay ahead of the plain
  // slashes.
  static constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
      {"＼", "\\"}, {"／", "/"}, {"\\", "_"}, {"/", "_"},  {":", "-"},  {"*", "-"},
      {"?", "-"},   {"\"", "-"}, {"<", "-"},  {">", "-"},  {"|", "-"},  {"·", "."},
      {"．", "."},  {"＿", "_"}, {"—", "-"},  {"－", "-"}, {"（", "("}, {"）", ")"},
  };
  text = platform::text::to_upper(text);
  for (const auto& [from, to] : kReplacements)
    text = ReplaceAll(std::move(text), from, to);
}

std::string RemoveSpaces(std::string_view text) {
  std::string out(text);
  std::erase(out, ' ');
  return out;
}

bool EqualIgnoreSpaces(std::string_view a, std::string_view b) {
  return RemoveSpaces(a) == RemoveSpaces(b);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  return platform::text::to_upper(a) == platform::text::to_upper(b);
}

// "/A/B/X.DWG" and "/A/C/R.DWG" share "" and "a", so common is 2 and up is 4 - 1 - 2 = 1, which
// gives "../" and then "c/r.dwg". The result is joined with "/" whichever slash the input used,
// but an unrelated target keeps its own.
std::string GetRelativePath(std::string_view host, std::string_view target) {
  const std::string lowerTarget = platform::text::to_lower(target);
  std::vector<std::string> hostParts = PathComponents(platform::text::to_lower(host));
  std::vector<std::string> targetParts = PathComponents(lowerTarget);
  size_t common = 0;
  // The + 1 keeps the last component, the file name, out of the comparison, so two equal paths
  // still give "./" and the name.
  while (common + 1 < hostParts.size() && common + 1 < targetParts.size() &&
         hostParts[common] == targetParts[common])
    ++common;
  // The root of two absolute paths is no common component.
  const bool shared = common > 1 || (common == 1 && !hostParts[0].empty());
  if (!shared)
    return lowerTarget;
  // The levels left between the host drawing's folder and the common folder.
  const size_t up = hostParts.size() - 1 - common;
  std::string relative;
  for (size_t i = 0; i < up; ++i)
    relative += "../";
  if (up == 0)
    relative = "./";
  for (size_t i = common; i < targetParts.size(); ++i)
    relative += targetParts[i] + (i + 1 < targetParts.size() ? "/" : "");
  return relative;
}

std::string FormatA1Multiple(double width, double height) {
  double v = width * height / kA1AreaMm2;
  // Works in whole thousandths, where an eighth is 125. For 420 x 297 the ratio 0.2497 becomes 249
  // with remainder 124, which rounds up to 250 and prints "0.250".
  const std::int64_t d = static_cast<std::int64_t>(v * 1000);
  const std::int64_t e = d % 125;
  // A remainder up to 62 goes down to the eighth below, and from 63 on up to the next one. A
  // negative remainder matches neither branch and leaves the ratio unrounded.
  if (e >= 0 && e <= 62)
    v = static_cast<double>(d - e) / 1000;
  else if (e >= 63)
    v = static_cast<double>(d - e + 125) / 1000;
  return platform::text::format("%.3f", v);
}

int GetStdScaleIndex(std::string_view name) {
  for (size_t i = 0; i < kStdScales.size(); ++i) {
    // The match is exact, in case and blanks too.
    if (kStdScales[i] == name)
      return static_cast<int>(i);
  }
  return -1;
}
