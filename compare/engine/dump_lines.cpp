/*
 * Builds the text that describes an entity in a dump: a header format chosen by DumpHeaderOf and
 * the property lines from DumpPropertyLines. Both switch on the kind number, which the caller
 * supplies and which must fit the entity's class. Kinds with a class of their own go to one
 * builder each, while the other kind and the dimensions are told apart by the object's run-time
 * class. Nothing is printed here; the strings go back to the caller. The text builders also look
 * up the name of the text style, which opens and closes a database record.
 */
#include "compare/engine/dump_lines.h"

#include <vector>

#include "compare/engine/entity_kinds.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/dimensions.h"
#include "platform/cad/entities/frame_entities.h"
#include "platform/cad/entities/other_entities.h"
#include "platform/cad/entities/outline_entities.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/text/format.h"

namespace cad = platform::cad;
using platform::text::format;

namespace {

// Relies on the dimension kinds being numbered without a gap between these two constants: a kind
// inserted within the span is treated as a dimension everywhere in the dump.
bool IsDimensionKind(int kind) {
  return kind >= kKind2LineAngularDimension && kind <= kKindRadialDimensionLarge;
}

// The kinds of the other kind (66) that have properties a person reads.
const char* OtherKindHeaderOf(const cad::Entity& entity) {
  // The kind number does not tell these classes apart, so each is tried in turn and the first
  // match wins.
  if (dynamic_cast<const cad::Polyline2d*>(&entity) != nullptr)
    return "\n==二维多段线(%d):%d==\n";
  if (dynamic_cast<const cad::Polyline3d*>(&entity) != nullptr)
    return "\n==三维多段线(%d):%d==\n";
  if (dynamic_cast<const cad::Dimension*>(&entity) != nullptr)
    return "\n==标注(%d):%d==\n";
  if (dynamic_cast<const cad::FeatureControlFrame*>(&entity) != nullptr)
    return "\n==形位公差(%d):%d==\n";
  if (dynamic_cast<const cad::MLeader*>(&entity) != nullptr)
    return "\n==多重引线(%d):%d==\n";
  if (dynamic_cast<const cad::Shape*>(&entity) != nullptr)
    return "\n==形(%d):%d==\n";
  // Null tells the caller that there is no header; OtherKindLines gives an empty string for the
  // same entities.
  return nullptr;
}

// The format must hold exactly three floating-point conversions, because x, y and z are passed
// whatever it says.
std::string PointLine(const char* format_text, const cad::Point3d& p) {
  return format(format_text, p.x, p.y, p.z);
}

// Puts two spaces between the numbers and none at the ends: 1 and 0.5 give "1.0000  0.5000". An
// empty list gives an empty string.
std::string NumberList(const std::vector<double>& values) {
  std::string out;
  for (double value : values)
    out += (out.empty() ? "" : "  ") + format("%.4f", value);
  return out;
}

std::string LineLines(const cad::Line& line) {
  return PointLine("\n==起点:%.4f  %.4f  %.4f\n", line.start_point()) +
         PointLine("\n==终点:%.4f  %.4f  %.4f\n", line.end_point()) +
         format("\n==厚度:%.4f\n", line.thickness());
}

// Height to slant share one output line, parted by tabs, and the last piece alone ends it; a piece
// added at the end has to take over the newline. The content is passed as an argument and not
// joined to the format, so a percent sign in a drawing's text is copied as it stands.
std::string TextLines(const cad::Text& text) {
  return PointLine("\n==位置:%.4f  %.4f  %.4f\n", text.position()) +
         format("\n==内容:%s\n", text.text_string().c_str()) +
         format("\n==高度:%.4f", text.height()) + format("\t角度:%.4f", text.rotation()) +
         format("\t比例:%.4f", text.width_factor()) +
         format("\t样式:%s", GetSymbolRecordName(text.text_style()).c_str()) +
         format("\t角度:%.4f", text.rotation()) + format("\t倾斜:%.4f\n", text.oblique());
}

std::string PolylineLines(const cad::Polyline& polyline) {
  // Without a constant width the query leaves the value as it was: 0.
  return format("\n==厚度:%.4f\n", polyline.thickness()) +
         format("\n==宽度:%.4f\n", polyline.get_constant_width().value_or(0.0)) +
         (polyline.is_closed() ? "\n==闭合\n" : "\n==不闭合\n") +
         format("\n==端点数:%d\n", static_cast<int>(polyline.num_verts()));
}

std::string CircleLines(const cad::Circle& circle) {
  return PointLine("\n==位置:%.4f  %.4f  %.4f\n", circle.center()) +
         format("\n==半径:%.4f\n", circle.radius()) + format("\n==宽度:%.4f\n", circle.thickness());
}

// The ratio printed here is the line spacing factor, whereas TextLines puts the width factor under
// the same label.
std::string MTextLines(const cad::MText& mtext) {
  return PointLine("\n==位置:%.4f  %.4f  %.4f\n", mtext.location()) +
         format("\n==内容:%s\n", mtext.contents().c_str()) +
         format("\t==高度:%.4f", mtext.text_height()) + format("\t角度:%.4f", mtext.rotation()) +
         format("\t比例:%.4f", mtext.line_spacing_factor()) +
         format("\t样式:%s", GetSymbolRecordName(mtext.text_style()).c_str()) +
         format("\t实际高度:%.4f", mtext.actual_height()) +
         format("\t实际宽度:%.4f\n", mtext.actual_width());
}

// The angles are printed as the arc returns them, without conversion.
std::string ArcLines(const cad::Arc& arc) {
  return PointLine("\n==圆心:%.4f  %.4f  %.4f\n", arc.center()) +
         format("\n==半径:%.4f\n", arc.radius()) +
         format("\n==起始角度:%.4f\t终止角度:%.4f\n", arc.start_angle(), arc.end_angle()) +
         format("\n==厚度:%.4f\n", arc.thickness());
}

std::string HatchLines(const cad::Hatch& hatch) {
  std::string out = format("\n==图案:%s\n", hatch.pattern_name().c_str()) +
                    format("\n==类型:%d\t样式:%d\n", hatch.pattern_type(), hatch.hatch_style()) +
                    format("\n==角度:%.4f\t比例:%.4f\t间距:%.4f\n", hatch.pattern_angle(),
                           hatch.pattern_scale(), hatch.pattern_space()) +
                    format("\n==边界数:%d\n", hatch.num_loops());
  // A hatch without extents just lacks this line. The box is printed flat, as minimum x and y and
  // then maximum x and y; z is left out.
  if (std::optional<cad::Extents3d> box = hatch.geom_extents()) {
    out += format("\n==范围:%.4f  %.4f  %.4f  %.4f\n", box->min_point.x, box->min_point.y,
                  box->max_point.x, box->max_point.y);
  }
  return out;
}

std::string BlockReferenceLines(const cad::BlockReference& reference) {
  const cad::Scale3d scale = reference.scale_factors();
  std::string out = format("\n==块名:%s\n", reference.block_name().c_str()) +
                    PointLine("\n==位置:%.4f  %.4f  %.4f\n", reference.position()) +
                    format("\n==角度:%.4f\t比例:%.4f  %.4f  %.4f\n", reference.rotation(), scale.x,
                           scale.y, scale.z);
  // A block grid arrives under the same kind as a single reference, so its class has to be asked
  // for before rows, columns and spacings can be read.
  if (const auto* grid = dynamic_cast<const cad::MInsertBlock*>(&reference)) {
    out += format("\n==行数:%d\t列数:%d\t行距:%.4f\t列距:%.4f\n", grid->rows(), grid->columns(),
                  grid->row_spacing(), grid->column_spacing());
  }
  for (const cad::Attribute* attribute : reference.attributes())
    out += format("\n==属性:%s=%s\n", attribute->tag().c_str(), attribute->text_string().c_str());
  return out;
}

std::string SplineLines(const cad::Spline& spline) {
  std::string out = format("\n==阶数:%d\t拟合公差:%.4f\n", spline.degree(), spline.fit_tolerance());
  for (const cad::Point3d& p : spline.fit_points())
    out += PointLine("\n==拟合点:%.4f  %.4f  %.4f\n", p);
  for (const cad::Point3d& p : spline.control_points())
    out += PointLine("\n==控制点:%.4f  %.4f  %.4f\n", p);
  // The weights line is dropped when there are none, but the knots line below is written even with
  // an empty list.
  if (std::vector<double> weights = spline.weights(); !weights.empty())
    out += "\n==权值:" + NumberList(weights) + "\n";
  return out + "\n==节点:" + NumberList(spline.knots()) + "\n";
}

std::string FaceLines(const cad::Face& face) {
  std::string out;
  for (const cad::Point3d& corner : face.corners())
    out += PointLine("\n==角点:%.4f  %.4f  %.4f\n", corner);
  return out + format("\n==不可见边:%d\n", face.invisible_edges());
}

// Handles the two polyline classes whose vertices are listed one by one, and gives an empty string
// for any other entity. OtherKindLines relies on that when it ends here.
std::string OldPolylineLines(const cad::Entity& entity) {
  std::string out;
  if (const auto* polyline = dynamic_cast<const cad::Polyline2d*>(&entity)) {
    const std::vector<const cad::Vertex*> vertices = polyline->vertex_entities();
    out += polyline->is_closed() ? "\n==闭合\n" : "\n==不闭合\n";
    // The cast is needed because %d reads an int, while size() gives a wider type on 64-bit
    // builds.
    out += format("\n==端点数:%d\n", static_cast<int>(vertices.size()));
    for (const cad::Vertex* vertex : vertices) {
      // A width the vertex does not carry falls back to the polyline's default. With defaults of
      // 0.5, a vertex that has a start width of 0.2 and no end width prints "0.2000  0.5000". The
      // point's format has no closing newline, so that widths and bulge follow on the same line.
      out += PointLine("\n==端点:%.4f  %.4f  %.4f", vertex->position()) +
             format("\t宽度:%.4f  %.4f",
                    vertex->start_width().value_or(polyline->default_start_width()),
                    vertex->end_width().value_or(polyline->default_end_width())) +
             format("\t凸度:%.4f\n", vertex->bulge());
    }
  } else if (const auto* polyline3d = dynamic_cast<const cad::Polyline3d*>(&entity)) {
    const std::vector<cad::Point3d> points = polyline3d->vertex_points();
    out += polyline3d->is_closed() ? "\n==闭合\n" : "\n==不闭合\n";
    out += format("\n==端点数:%d\n", static_cast<int>(points.size()));
    for (const cad::Point3d& p : points)
      out += PointLine("\n==端点:%.4f  %.4f  %.4f\n", p);
  }
  return out;
}

// Serves both the other kind and the dimension kinds, so it finds the class itself and does not
// depend on the kind number.
std::string OtherKindLines(const cad::Entity& entity) {
  if (const auto* dimension = dynamic_cast<const cad::Dimension*>(&entity))
    return format("\n==文字替代:%s\n", dimension->dimension_text().c_str());
  if (const auto* frame = dynamic_cast<const cad::FeatureControlFrame*>(&entity)) {
    return PointLine("\n==位置:%.4f  %.4f  %.4f\n", frame->location()) +
           format("\n==内容:%s\n", frame->text_string().c_str());
  }
  if (const auto* leader = dynamic_cast<const cad::MLeader*>(&entity))
    return format("\n==内容:%s\n", leader->text_contents().c_str());
  if (const auto* shape = dynamic_cast<const cad::Shape*>(&entity)) {
    return PointLine("\n==位置:%.4f  %.4f  %.4f\n", shape->position()) +
           format("\n==名称:%s\n", shape->name().c_str()) +
           format("\n==大小:%.4f\n", shape->size());
  }
  return OldPolylineLines(entity);
}

}  // namespace

