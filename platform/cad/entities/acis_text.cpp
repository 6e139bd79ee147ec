#include "platform/cad/entities/acis_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/cad/base/tag.h"

namespace platform::cad {

namespace {

// Header lines before the first record: version and counts, product and date, units and
// tolerances.
constexpr int kSatHeaderLines = 3;

// AutoCAD's character code of ACIS text in DXF files up to R2010.
void decode_sat_into(std::string_view coded, std::string& out) {
  bool skip_space = false;
  for (char ch : coded) {
    auto c = static_cast<unsigned char>(ch);
    if (skip_space) {
      skip_space = false;
      if (c == ' ')
        continue;
    }
    if (c == 0x20) {
      out += ' ';
    } else if (c == 0x40) {
      out += '_';
    } else if (c == 0x5F) {
      out += '@';
    } else if (c >= 0x41 && c <= 0x5E) {
      out += static_cast<char>(0x41 + (0x5E - c));
      skip_space = c == 0x5E;  // an 'A' is followed by a space of its own
    } else {
      out += static_cast<char>(c ^ 0x5F);
    }
  }
}

// One record: its type, its pointers ($n) and its plain numbers, in order. Strings (@n
// text), words (forward, I, no_rotate) and sub-type braces are passed over.
struct SatRecord {
  std::string type;
  std::vector<long> pointers;
  std::vector<double> numbers;
};

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool all_digits(std::string_view text) {
  if (text.empty())
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  return true;
}

class SatScanner {
 public:
  explicit SatScanner(std::string_view text) : text_(text) { skip_header(); }

  // The records by their index: written before each record ("-12 point ...") or counted
  // from 0.
  std::unordered_map<long, SatRecord> records() {
    std::unordered_map<long, SatRecord> found;
    long next = 0;
    SatRecord record;
    bool started = false;
    long index = 0;
    for (std::string_view token; next_token(token);) {
      if (token == "#") {
        if (started)
          found[index] = std::move(record);
        record = SatRecord{};
        started = false;
        continue;
      }
      if (!started) {
        if (token.starts_with("End-of-"))
          break;  // End-of-ACIS-data, End-of-ASM-data
        if (token.size() > 1 && token[0] == '-' && all_digits(token.substr(1))) {
          next = std::strtol(std::string(token.substr(1)).c_str(), nullptr, 10);
          continue;
        }
        index = next++;
        record.type = std::string(token);
        started = true;
      } else if (token[0] == '$') {
        record.pointers.push_back(std::strtol(std::string(token.substr(1)).c_str(), nullptr, 10));
      } else if (std::optional<double> number = dxf::parse_real(token)) {
        record.numbers.push_back(*number);
      }
    }
    return found;
  }

