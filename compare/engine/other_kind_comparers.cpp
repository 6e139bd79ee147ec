/*
 * Decides whether two entities differ in the few properties that belong to their class alone. It
 * tries one class after another on both entities, and the first class they share gives the answer.
 * Flags and texts compare exactly, while widths, bulges and sizes go through the settings'
 * ScalarsEqual. Nothing is kept between calls.
 */
#include "compare/engine/other_kind_comparers.h"

#include <string>
#include <vector>

#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/frame_entities.h"
#include "platform/cad/entities/outline_entities.h"

namespace cad = platform::cad;

namespace {

// Either pointer may be null after a false answer, so a and b may be used only when it is true.
template <class T>
bool BothOf(const cad::Entity& entity1, const cad::Entity& entity2, const T*& a, const T*& b) {
  a = dynamic_cast<const T*>(&entity1);
  b = dynamic_cast<const T*>(&entity2);
  return a != nullptr && b != nullptr;
}

// The closed flag, and per vertex its widths (the polyline's defaults where it gives none)
// and its bulge as scalars; the vertices' places are the grips.
bool OldPolylinesEqual(const cad::Polyline2d& a, const cad::Polyline2d& b,
                       const CompareSettings& s) {
  if (a.is_closed() != b.is_closed())
    return false;
  const std::vector<const cad::Vertex*> vertices1 = a.vertex_entities();
  const std::vector<const cad::Vertex*> vertices2 = b.vertex_entities();
  // The loop indexes both lists with one i, so the counts must match first.
  if (vertices1.size() != vertices2.size())
    return false;
  for (size_t i = 0; i < vertices1.size(); ++i) {
    const cad::Vertex& v1 = *vertices1[i];
    const cad::Vertex& v2 = *vertices2[i];
    // Each vertex falls back on its own polyline's default: a written width of 0.5 equals no width
    // in a polyline whose default is 0.5.
    if (!s.ScalarsEqual(v1.start_width().value_or(a.default_start_width()),
                        v2.start_width().value_or(b.default_start_width())) ||
        !s.ScalarsEqual(v1.end_width().value_or(a.default_end_width()),
                        v2.end_width().value_or(b.default_end_width())) ||
        !s.ScalarsEqual(v1.bulge(), v2.bulge()))
      return false;
  }
  return true;
}

}  // namespace

bool DimensionTextsEqual(const cad::Dimension& a, const cad::Dimension& b) {
  // Only the whole text "<>" becomes empty; "<> mm" stays as written and differs from " mm".
  auto shown = [](std::string text) { return text == "<>" ? std::string() : text; };
  return shown(a.dimension_text()) == shown(b.dimension_text());
}

bool OtherKindPropsEqual(const cad::Entity& entity1, const cad::Entity& entity2,
                         const CompareSettings& settings) {
  if (const cad::Polyline2d * a, *b; BothOf(entity1, entity2, a, b))
    return OldPolylinesEqual(*a, *b, settings);
  if (const cad::Polyline3d * a, *b; BothOf(entity1, entity2, a, b))
    return a->is_closed() == b->is_closed();
  if (const cad::Dimension * a, *b; BothOf(entity1, entity2, a, b))
    return DimensionTextsEqual(*a, *b);
  if (const cad::FeatureControlFrame * a, *b; BothOf(entity1, entity2, a, b))
    return a->text_string() == b->text_string();
  if (const cad::MLeader * a, *b; BothOf(entity1, entity2, a, b))
    return a->text_contents() == b->text_contents();
  if (const cad::Shape * a, *b; BothOf(entity1, entity2, a, b))
    return settings.ScalarsEqual(a->size(), b->size());
  // A pair of two different classes can end here too, so true does not prove that the classes
  // match.
  return true;
}