// Answers an empty string when the id belongs to no database or the record cannot be opened, so a
// dump goes on with a blank style name.
std::string GetSymbolRecordName(cad::ObjectId id) {
  cad::Database* db = id.database();
  if (db == nullptr)
    return {};
  platform::Result<cad::SymbolTableRecord*> record =
      db->open<cad::SymbolTableRecord>(id, cad::OpenMode::kForRead);
  if (!record.ok())
    return {};
  // The name is copied while the record is open; the record pointer is not used after the close.
  std::string name = record.value()->name();
  // Closing fails only for an object that is not open, and then nothing is left to close.
  (void)db->close(id);
  return name;
}

// The result is a string literal that the caller must not free, with two %d places left for the
// caller to fill. It can be null, so test it before formatting. The entity itself is looked at for
// the other kind alone.
const char* DumpHeaderOf(const cad::Entity& entity, int kind) {
  switch (kind) {
    case kKindLine:
      return "\n==单线(%d):%d==\n";
    case kKindText:
      return "\n==文字(%d):%d==\n";
    case kKindPolyline:
      return "\n==多线(%d):%d==\n";
    case kKindArc:
      return "\n==圆弧(%d):%d==\n";
    case kKindCircle:
      return "\n==圆(%d):%d==\n";
    case kKindEllipse:
      return "\n==椭圆(%d):%d==\n";
    case kKindHatch:
      return "\n==填充(%d):%d==\n";
    case kKindMline:
      return "\n==多线段(%d):%d==\n";
    case kKindMText:
      return "\n==多行文字(%d):%d==\n";
    case kKindPoint:
      return "\n==点(%d):%d==\n";
    case kKindBlockReference:
      return "\n==块(%d):%d==\n";
    case kKindLeader:
      return "\n==Leader(%d):%d==\n";
    case kKindSpline:
      return "\n==拟合线(%d):%d==\n";
    case kKindXline:
      return "\n==射线(%d):%d==\n";
    case kKindFace:
      return "\n==面(%d):%d==\n";
    case kKindOther:
      return OtherKindHeaderOf(entity);
    default:
      // The dimension kinds are a span of numbers, so they are tested here as a range instead of
      // by a case each.
      return IsDimensionKind(kind) ? "\n==标注(%d):%d==\n" : nullptr;
  }
}

