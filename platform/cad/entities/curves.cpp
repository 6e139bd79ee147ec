/*
 * Turns the tags of curve entities into points, vectors, widths, bulges and arcs. Values are
 * parsed on request, and a number that does not parse here counts as 0. The lightweight polyline
 * keeps its parsed vertices and rereads them when the tag generation changes. The other polylines
 * and the mesh reach their vertices through the database by sub-entity id, so outside a database
 * they give none. The registration at the end ties record names to the classes built for them.
 */
#include "platform/cad/entities/curves.h"

#include <cmath>

#include "platform/cad/db/database.h"
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

namespace {

// Looks for the group first, so that an absent one gives the caller's fallback and not whatever
// point() returns for it.
Vector3d vector_of(const DbObject& object, std::string_view marker, int code, Vector3d fallback) {
  if (object.find_index(marker, code) == DbObject::kNotFound)
    return fallback;
  Point3d p = object.point(marker, code);
  return {p.x, p.y, p.z};
}

Vector3d unit(Vector3d v) {
  double length = v.length();
  // A zero vector comes back unchanged, which avoids a division by zero; callers cannot count on
  // length 1 in that case.
  return length > 0 ? v * (1.0 / length) : v;
}

constexpr Vector3d kZAxis{0, 0, 1};

std::vector<Point3d> sub_vertex_points(const Entity& polyline) {
  std::vector<Point3d> points;
  Database* db = polyline.database();
  if (db == nullptr)
    return points;
  for (ObjectId id : polyline.sub_entities()) {
    // Sub-entities of another kind are skipped, so an index into the result need not match one
    // into sub_entities().
    if (auto* vertex = db->object_as<Vertex>(id))
      points.push_back(vertex->position());
  }
  return points;
}

}  // namespace

std::vector<double> reals_of(const DbObject& object, std::string_view marker, int code) {
  std::vector<double> values;
  for (const DbObject::Span& span : object.subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (object.tag_code(i) == code)
        values.push_back(dxf::parse_real(object.tag_value(i)).value_or(0.0));
    }
  }
  return values;
}

std::vector<Point3d> points_of(const DbObject& object, std::string_view marker, int code) {
  std::vector<Point3d> points;
  for (const DbObject::Span& span : object.subclass_spans(marker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      if (object.tag_code(i) != code)
        continue;
      Point3d p{dxf::parse_real(object.tag_value(i)).value_or(0.0), 0, 0};
      // Y and z count just when they follow directly: 10, 20, 30 with values 1, 2, 3 give (1, 2,
      // 3), while a 10 followed by a 30 leaves both y and z at 0. The span's end bounds the look
      // ahead, so no coordinate comes from the next subclass.
      if (i + 1 < span.end && object.tag_code(i + 1) == code + 10) {
        p.y = dxf::parse_real(object.tag_value(i + 1)).value_or(0.0);
        if (i + 2 < span.end && object.tag_code(i + 2) == code + 20)
          p.z = dxf::parse_real(object.tag_value(i + 2)).value_or(0.0);
      }
      points.push_back(p);
    }
  }
  return points;
}

Vector3d Line::normal() const {
  return vector_of(*this, kMarker, 210, kZAxis);
}

Vector3d Ellipse::major_axis() const {
  return vector_of(*this, kMarker, 11, {1, 0, 0});
}
Vector3d Ellipse::normal() const {
  return vector_of(*this, kMarker, 210, kZAxis);
}
Vector3d Ellipse::minor_axis() const {
  // The normal is made unit length so that just the ratio scales the result: major axis (4, 0, 0),
  // normal (0, 0, 1) and ratio 0.5 give (0, 2, 0).
  return unit(normal()).cross(major_axis()) * radius_ratio();
}
double Ellipse::start_angle() const {
  double p = start_param();
  // The parameter is not the angle unless the ratio is 1: parameter 45 degrees with ratio 0.5
  // gives about 26.6 degrees. The result lies between -pi and pi.
  return std::atan2(radius_ratio() * std::sin(p), std::cos(p));
}
double Ellipse::end_angle() const {
  double p = end_param();
  return std::atan2(radius_ratio() * std::sin(p), std::cos(p));
}

