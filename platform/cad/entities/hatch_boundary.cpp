/*
 * Decodes a hatch's boundary paths in one forward pass over the first span of its subclass. One
 * cursor, passed by reference, is shared by the path, arc and spline readers; each leaves it after
 * the last tag it took, and the next reader goes on from there. The cursor never moves back, so
 * the calls must follow the order of the groups in the record.
 */
#include "platform/cad/entities/hatch_boundary.h"

namespace platform::cad {
namespace {

// A cursor over the tags of the hatch's subclass.
class PathReader {
 public:
  PathReader(const std::vector<dxf::Tag>& tags, size_t begin, size_t end)
      : tags_(tags), i_(begin), end_(end) {}

  size_t at() const { return i_; }
  bool more() const { return i_ < end_; }
  bool next_is(int code) const { return i_ < end_ && tags_[i_].code == code; }
  // Moves to the next tag of `code`; false when there is none.
  bool seek(int code) {
    while (i_ < end_ && tags_[i_].code != code)
      ++i_;
    return i_ < end_;
  }
  // The tag under the cursor, as a number, and steps past it.
  double take_real() { return real_at(i_++); }
  long take_integer() { return static_cast<long>(take_real()); }
  // The next tag when it has `code`, else the fallback (optional groups).
  HatchValue optional(int code, double fallback) {
    if (next_is(code)) {
      size_t at = i_++;
      return {real_at(at), at};
    }
    return {fallback, DbObject::kNotFound};
  }
  HatchPoint optional_point(int x_code) {
    HatchValue x = optional(x_code, 0);
    HatchValue y = optional(x_code + 10, 0);
    return {{x.value, y.value}, x.at, y.at};
  }

 private:
  // Text that does not parse as a number counts as 0.
  double real_at(size_t k) const { return dxf::parse_real(tags_[k].value).value_or(0.0); }

  const std::vector<dxf::Tag>& tags_;
  size_t i_;
  size_t end_;
};

// A polyline path after its 92: 72 has bulges, 73 closed, 93 the count, then 10/20 (42).
void read_polyline_path(PathReader& in, HatchPath& path) {
  if (!in.seek(72))
    return;
  bool bulges = in.take_integer() != 0;
  in.optional(73, 0);
  if (!in.seek(93))
    return;
  long count = in.take_integer();
  // The count is only an upper limit: with 93 at 3 but one 10/20 pair given, the second seek runs
  // to the end and one vertex is kept.
  for (long k = 0; k < count && in.seek(10); ++k) {
    HatchPath::Vertex vertex;
    // Taken before take_real steps past the tag, or the index would be that of the y.
    size_t x_at = in.at();
    double x = in.take_real();
    HatchValue y = in.optional(20, 0);
    vertex.point = {{x, y.value}, x_at, y.at};
    vertex.bulge = bulges ? in.optional(42, 0).value : 0;
    path.vertices.push_back(vertex);
  }
}

void read_arc_angles(PathReader& in, HatchEdge& edge) {
  edge.start_angle = in.optional(50, 0);
  edge.end_angle = in.optional(51, 360);
  edge.counter_clockwise = in.optional(73, 1).value != 0;
}

void read_spline(PathReader& in, HatchEdge& edge) {
  edge.degree = static_cast<int>(in.optional(94, 3).value);
  edge.rational = in.optional(73, 0).value != 0;
  in.optional(74, 0);  // periodic
  auto knot_count = static_cast<long>(in.optional(95, 0).value);
  auto control_count = static_cast<long>(in.optional(96, 0).value);
  // next_is rather than seek, so a count larger than the knots given stops at the first other
  // group instead of running over the control points.
  for (long k = 0; k < knot_count && in.next_is(40); ++k)
    edge.knots.push_back(in.take_real());
  for (long k = 0; k < control_count && in.next_is(10); ++k) {
    edge.controls.push_back(in.optional_point(10));
    if (in.next_is(42))  // weights beside their points ...
      edge.weights.push_back(in.take_real());
  }
  while (edge.rational && in.next_is(42))  // ... or after all of them
    edge.weights.push_back(in.take_real());
}

// An edge path after its 92: 93 the count, then per edge 72 and its groups.
void read_edge_path(PathReader& in, HatchPath& path) {
  if (!in.seek(93))
    return;
  long count = in.take_integer();
  for (long k = 0; k < count && in.seek(72); ++k) {
    HatchEdge edge;
    edge.kind = static_cast<int>(in.take_integer());
    switch (edge.kind) {
      case HatchEdge::kLine:
        edge.start = in.optional_point(10);
        edge.end = in.optional_point(11);
        break;
      case HatchEdge::kCircularArc:
        edge.start = in.optional_point(10);
        edge.radius = in.optional(40, 0);
        read_arc_angles(in, edge);
        break;
      case HatchEdge::kEllipticArc:
        edge.start = in.optional_point(10);
        edge.end = in.optional_point(11);
        edge.radius = in.optional(40, 1);
        read_arc_angles(in, edge);
        break;
      case HatchEdge::kSpline:
        read_spline(in, edge);
        break;
      // An edge of another kind is still added, to keep the number of edges; the next seek to 72
      // passes over its groups.
      default:
        break;
    }
    path.edges.push_back(std::move(edge));
  }
}

}  // namespace

HatchBoundary decode_hatch_boundary(const Hatch& hatch) {
  HatchBoundary boundary;
  std::vector<DbObject::Span> spans = hatch.subclass_spans(Hatch::kMarker);
  if (spans.empty())
    return boundary;
  PathReader in(hatch.tags(), spans[0].begin, spans[0].end);
  boundary.span_end = spans[0].end;
  if (!in.seek(91)) {
    // The failed seek has left the cursor at the span's end, so the range is empty and lies there.
    boundary.paths_begin = boundary.paths_end = in.at();
    return boundary;
  }
  boundary.has_paths = true;
  long count = in.take_integer();
  boundary.paths_begin = in.at();
  for (long k = 0; k < count && in.more(); ++k) {
    if (!in.seek(92))
      break;
    HatchPath path;
    path.flags = in.take_integer();
    // Flags 3 have bit 2 set and go to the polyline reader; flags 1 go to the edge reader.
    if (path.is_polyline())
      read_polyline_path(in, path);
    else
      read_edge_path(in, path);
    boundary.paths.push_back(std::move(path));
  }
  // Tags after the last value read, such as a 97 behind a spline's control points, fall outside
  // the range.
  boundary.paths_end = in.at();
  return boundary;
}

}  // namespace platform::cad