 private:
  void skip_header() {
    for (int line = 0; line < kSatHeaderLines && at_ != std::string_view::npos; ++line) {
      at_ = text_.find('\n', at_);
      if (at_ != std::string_view::npos)
        ++at_;
    }
    if (at_ == std::string_view::npos)
      at_ = text_.size();
  }
  // The next token; a record's end "#" is a token of its own.
  bool next_token(std::string_view& token) {
    while (at_ < text_.size()) {
      while (at_ < text_.size() && is_space(text_[at_]))
        ++at_;
      if (at_ >= text_.size())
        return false;
      if (text_[at_] == '#') {
        token = text_.substr(at_++, 1);
        return true;
      }
      size_t end = at_;
      while (end < text_.size() && !is_space(text_[end]) && text_[end] != '#')
        ++end;
      token = text_.substr(at_, end - at_);
      at_ = end;
      if (token.size() > 1 && token[0] == '@' && all_digits(token.substr(1))) {
        // A counted string: one blank, then that many characters of any kind.
        const size_t length = std::strtoul(std::string(token.substr(1)).c_str(), nullptr, 10);
        const size_t remaining = text_.size() - at_;
        at_ = length >= remaining ? text_.size() : at_ + 1 + length;
        continue;
      }
      return true;
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// A body's transform: rows of the 3 by 3 part (points are row vectors), then the
// translation.
struct SatTransform {
  std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
  Vector3d t;
  Point3d apply(const Point3d& p) const {
    return {p.x * m[0] + p.y * m[3] + p.z * m[6] + t.x, p.x * m[1] + p.y * m[4] + p.z * m[7] + t.y,
            p.x * m[2] + p.y * m[5] + p.z * m[8] + t.z};
  }
};

// The 12 numbers of the matrix, then the scale factor (after an ACIS 7 history number when
// there is one): the last 13 numbers of the record.
std::optional<SatTransform> transform_of(const SatRecord& record) {
  const std::vector<double>& n = record.numbers;
  if (n.size() < 12)
    return std::nullopt;
  const size_t first = n.size() >= 13 ? n.size() - 13 : 0;
  SatTransform transform;
  for (size_t i = 0; i < 9; ++i)
    transform.m[i] = n[first + i];
  transform.t = {n[first + 9], n[first + 10], n[first + 11]};
  // ACIS keeps the scale apart from a unit 3 by 3 part; some writers fold it in and still
  // write it: applied only where the rows are of unit length.
  const double scale = n.size() >= 13 ? n[first + 12] : 1.0;
  const double row = std::hypot(transform.m[0], transform.m[1], transform.m[2]);
  if (std::isfinite(scale) && scale > 0 && std::fabs(row - 1) < 1e-9) {
    for (double& v : transform.m)
      v *= scale;
  }
  return transform;
}

// Which body each record belongs to: the records reached from the body over pointers, up
// to other bodies. A record reached from two bodies stays with the first.
std::unordered_map<long, const SatTransform*> placement_of_records(
    const std::unordered_map<long, SatRecord>& records,
    const std::unordered_map<long, SatTransform>& transforms) {
  std::unordered_map<long, const SatTransform*> placed;
  for (const auto& [body_index, transform] : transforms) {
    std::deque<long> pending{body_index};
    std::unordered_set<long> seen{body_index};
    while (!pending.empty()) {
      const long at = pending.front();
      pending.pop_front();
      placed.try_emplace(at, &transform);
      const auto record = records.find(at);
      if (record == records.end())
        continue;
      for (long next : record->second.pointers) {
        const auto target = records.find(next);
        if (target == records.end() || target->second.type == "body" || !seen.insert(next).second)
          continue;
        pending.push_back(next);
      }
    }
  }
  return placed;
}

// A counted text of the header's second line ("@5 ezdxf" from ACIS 4.01 on, "5 ezdxf"
// before), taken off the front of `line` with the blank after it; nullopt when the line
// holds none there.
std::optional<std::string_view> take_counted_text(std::string_view& line) {
  if (!line.empty() && line.front() == '@')
    line.remove_prefix(1);
  size_t digits = 0;
  size_t count = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
    count = count * 10 + static_cast<size_t>(line[digits++] - '0');
  if (digits == 0 || digits >= line.size() || line[digits] != ' ' ||
      count > line.size() - digits - 1)
    return std::nullopt;
  line.remove_prefix(digits + 1);
  const std::string_view text = line.substr(0, count);
  line.remove_prefix(count);
  if (!line.empty() && line.front() == ' ')
    line.remove_prefix(1);
  return text;
}

// The ACIS text without its writer's name and the date of its saving (the first and last
// counted texts of the header's second line), which every save writes anew; the text as it
// is when its header is not of that form.
std::string without_writer_and_date(std::string_view sat) {
  const size_t first_end = sat.find('\n');
  if (first_end == std::string_view::npos)
    return std::string(sat);
  const size_t second_end = std::min(sat.find('\n', first_end + 1), sat.size());
  std::string_view line = sat.substr(first_end + 1, second_end - first_end - 1);
  const std::optional<std::string_view> writer = take_counted_text(line);
  const std::optional<std::string_view> version = writer ? take_counted_text(line) : std::nullopt;
  const std::optional<std::string_view> date = version ? take_counted_text(line) : std::nullopt;
  if (!date)
    return std::string(sat);
  std::string kept(sat.substr(0, first_end + 1));
  kept += *version;
  kept += ' ';
  kept += line;
  kept += sat.substr(second_end);
  return kept;
}

}  // namespace

bool same_acis_text(std::string_view sat1, std::string_view sat2) {
  return sat1 == sat2 || without_writer_and_date(sat1) == without_writer_and_date(sat2);
}

std::string modeler_sat_text(const DbObject& object) {
  std::string text;
  for (const DbObject::Span& span : object.subclass_spans(kAcDbModelerGeometry)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      const int code = object.tag_code(i);
      if (code != 1 && code != 3)
        continue;
      if (code == 1 && !text.empty())
        text += '\n';  // 1 starts a line, 3 goes on with it
      decode_sat_into(object.tag_value(i), text);
    }
  }
  return text;
}

std::optional<Extents3d> sat_extents(std::string_view sat) {
  const std::unordered_map<long, SatRecord> records = SatScanner(sat).records();
  std::unordered_map<long, SatTransform> transforms;
  for (const auto& [index, record] : records) {
    if (record.type != "body")
      continue;
    SatTransform placement;
    for (long pointer : record.pointers) {
      const auto target = records.find(pointer);
      if (target == records.end() || target->second.type != "transform")
        continue;
      if (std::optional<SatTransform> read = transform_of(target->second))
        placement = *read;
    }
    transforms.emplace(index, placement);
  }
  const std::unordered_map<long, const SatTransform*> placed =
      placement_of_records(records, transforms);
  std::optional<Extents3d> box;
  for (const auto& [index, record] : records) {
    const std::vector<double>& n = record.numbers;
    if (record.type != "point" || n.size() < 3)
      continue;
    // The coordinates end the record (an ACIS 7 history number may come before them).
    Point3d p{n[n.size() - 3], n[n.size() - 2], n[n.size() - 1]};
    if (const auto body = placed.find(index); body != placed.end())
      p = body->second->apply(p);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      continue;
    if (!box)
      box = Extents3d{p, p};
    else
      box->add(p);
  }
  return box;
}

}  // namespace platform::cad