// The returned reference is to the cache itself: a call after a tag change refills it, so points
// or iterators into it must not be held across an edit.
const std::vector<Polyline::Vertex>& Polyline::cached_vertices() const {
  // The flag marks a cache that was never filled, which the generation alone could not tell from
  // one read at generation 0.
  if (vertices_valid_ && vertices_generation_ == tags_generation())
    return vertices_;
  vertices_ = read_vertices();
  vertices_generation_ = tags_generation();
  vertices_valid_ = true;
  return vertices_;
}

// A group 10 opens a vertex and the 20, 40, 41 and 42 after it fill that vertex in any order,
// until the next 10. Groups that are absent leave 0.
std::vector<Polyline::Vertex> Polyline::read_vertices() const {
  std::vector<Vertex> out;
  for (const Span& span : subclass_spans(kMarker)) {
    for (size_t i = span.begin; i < span.end; ++i) {
      int code = tag_code(i);
      double value = 0;
      switch (code) {
        case 10:
          out.push_back(Vertex{{dxf::parse_real(tag_value(i)).value_or(0.0), 0}});
          break;
        case 20:
        case 40:
        case 41:
        case 42:
          // A width or bulge ahead of the first 10 belongs to no vertex, and back() on an empty
          // vector is undefined.
          if (out.empty())
            break;
          value = dxf::parse_real(tag_value(i)).value_or(0.0);
          if (code == 20)
            out.back().point.y = value;
          if (code == 40)
            out.back().start_width = value;
          if (code == 41)
            out.back().end_width = value;
          if (code == 42)
            out.back().bulge = value;
          break;
        default:
          break;
      }
    }
  }
  return out;
}

bool Polyline::has_width() const {
  for (const Vertex& v : cached_vertices()) {
    if (v.start_width != 0 || v.end_width != 0)
      return true;
  }
  // With no vertex width set, the polyline's single width in group 43 decides.
  return real(kMarker, 43, 0.0) != 0;
}

bool Polyline::has_bulges() const {
  for (const Vertex& v : cached_vertices()) {
    if (v.bulge != 0)
      return true;
  }
  return false;
}

std::optional<double> Polyline::get_constant_width() const {
  const std::vector<Vertex>& all = cached_vertices();
  bool any_width = false;
  for (const Vertex& v : all)
    any_width = any_width || v.start_width != 0 || v.end_width != 0;
  // An empty polyline also leaves here, so front() below has an element to read.
  if (!any_width)
    return real(kMarker, 43, 0.0);
  double width = all.front().start_width;
  for (const Vertex& v : all) {
    // Start and end widths must all equal the first one: vertices with widths 2/2 and 2/2 give 2,
    // but 2/2 and 0/0 give nullopt, even if the second is the last vertex of an open polyline.
    if (v.start_width != width || v.end_width != width)
      return std::nullopt;
  }
  return width;
}

std::optional<Point2d> Polyline::get_point_at(unsigned index) const {
  const std::vector<Vertex>& all = cached_vertices();
  if (index >= all.size())
    return std::nullopt;
  return all[index].point;
}

std::optional<double> Polyline::get_bulge_at(unsigned index) const {
  const std::vector<Vertex>& all = cached_vertices();
  if (index >= all.size())
    return std::nullopt;
  return all[index].bulge;
}

std::optional<std::pair<double, double>> Polyline::get_widths_at(unsigned index) const {
  const std::vector<Vertex>& all = cached_vertices();
  if (index >= all.size())
    return std::nullopt;
  return std::pair{all[index].start_width, all[index].end_width};
}

