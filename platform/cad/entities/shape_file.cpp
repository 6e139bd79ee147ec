#include "platform/cad/entities/shape_file.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "platform/cad/db/geometry.h"
#include "platform/cad/entities/curves.h"
#include "platform/text/case.h"

namespace platform::cad {

namespace {

constexpr std::string_view kShapesSignature = "AutoCAD-86 shapes 1.";
constexpr std::string_view kUnifontSignature = "AutoCAD-86 unifont 1.0";
constexpr char kSignatureEnd = '\x1a';
// Shape files are small: a larger file is no shape file to read here.
constexpr std::uintmax_t kMaxShapeFileBytes = 16u << 20;
// Subshapes nest at most this deep (a shape that calls itself stops there).
constexpr int kMaxSubshapeDepth = 8;
// Points taken along a full turn of an arc.
constexpr int kArcSamplesPerTurn = 128;
// Commands followed for one shape, subshapes included: a file whose shapes call each other
// over and over stops there.
constexpr int kMaxCommands = 100000;

class Bytes {
 public:
  explicit Bytes(std::string_view bytes, size_t at = 0) : bytes_(bytes), at_(at) {}
  bool has(size_t count) const { return at_ <= bytes_.size() && count <= bytes_.size() - at_; }
  bool done() const { return at_ >= bytes_.size(); }
  size_t at() const { return at_; }
  int u8() { return has(1) ? static_cast<unsigned char>(bytes_[at_++]) : 0; }
  // Two's complement, as displacements are written.
  int s8() {
    const int v = u8();
    return v > 127 ? v - 256 : v;
  }
  int u16_le() {
    const int low = u8();
    return low | (u8() << 8);
  }
  // A text ended by a zero byte.
  std::string_view text() {
    const size_t begin = at_;
    while (has(1) && bytes_[at_] != '\0')
      ++at_;
    std::string_view found = bytes_.substr(begin, at_ - begin);
    if (has(1))
      ++at_;
    return found;
  }
  std::string_view take(size_t count) {
    count = std::min(count, bytes_.size() - std::min(at_, bytes_.size()));
    std::string_view taken = bytes_.substr(at_, count);
    at_ += count;
    return taken;
  }

 private:
  std::string_view bytes_;
  size_t at_;
};

// Where the shapes begin: after the signature line and its end mark; npos when `bytes` do
// not start with `signature`.
size_t after_signature(std::string_view bytes, std::string_view signature) {
  if (!bytes.starts_with(signature))
    return std::string_view::npos;
  const size_t end = bytes.find(kSignatureEnd, signature.size());
  return end == std::string_view::npos || end > signature.size() + 8 ? std::string_view::npos
                                                                     : end + 1;
}

// The 16 vector directions: a length counts along the longer axis.
constexpr double kDirX[16] = {1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5, 0, 0.5, 1, 1};
constexpr double kDirY[16] = {0, 0.5, 1, 1, 1, 1, 1, 0.5, 0, -0.5, -1, -1, -1, -1, -1, -0.5};

// The byte that gives an octant arc's sweep: sign bit for clockwise, start octant, octant count
// (0 for all eight).
struct OctantSweep {
  bool clockwise = false;
  int start = 0;
  int count = 8;
};

OctantSweep octant_sweep(int byte) {
  OctantSweep octants;
  octants.clockwise = (byte & 0x80) != 0;
  octants.start = (byte >> 4) & 7;
  octants.count = byte & 7;
  if (octants.count == 0)
    octants.count = 8;
  return octants;
}

double radians(double degrees) {
  return degrees * kPi / 180;
}

}  // namespace

// Follows one shape's codes and gathers points on what it draws.
class StrokeTracer {
 public:
  explicit StrokeTracer(const ShapeFile& file) : file_(file) {}

  void run(const std::string& codes, int depth) {
    pen_ = true;
    Bytes in(codes);
    bool skip = false;
    while (!in.done() && budget_ > 0) {
      --budget_;
      const int code = in.u8();
      if (code == 0)
        return;
      if (code == 14) {  // the next command is for vertical text only
        skip = true;
        continue;
      }
      if (!command(code, in, depth, skip))
        return;
      skip = false;
    }
  }

  std::vector<Point2d> points;

