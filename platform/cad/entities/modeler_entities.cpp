/*
 * Compares entities by the tags of their subclass and works out boxes for geometry that is kept as
 * data. The comparisons share same_subclass_tags and differ in the groups they leave out. A
 * modeler body gets its box from its decoded ACIS text. A proxy gets its box from its picture: the
 * hexadecimal chunks become bytes, and a walk over the sized commands grows the box from those it
 * can read.
 */
#include "platform/cad/entities/modeler_entities.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/cad/entities/acis_text.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/entity_kinds.h"

namespace platform::cad {

namespace {

// The proxy picture's commands this host reads (others are passed over by their size).
enum ProxyGraphicsCommand : std::uint32_t {
  kProxyExtents = 1,  // two corners
  kProxyCircle = 2,   // centre, radius, normal
  kProxyPolyline = 6,
  kProxyPolygon = 7,
};
constexpr size_t kProxyHeaderBytes = 8;  // total size, command count
// Size and type, four bytes each; the size counts this header too.
constexpr size_t kCommandHeaderBytes = 8;

// The reads do not check their range: call has for the same bytes first.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool has(size_t at, size_t count) const {
    // Subtracts instead of adding at and count, whose sum could overflow.
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  std::uint32_t u32(size_t at) const {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<unsigned char>(bytes_[at + static_cast<size_t>(i)]);
    return v;
  }
  // Doubles are written little-endian, as this machine holds them.
  double f64(size_t at) const {
    double v = 0;
    // Copied rather than cast to a pointer, since the offset need not be aligned for a double.
    std::memcpy(&v, bytes_.data() + at, sizeof v);
    return v;
  }
  Point3d point(size_t at) const { return {f64(at), f64(at + 8), f64(at + 16)}; }

 private:
  std::string_view bytes_;
};

// Drops a point with any NaN or infinite coordinate, so that one bad value cannot spoil the box,
// which stays empty until a finite point comes.
void grow(std::optional<Extents3d>& box, const Point3d& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
    return;
  if (!box)
    box = Extents3d{p, p};
  else
    box->add(p);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

}  // namespace

// Order and spelling count: 1.0 and 1.00 differ. Two objects without the subclass compare as the
// same.
bool same_subclass_tags(const DbObject& a, const DbObject& b, std::string_view marker,
                        bool (*skipped)(int code)) {
  auto collect = [&](const DbObject& object) {
    std::vector<std::pair<int, std::string_view>> kept;
    for (const DbObject::Span& span : object.subclass_spans(marker)) {
      for (size_t i = span.begin; i < span.end; ++i) {
        if (skipped == nullptr || !skipped(object.tag_code(i)))
          kept.emplace_back(object.tag_code(i), object.tag_value(i));
      }
    }
    return kept;
  };
  return collect(a) == collect(b);
}

std::string ModelerGeometry::sat_text() const {
  return modeler_sat_text(*this);
}

std::optional<Extents3d> ModelerGeometry::geom_extents() const {
  return sat_extents(sat_text());
}

bool ModelerGeometry::has_same_data(const Entity& other) const {
  // The exact comparison comes first, as it spares decoding both texts.
  if (same_subclass_tags(*this, other, kMarker))
    return true;
  // The ACIS text apart, the tags must be the same; the text may differ in its header's
  // writer and date alone.
  auto acis_text = [](int code) { return code == 1 || code == 3; };
  return same_subclass_tags(*this, other, kMarker, acis_text) &&
         same_acis_text(sat_text(), modeler_sat_text(other));
}

std::vector<Point3d> SubDMesh::grip_points() const {
  return points_of(*this, kMarker, 10);
}

bool SubDMesh::has_same_data(const Entity& other) const {
  // The vertices are the grips; faces, edges, creases and levels are the data.
  auto vertex = [](int code) { return code == 10 || code == 20 || code == 30; };
  // The vertex count (92) is still compared, so a moved vertex leaves the data the same but an
  // added one does not.
  return same_subclass_tags(*this, other, kMarker, vertex);
}

std::string ProxyEntity::graphics() const {
  std::string bytes;
  for (const DbObject::Span& span : subclass_spans(kMarker)) {
    bool in_graphics = false;
    for (size_t i = span.begin; i < span.end; ++i) {
      const int code = tag_code(i);
      if (code == 92) {
        in_graphics = true;
        continue;
      }
      // Only the 310 run right after a 92 is the picture; a 93 ends it, which keeps the entity's
      // data out.
      if (code != 310) {
        in_graphics = false;
        continue;
      }
      if (!in_graphics)
        continue;
      std::string_view hex = tag_value(i);
      // A last odd digit is ignored, and a character that is not a digit drops the rest of its
      // chunk only. "4A" gives 4 * 16 + 10 = 74.
      for (size_t k = 0; k + 1 < hex.size(); k += 2) {
        int high = hex_digit(hex[k]);
        int low = hex_digit(hex[k + 1]);
        if (high < 0 || low < 0)
          break;
        bytes += static_cast<char>(high * 16 + low);
      }
    }
  }
  return bytes;
}

std::optional<Extents3d> ProxyEntity::geom_extents() const {
  const std::string bytes = graphics();
  const ByteReader in(bytes);
  std::optional<Extents3d> box;
  size_t at = kProxyHeaderBytes;
  while (in.has(at, kCommandHeaderBytes)) {
    const std::uint32_t size = in.u32(at);
    const std::uint32_t type = in.u32(at + 4);
    // A size of 0 would loop here forever, and one past the end would read outside the bytes;
    // either ends the walk with the box so far.
    if (size < kCommandHeaderBytes || !in.has(at, size))
      break;
    const size_t data = at + kCommandHeaderBytes;
    // Stated extents replace whatever the earlier commands gave and end the walk.
    if (type == kProxyExtents && size >= kCommandHeaderBytes + 48) {
      std::optional<Extents3d> stated;
      grow(stated, in.point(data));
      grow(stated, in.point(data + 24));
      return stated;
    }
    if (type == kProxyCircle && size >= kCommandHeaderBytes + 32) {
      const Point3d c = in.point(data);
      const double r = in.f64(data + 24);
      // The normal is not read: the box is taken flat in x and y, so centre (5, 5) and radius 2
      // give (3, 3) to (7, 7).
      grow(box, {c.x - r, c.y - r, c.z});
      grow(box, {c.x + r, c.y + r, c.z});
    } else if ((type == kProxyPolyline || type == kProxyPolygon) && in.has(data, 4)) {
      const std::uint32_t count = in.u32(data);
      // The count is held to the command's own bytes: a size of 60 leaves 52, room for the count
      // and two points even if it says five.
      for (std::uint32_t k = 0; k < count && in.has(data + 4 + 24 * size_t{k}, 24) &&
                                4 + 24 * size_t{k} + 24 <= size - kCommandHeaderBytes;
           ++k)
        grow(box, in.point(data + 4 + 24 * size_t{k}));
    }
    at += size;
  }
  return box;
}

bool ProxyEntity::has_same_data(const Entity& other) const {
  return same_subclass_tags(*this, other, kMarker);
}

void register_modeler_kinds(EntityKinds& kinds) {
  kinds.add<Solid3d>("3DSOLID");
  kinds.add<Region>("REGION");
  kinds.add<Body>("BODY");
  kinds.add<SubDMesh>("MESH");
  kinds.add<ProxyEntity>("ACAD_PROXY_ENTITY");
}

}  // namespace platform::cad