// Segment i runs from vertex i to the next. With three vertices, segment 2 returns to vertex 0 if
// the polyline is closed and is kPoint if it is open.
Polyline::SegType Polyline::seg_type(unsigned index) const {
  const std::vector<Vertex>& all = cached_vertices();
  if (index >= all.size())
    return SegType::kEmpty;
  bool last = index + 1 == all.size();
  // A lone vertex has no segment even when the closed flag is set.
  if (all.size() == 1 || (last && !is_closed()))
    return SegType::kPoint;
  const Vertex& a = all[index];
  const Vertex& b = all[last ? 0 : index + 1];
  // Tested before the bulge, since two equal points give a chord of no length, from which no arc
  // can be built.
  if (a.point.is_equal_to(b.point))
    return SegType::kCoincident;
  return a.bulge != 0 ? SegType::kArc : SegType::kLine;
}

std::optional<CircArc2d> Polyline::get_arc_seg_at(unsigned index) const {
  // This check also guards the arithmetic below: kArc means the index is in range, the bulge is
  // not 0 and the end points differ.
  if (seg_type(index) != SegType::kArc)
    return std::nullopt;
  const std::vector<Vertex>& all = cached_vertices();
  const Vertex& a = all[index];
  const Point2d& p1 = a.point;
  const Point2d& p2 = all[index + 1 == all.size() ? 0 : index + 1].point;
  double b = a.bulge;
  // The centre lies on the chord's perpendicular bisector; (1 - b^2) / 4b of the chord
  // vector turned by 90 degrees away from its midpoint.
  double f = (1 - b * b) / (4 * b);
  // From (0, 0) to (2, 0) with bulge 0.5, f is 0.375, the centre (1, 0.75) and the radius 1.25.
  // With bulge 1, f is 0 and the centre is the chord's midpoint, a half circle.
  Point2d center{(p1.x + p2.x) / 2 - (p2.y - p1.y) * f, (p1.y + p2.y) / 2 + (p2.x - p1.x) * f};
  CircArc2d arc;
  arc.center = center;
  arc.radius = center.distance_to(p1);
  double angle1 = std::atan2(p1.y - center.y, p1.x - center.x);
  double angle2 = std::atan2(p2.y - center.y, p2.x - center.x);
  // Angles run counter-clockwise: a clockwise segment (negative bulge) runs p2 to p1.
  arc.start_angle = b > 0 ? angle1 : angle2;
  arc.end_angle = b > 0 ? angle2 : angle1;
  return arc;
}

std::vector<Point3d> Polyline2d::vertex_points() const {
  return sub_vertex_points(*this);
}
std::vector<Point3d> Polyline3d::vertex_points() const {
  return sub_vertex_points(*this);
}

std::vector<const Vertex*> Polyline2d::vertex_entities() const {
  std::vector<const Vertex*> vertices;
  Database* db = database();
  if (db == nullptr)
    return vertices;
  for (ObjectId id : sub_entities()) {
    // The pointers are to objects looked up in the database; the caller must not delete them.
    if (const auto* vertex = db->object_as<Vertex>(id))
      vertices.push_back(vertex);
  }
  return vertices;
}

size_t Vertex::own_tag(int code) const {
  // The vertex's values follow the last subclass marker before them (AcDb2dVertex,
  // AcDb3dPolylineVertex, ...), so look for them anywhere after the head.
  bool past_head = false;
  const size_t n = tag_count();
  for (size_t i = 0; i < n; ++i) {
    // Extended data starts at 1001, and its groups must not be taken for the vertex's own.
    if (tag_code(i) == 1001)
      break;
    // The first subclass marker of whatever name ends the head, so the search is not tied to one
    // vertex subclass.
    if (tag_code(i) == 100)
      past_head = true;
    if (past_head && tag_code(i) == code)
      return i;
  }
  return kNotFound;
}

Point3d Vertex::position() const {
  const size_t i = own_tag(10);
  // A vertex without a location reads as the origin, so it still yields a point in
  // vertex_points().
  if (i == kNotFound)
    return {};
  const size_t n = tag_count();
  Point3d p{dxf::parse_real(tag_value(i)).value_or(0.0), 0, 0};
  if (i + 1 < n && tag_code(i + 1) == 20)
    p.y = dxf::parse_real(tag_value(i + 1)).value_or(0.0);
  if (i + 2 < n && tag_code(i + 2) == 30)
    p.z = dxf::parse_real(tag_value(i + 2)).value_or(0.0);
  return p;
}