 private:
  // Reads one command's operands and, unless `skip`, does it; false ends the shape.
  bool command(int code, Bytes& in, int depth, bool skip) {
    if (code >= 0x10) {
      const double length = code >> 4;
      if (!skip)
        move_by(kDirX[code & 15] * length, kDirY[code & 15] * length);
      return true;
    }
    switch (code) {
      case 1:
      case 2:
        if (!skip)
          pen_ = code == 1;
        return true;
      case 3:
      case 4: {
        const int factor = in.u8();
        if (!skip && factor != 0)
          scale_ = code == 3 ? scale_ / factor : scale_ * factor;
        return true;
      }
      case 5:
        if (!skip)
          stack_.push_back(at_);
        return true;
      case 6:
        if (skip)
          return true;
        if (stack_.empty())
          return false;
        at_ = stack_.back();
        stack_.pop_back();
        return true;
      case 7: {
        int number = in.u8();
        if (file_.unifont_)
          number = number << 8 | in.u8();
        subshape(number, depth, skip);
        return true;
      }
      case 8:
      case 9:
        return displacements(in, code == 9, skip);
      case 10: {
        const int radius = in.u8();
        const OctantSweep octants = octant_sweep(in.u8());
        if (!skip)
          octant_arc(radius * scale_, octants);
        return true;
      }
      case 11: {
        const int start_offset = in.u8();
        const int end_offset = in.u8();
        const int high = in.u8();
        const int low = in.u8();
        const OctantSweep octants = octant_sweep(in.u8());
        if (!skip)
          fractional_arc((high * 256 + low) * scale_, octants, start_offset, end_offset);
        return true;
      }
      case 12:
      case 13:
        return bulges(in, code == 13, skip);
      default:
        return true;
    }
  }

  // A subshape draws on from the current location, the pen down at its start.
  void subshape(int number, int depth, bool skip) {
    const auto found = file_.shapes_.find(number);
    if (!skip && found != file_.shapes_.end() && depth < kMaxSubshapeDepth)
      run(found->second.codes, depth + 1);
  }

  bool displacements(Bytes& in, bool many, bool skip) {
    do {
      const int dx = in.s8();
      const int dy = in.s8();
      if (many && dx == 0 && dy == 0)
        return true;
      if (!skip)
        move_by(dx, dy);
    } while (many && !in.done());
    return true;
  }

  bool bulges(Bytes& in, bool many, bool skip) {
    do {
      const int dx = in.s8();
      const int dy = in.s8();
      if (many && dx == 0 && dy == 0)
        return true;
      const int bulge = in.s8();
      if (!skip)
        bulge_arc(dx * scale_, dy * scale_, bulge / 127.0);
    } while (many && !in.done());
    return true;
  }

  void move_by(double dx, double dy) {
    const Point2d to{at_.x + dx * scale_, at_.y + dy * scale_};
    if (pen_) {
      points.push_back(at_);
      points.push_back(to);
    }
    at_ = to;
  }

  // An arc through the current location over whole octants of 45 degrees.
  void octant_arc(double radius, const OctantSweep& octants) {
    const double sweep = octants.count * 45.0;
    arc_from_here(radius, octants.start * 45.0, octants.clockwise ? -sweep : sweep);
  }

  // The same from and to a fraction of 256 of the first and the last octant it touches.
  void fractional_arc(double radius, const OctantSweep& octants, int start_offset, int end_offset) {
    const double fraction = 45.0 / 256;
    const double start = octants.start * 45 + start_offset * fraction;
    const int last =
        octants.clockwise ? octants.start - octants.count + 1 : octants.start + octants.count - 1;
    const double end = last * 45 + end_offset * fraction;
    double sweep = std::fmod(octants.clockwise ? start - end : end - start, 360.0);
    if (sweep <= 0)
      sweep += 360;
    arc_from_here(radius, start, octants.clockwise ? -sweep : sweep);
  }

  // The arc of `radius` on which the current location lies at `start` degrees.
  void arc_from_here(double radius, double start, double sweep) {
    const double a0 = radians(start);
    const Point2d center{at_.x - radius * std::cos(a0), at_.y - radius * std::sin(a0)};
    arc(center, radius, a0, radians(sweep));
  }

  // From the current location by (dx, dy), bulging by `bulge` (the tangent of a quarter of
  // the arc's angle, positive counter-clockwise); a straight line for 0.
  void bulge_arc(double dx, double dy, double bulge) {
    const Point2d from = at_;
    const Point2d to{from.x + dx, from.y + dy};
    const double chord = std::hypot(dx, dy);
    if (bulge == 0 || chord == 0) {
      move_by(dx / scale_, dy / scale_);
      return;
    }
    const double f = (1 - bulge * bulge) / (4 * bulge);
    const Point2d center{(from.x + to.x) / 2 - dy * f, (from.y + to.y) / 2 + dx * f};
    const double radius = std::hypot(from.x - center.x, from.y - center.y);
    arc(center, radius, std::atan2(from.y - center.y, from.x - center.x), 4 * std::atan(bulge));
    at_ = to;
  }

