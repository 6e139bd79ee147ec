/*
 * Turns a linetype record into a list of signed lengths and cuts polylines by such a list. An
 * empty list stands for a continuous line, which is how linetype_pattern reports that there is
 * nothing to dash and what apply_dashes answers with the whole line.
 */
#include "platform/cad/plot/paint/dash_pattern.h"

#include <cmath>

#include "platform/text/case.h"

namespace platform::cad::plot {

std::vector<double> linetype_pattern(const Database& db, std::string_view name, double scale) {
  // Written as a negated comparison so that a NaN scale is refused too.
  if (!(scale > 0) || !std::isfinite(scale) ||
      platform::text::equals_ignore_case(name, "Continuous"))
    return {};
  SymbolTable* table = db.linetype_table();
  const auto* record = table ? db.object_as<SymbolTableRecord>(table->get_at(name)) : nullptr;
  if (record == nullptr)
    return {};
  std::vector<double> pattern;
  double total = 0;
  for (const dxf::Tag& tag : record->tags()) {
    if (tag.code != 49)
      continue;
    // An unreadable length counts as 0 and so becomes a dot.
    double length = dxf::parse_real(tag.value).value_or(0.0) * scale;
    if (!std::isfinite(length))
      return {};
    pattern.push_back(length);
    total += std::fabs(length);
  }
  // A pattern of dots alone would never advance along the line.
  if (!(total > 0))
    return {};
  return pattern;
}

std::vector<std::vector<Point2d>> apply_dashes(const std::vector<Point2d>& input, bool closed,
                                               const std::vector<double>& pattern) {
  std::vector<Point2d> line = input;
  if (closed && line.size() > 1)
    line.push_back(line.front());
  double period = 0, length = 0;
  for (double d : pattern)
    period += std::fabs(d);
  for (size_t i = 1; i < line.size(); ++i)
    length += line[i - 1].distance_to(line[i]);
  // Estimates the number of elements before cutting: length 300 with pattern {2, -1} gives 300 / 3
  // * 2 = 200.
  if (pattern.empty() || line.size() < 2 || !(period > 0) ||
      length / period * static_cast<double>(pattern.size()) > static_cast<double>(kMaxDashesCount))
    return {line};

  std::vector<std::vector<Point2d>> pieces;
  std::vector<Point2d> current;
  size_t element = 0;
  double left = std::fabs(pattern[0]);  // what remains of the current element
  auto drawing = [&] { return pattern[element] >= 0; };
  // Ends the current element at `at` and starts the next, wrapping round at the pattern's end.
  auto next_element = [&](const Point2d& at) {
    if (pattern[element] == 0)
      pieces.push_back({at, at});
    else if (drawing() && current.size() >= 2)
      pieces.push_back(current);
    current.clear();
    element = (element + 1) % pattern.size();
    left = std::fabs(pattern[element]);
    if (drawing() && pattern[element] > 0)
      current.push_back(at);
  };
  if (pattern[0] > 0)
    current.push_back(line[0]);
  for (size_t i = 1; i < line.size(); ++i) {
    Point2d a = line[i - 1];
    const Point2d& b = line[i];
    double segment = a.distance_to(b);
    while (segment > 0) {
      // The element outlasts this segment and carries on round the corner. Pattern {3, -1} on a
      // line of length 10 draws 0-3, 4-7 and 8-10; the last dash ends here, unfinished, and is
      // added after the loop.
      if (left >= segment) {
        left -= segment;
        if (drawing() && pattern[element] > 0)
          current.push_back(b);
        segment = 0;
      } else {
        double f = left / segment;
        Point2d cut{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
        segment -= left;
        if (drawing() && pattern[element] > 0)
          current.push_back(cut);
        a = cut;
        next_element(cut);
        // Zero-length elements follow each other at the same point.
        while (pattern[element] == 0)
          next_element(cut);
      }
    }
  }
  if (current.size() >= 2)
    pieces.push_back(current);
  return pieces;
}

}  // namespace platform::cad::plot