std::optional<double> Vertex::own_real(int code) const {
  const size_t i = own_tag(code);
  if (i == kNotFound)
    return std::nullopt;
  // A group that is present but unreadable gives 0, not nullopt, so it still overrides the
  // polyline's default width.
  return dxf::parse_real(tag_value(i)).value_or(0.0);
}

int Vertex::vertex_flags() const {
  const size_t i = own_tag(70);
  return i == kNotFound ? 0 : static_cast<int>(dxf::parse_integer(tag_value(i)).value_or(0));
}

std::vector<Point3d> PolylineMesh::grip_points() const {
  constexpr int kMeshVertex = 64;
  constexpr int kPolyfaceRecord = 128;
  std::vector<Point3d> points;
  Database* db = database();
  if (db == nullptr)
    return points;
  for (ObjectId id : sub_entities()) {
    const auto* vertex = db->object_as<Vertex>(id);
    if (vertex == nullptr)
      continue;
    const int flags = vertex->vertex_flags();
    // Flags 128 alone mark a face record and are skipped; 192, which is 128 + 64, is a mesh vertex
    // and stays.
    if ((flags & kPolyfaceRecord) != 0 && (flags & kMeshVertex) == 0)
      continue;
    points.push_back(vertex->position());
  }
  return points;
}

int Spline::num_fit_points() const {
  return static_cast<int>(points_of(*this, kMarker, 11).size());
}

std::optional<Point3d> Spline::get_fit_point_at(int index) const {
  // Each call parses the whole list again; a loop over all indices does less work on one
  // fit_points() result.
  std::vector<Point3d> points = points_of(*this, kMarker, 11);
  if (index < 0 || static_cast<size_t>(index) >= points.size())
    return std::nullopt;
  return points[static_cast<size_t>(index)];
}

int Spline::num_control_points() const {
  return static_cast<int>(points_of(*this, kMarker, 10).size());
}

std::optional<Point3d> Spline::get_control_point_at(int index) const {
  std::vector<Point3d> points = points_of(*this, kMarker, 10);
  if (index < 0 || static_cast<size_t>(index) >= points.size())
    return std::nullopt;
  return points[static_cast<size_t>(index)];
}

Vector3d Xline::unit_dir() const {
  // An absent direction falls back to the x axis; one stored as zero stays zero.
  return unit(vector_of(*this, kMarker, 11, {1, 0, 0}));
}
Vector3d Ray::unit_dir() const {
  return unit(vector_of(*this, kMarker, 11, {1, 0, 0}));
}

std::vector<Point3d> Leader::vertices() const {
  return points_of(*this, kMarker, 10);
}

void register_curve_kinds(EntityKinds& kinds) {
  kinds.add<Line>("LINE");
  kinds.add<Circle>("CIRCLE");
  kinds.add<Arc>("ARC");
  kinds.add<Ellipse>("ELLIPSE");
  kinds.add<Polyline>("LWPOLYLINE");
  kinds.add<Vertex>("VERTEX");
  kinds.add<Spline>("SPLINE");
  kinds.add<Xline>("XLINE");
  kinds.add<Ray>("RAY");
  kinds.add<Leader>("LEADER");
  // Several polyline forms share this record name, so the subclass marker chooses. What is neither
  // 2D nor 3D becomes a mesh, which keeps its tags.
  kinds.add("POLYLINE", [](const RecordTags& tags, ObjectRoom room) {
    if (tags.has_marker(Polyline2d::kMarker))
      return make_in<Polyline2d>(room);
    if (tags.has_marker(Polyline3d::kMarker))
      return make_in<Polyline3d>(room);
    return make_in<PolylineMesh>(room);
  });
}

}  // namespace platform::cad