  // The arc from angle `start` by `sweep` (negative: clockwise); the location moves to its
  // end.
  void arc(const Point2d& center, double radius, double start, double sweep) {
    auto on = [&](double angle) {
      return Point2d{center.x + radius * std::cos(angle), center.y + radius * std::sin(angle)};
    };
    if (pen_) {
      const int samples = std::max(
          2, static_cast<int>(std::ceil(std::fabs(sweep) / (2 * kPi) * kArcSamplesPerTurn)));
      for (int i = 0; i <= samples; ++i)
        points.push_back(on(start + sweep * i / samples));
      const double low = std::min(start, start + sweep);
      const double high = std::max(start, start + sweep);
      for (double quadrant = std::ceil(low / (kPi / 2)) * (kPi / 2); quadrant <= high;
           quadrant += kPi / 2)
        points.push_back(on(quadrant));
    }
    at_ = on(start + sweep);
  }

  const ShapeFile& file_;
  Point2d at_;
  double scale_ = 1;
  bool pen_ = true;
  std::vector<Point2d> stack_;
  int budget_ = kMaxCommands;
};

std::optional<ShapeFile> ShapeFile::parse(std::string_view bytes) {
  ShapeFile file;
  if (size_t start = after_signature(bytes, kShapesSignature); start != std::string_view::npos) {
    Bytes in(bytes, start);
    in.u16_le();  // first number
    in.u16_le();  // last number
    const int count = in.u16_le();
    if (!in.has(static_cast<size_t>(count) * 4))
      return std::nullopt;
    std::vector<std::pair<int, int>> index;  // number, bytes
    for (int i = 0; i < count; ++i) {
      const int number = in.u16_le();
      index.emplace_back(number, in.u16_le());
    }
    for (const auto& [number, length] : index) {
      Bytes record(in.take(static_cast<size_t>(length)));
      Shape shape{std::string(record.text()),
                  std::string(record.take(static_cast<size_t>(length)))};
      if (number != 0)
        file.shapes_[number] = std::move(shape);
      else if (!shape.codes.empty())  // a font's definition: above, below, modes
        file.above_ = static_cast<unsigned char>(shape.codes[0]);
    }
    return file;
  }
  if (size_t start = after_signature(bytes, kUnifontSignature); start != std::string_view::npos) {
    Bytes in(bytes, start);
    in.take(6);  // record count, a zero, the definition's size
    in.text();   // the font's name
    file.above_ = in.u8();
    in.take(5);  // below, modes, encoding, embedding, end
    file.unifont_ = true;
    while (in.has(4)) {
      const int number = in.u16_le();
      Bytes record(in.take(static_cast<size_t>(in.u16_le())));
      std::string name(record.text());
      file.shapes_[number] = Shape{std::move(name), std::string(record.take(bytes.size()))};
    }
    return file;
  }
  return std::nullopt;
}

std::shared_ptr<const ShapeFile> ShapeFile::load(const std::filesystem::path& path) {
  struct Loaded {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time;
    std::shared_ptr<const ShapeFile> file;
  };
  static std::mutex lock;
  static std::map<std::string, Loaded> loaded;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxShapeFileBytes)
    return nullptr;
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
  if (error)
    return nullptr;
  std::lock_guard<std::mutex> hold(lock);
  Loaded& known = loaded[path.string()];
  if (known.file && known.size == size && known.time == time)
    return known.file;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<ShapeFile> parsed = parse(bytes);
  known = {size, time, parsed ? std::make_shared<const ShapeFile>(std::move(*parsed)) : nullptr};
  return known.file;
}

std::optional<std::vector<Point2d>> ShapeFile::stroke_points(std::string_view name) const {
  for (const auto& [number, shape] : shapes_) {
    if (!text::equals_ignore_case(shape.name, name))
      continue;
    StrokeTracer tracer(*this);
    tracer.run(shape.codes, 0);
    if (tracer.points.empty())
      return std::nullopt;
    return std::move(tracer.points);
  }
  return std::nullopt;
}

}  // namespace platform::cad
