#include "compare/engine/entity_dump.h"

#include <cstdint>

#include "compare/engine/compare_host.h"
#include "compare/engine/entity_kinds.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/text/format.h"

namespace cad = platform::cad;
using platform::text::format;

namespace {

// The header of each kind that prints a block; null for the dimensions.
const char* HeaderOf(int kind) {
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
    default:
      return nullptr;  // dimensions and every other kind
  }
}

std::string PointLine(const char* format_text, const cad::Point3d& p) {
  return format(format_text, p.x, p.y, p.z);
}

std::string PropertyLines(const cad::Entity& entity, int kind) {
  std::string out;
  if (kind == kKindLine) {
    const auto& line = static_cast<const cad::Line&>(entity);
    out += PointLine("\n==起点:%.4f  %.4f  %.4f\n", line.start_point());
    out += PointLine("\n==终点:%.4f  %.4f  %.4f\n", line.end_point());
    out += format("\n==厚度:%.4f\n", line.thickness());
  } else if (kind == kKindText) {
    const auto& text = static_cast<const cad::Text&>(entity);
    out += PointLine("\n==位置:%.4f  %.4f  %.4f\n", text.position());
    out += format("\n==内容:%s\n", text.text_string().c_str());
    out += format("\n==高度:%.4f", text.height());
    out += format("\t角度:%.4f", text.rotation());
    out += format("\t比例:%.4f", text.width_factor());
    out += format("\t样式:%s", GetSymbolRecordName(text.text_style()).c_str());
    out += format("\t角度:%.4f", text.rotation());
    out += format("\t倾斜:%.4f\n", text.oblique());
  } else if (kind == kKindPolyline) {
    const auto& polyline = static_cast<const cad::Polyline&>(entity);
    out += format("\n==厚度:%.4f\n", polyline.thickness());
    // Without a constant width the query leaves the value as it was: 0.
    out += format("\n==宽度:%.4f\n", polyline.get_constant_width().value_or(0.0));
    out += polyline.is_closed() ? "\n==闭合\n" : "\n==不闭合\n";
    out += format("\n==端点数:%d\n", static_cast<int>(polyline.num_verts()));
  } else if (kind == kKindCircle) {
    const auto& circle = static_cast<const cad::Circle&>(entity);
    out += PointLine("\n==位置:%.4f  %.4f  %.4f\n", circle.center());
    out += format("\n==半径:%.4f\n", circle.radius());
    out += format("\n==宽度:%.4f\n", circle.thickness());
  } else if (kind == kKindMText) {
    const auto& mtext = static_cast<const cad::MText&>(entity);
    out += PointLine("\n==位置:%.4f  %.4f  %.4f\n", mtext.location());
    out += format("\n==内容:%s\n", mtext.contents().c_str());
    out += format("\t==高度:%.4f", mtext.text_height());
    out += format("\t角度:%.4f", mtext.rotation());
    out += format("\t比例:%.4f", mtext.line_spacing_factor());
    out += format("\t样式:%s", GetSymbolRecordName(mtext.text_style()).c_str());
    out += format("\t实际高度:%.4f", mtext.actual_height());
    out += format("\t实际宽度:%.4f\n", mtext.actual_width());
  }
  return out;
}

}  // namespace

std::string GetSymbolRecordName(cad::ObjectId id) {
  cad::Database* db = id.database();
  if (db == nullptr)
    return {};
  platform::Result<cad::SymbolTableRecord*> record =
      db->open<cad::SymbolTableRecord>(id, cad::OpenMode::kForRead);
  if (!record.ok())
    return {};
  std::string name = record.value()->name();
  // Closing fails only for an object that is not open, and then nothing is left to close.
  (void)db->close(id);
  return name;
}

int DumpEntityProperties(CCompareHost& host, const cad::Entity* entity, int nDrawing) {
  if (entity == nullptr)
    return 0;
  host.Highlight(entity);
  const int kind = GetEntityKind(entity);
  const char* header = HeaderOf(kind);
  if (header == nullptr)
    return 0;
  // The low 32 bits of the id's old-style numeric value.
  const auto id = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(entity->object_id().as_old_id())));
  host.Print("\n\n=======================\n" + format(header, nDrawing, id) +
             PropertyLines(*entity, kind));
  return 0;
}