// The casts are unchecked: a kind that does not belong to the entity's class leads to undefined
// behaviour, not to an empty result. When adding a case, make sure that the kind stands for
// exactly that class or classes derived from it.
std::string DumpPropertyLines(const cad::Entity& entity, int kind) {
  switch (kind) {
    case kKindLine:
      return LineLines(static_cast<const cad::Line&>(entity));
    case kKindText:
      return TextLines(static_cast<const cad::Text&>(entity));
    case kKindPolyline:
      return PolylineLines(static_cast<const cad::Polyline&>(entity));
    case kKindCircle:
      return CircleLines(static_cast<const cad::Circle&>(entity));
    case kKindMText:
      return MTextLines(static_cast<const cad::MText&>(entity));
    case kKindArc:
      return ArcLines(static_cast<const cad::Arc&>(entity));
    case kKindHatch:
      return HatchLines(static_cast<const cad::Hatch&>(entity));
    case kKindBlockReference:
      return BlockReferenceLines(static_cast<const cad::BlockReference&>(entity));
    case kKindSpline:
      return SplineLines(static_cast<const cad::Spline&>(entity));
    case kKindFace:
      return FaceLines(static_cast<const cad::Face&>(entity));
    case kKindOther:
      return OtherKindLines(entity);
    default:
      // Ellipse, mline, point, leader and xline end here with an empty string, although
      // DumpHeaderOf has a header for them; their dump gets no property lines from this function.
      // Dimensions go on to OtherKindLines, whose first test catches them.
      return IsDimensionKind(kind) ? OtherKindLines(entity) : std::string();
  }
}
