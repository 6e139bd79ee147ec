/*
 * Turns a text into an EAN-13 or QR symbol made of wide polylines and single-line texts, and
 * appends them to the drawing's current space. Both draw methods encode first and add nothing when
 * that fails. EAN geometry is laid out in symbol units with y running down, and ToDrawing maps it
 * to the drawing, while QR modules are placed in drawing units directly. New entities go through
 * AddBarcodeEntity, which records their ids, and the EAN path turns the finished symbol by walking
 * that list last.
 */
#include "cadplugin/tools/barcode/barcode_class.h"

#include <cmath>
#include <memory>

#include "cadplugin/tools/barcode/ean13.h"
#include "cadplugin/tools/barcode/qr_encoder.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/plot/canvas/text_metrics.h"
#include "platform/text/encoding.h"

using platform::cad::Point3d;
namespace dxf = platform::cad::dxf;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kColorByBlock = 0;

void AppendPoint(std::vector<dxf::Tag>& tags, int code, double x, double y, bool with_z,
                 double z = 0.0) {
  tags.push_back(dxf::real_tag(code, x));
  tags.push_back(dxf::real_tag(code + 10, y));
  if (with_z)
    tags.push_back(dxf::real_tag(code + 20, z));
}

// Turns p counterclockwise for a positive angle in radians, in the xy plane only; z passes through
// unchanged.
Point3d Rotated(const Point3d& p, const Point3d& origin, double angle) {
  double dx = p.x - origin.x, dy = p.y - origin.y;
  return {origin.x + dx * std::cos(angle) - dy * std::sin(angle),
          origin.y + dx * std::sin(angle) + dy * std::cos(angle), p.z};
}

}  // namespace

// Flips y, since symbol y grows downwards and drawing y upwards. With the default reference
// height, y = 0 lands 0.75 * 58 = 43.5 units above the origin, y = 36 at 7.5 and y = 44 at -0.5,
// each times the scale.
Point3d CBarcodeClass::ToDrawing(double x, double y) const {
  return {(x - m_dXShift) * m_dScale + m_ptOrigin.x,
          (0.75 * m_dRefHeight - y) * m_dScale + m_ptOrigin.y, m_ptOrigin.z};
}

std::vector<dxf::Tag> CBarcodeClass::EntityTags() const {
  std::vector<dxf::Tag> tags{{100, "AcDbEntity"}};
  std::string layer = "0";
  // An id that resolves to no table record falls back to the drawing's current layer, and to "0"
  // when the header names none.
  if (auto* record = m_pDatabase->object_as<platform::cad::SymbolTableRecord>(m_layerId)) {
    layer = record->name();
  } else {
    layer = m_pDatabase->header_text("$CLAYER", "0");
  }
  tags.push_back({8, layer});
  tags.push_back(dxf::integer_tag(62, kColorByBlock));
  return tags;
}

platform::Result<platform::cad::ObjectId> CBarcodeClass::AddBarcodeEntity(
    const char* dxfName, std::vector<dxf::Tag> tags) {
  platform::cad::ObjectId space = m_pDatabase->header_integer("$TILEMODE", 1) == 0
                                      ? m_pDatabase->paper_space_id()
                                      : m_pDatabase->model_space_id();
  auto id = m_pDatabase->append_entity(platform::cad::new_entity(dxfName, std::move(tags)), space);
  if (id.ok())
    m_createdIds.push_back(id.value());
  return id;
}

void CBarcodeClass::AddPolyline(const Point3d& a, const Point3d& b, double width) {
  std::vector<dxf::Tag> tags = EntityTags();
  tags.push_back({100, "AcDbPolyline"});
  tags.push_back(dxf::integer_tag(90, 2));
  tags.push_back(dxf::integer_tag(70, 0));
  tags.push_back(dxf::real_tag(43, width));  // constant width
  // The vertices carry only x and y, so the height goes into the one elevation tag. It is taken
  // from a, so both ends must share the same z.
  if (a.z != 0.0)
    tags.push_back(dxf::real_tag(38, a.z));
  AppendPoint(tags, 10, a.x, a.y, false);
  AppendPoint(tags, 10, b.x, b.y, false);
  // Appending fails only for an owner that is no block, and the space always is one.
  (void)AddBarcodeEntity("LWPOLYLINE", std::move(tags));
}

// A horizontal segment as long as it is wide paints a filled square around the centre.
void CBarcodeClass::AddSquareModule(const Point3d& centre, double side) {
  AddPolyline({centre.x - side / 2, centre.y, centre.z}, {centre.x + side / 2, centre.y, centre.z},
              side);
}

// The x is the bar's centre line. The width is exactly one module, so neighbouring dark modules
// touch and read as one wider bar.
void CBarcodeClass::AddBar(double x, double y1, double y2) {
  AddPolyline(ToDrawing(x, y1), ToDrawing(x, y2), m_dModuleWidth * m_dScale);
}

platform::Result<platform::cad::ObjectId> CBarcodeClass::AddDigitText(const Point3d& position,
                                                                      const std::string& text,
                                                                      double height,
                                                                      double widthFactor) {
  std::vector<dxf::Tag> tags = EntityTags();
  tags.push_back({100, "AcDbText"});
  AppendPoint(tags, 10, position.x, position.y, true, position.z);
  tags.push_back(dxf::real_tag(40, height));
  tags.push_back({1, text});
  if (widthFactor > 0 && widthFactor != 1.0)
    tags.push_back(dxf::real_tag(41, widthFactor));
  if (auto* style = m_pDatabase->object_as<platform::cad::SymbolTableRecord>(m_textStyleId)) {
    tags.push_back({7, style->name()});
  }
  // DXF expects the AcDbText marker twice in a TEXT entity, the second one opening the group that
  // holds the vertical alignment.
  tags.push_back({100, "AcDbText"});
  return AddBarcodeEntity("TEXT", std::move(tags));
}

platform::Result<platform::cad::ObjectId> CBarcodeClass::AddCaptionText(const Point3d& position,
                                                                        const std::string& text,
                                                                        double height) {
  return AddDigitText(position, text, height, 1.0);
}

// Relies on m_createdIds holding just the entities to turn. Each call adds the angle to what is
// already there, so it must run once per symbol.
void CBarcodeClass::RotateCreatedEntities(double angle) {
  for (platform::cad::ObjectId id : m_createdIds) {
    if (auto* polyline = m_pDatabase->object_as<platform::cad::Polyline>(id)) {
      auto& tags = polyline->mutable_tags();
      for (size_t i = 0; i + 1 < tags.size(); ++i) {
        // A vertex is a 10 tag directly followed by its 20 tag. Both are replaced in place, and
        // the elevation tag stays as it is because the turn is about the z axis.
        if (tags[i].code != 10 || tags[i + 1].code != 20)
          continue;
        Point3d p{*dxf::parse_real(tags[i].value), *dxf::parse_real(tags[i + 1].value), 0};
        Point3d q = Rotated(p, m_ptOrigin, angle);
        tags[i] = dxf::real_tag(10, q.x);
        tags[i + 1] = dxf::real_tag(20, q.y);
      }
    } else if (auto* text = m_pDatabase->object_as<platform::cad::Text>(id)) {
      text->set_position(Rotated(text->position(), m_ptOrigin, angle));
      // The rotation is read in radians, but group 50 stores degrees.
      text->set_real(platform::cad::Text::kMarker, 50, (text->rotation() + angle) * 180.0 / kPi);
    }
  }
}

std::string CBarcodeClass::DrawEan13(const std::string& strText) {
  auto symbol = ean13::Encode(strText);
  if (!symbol || !m_pDatabase)
    return std::string();
  m_nDigits = symbol->digits;
  std::string result = strText + static_cast<char>('0' + m_nDigits[12]);
  // Emptied so that the final rotation turns this symbol only and leaves entities from an earlier
  // call where they are.
  m_createdIds.clear();

  const double m = m_dModuleWidth;
  for (int n = 0; n < ean13::kModuleCount; ++n) {
    if (!symbol->dark[static_cast<size_t>(n)])
      continue;
    bool guard = symbol->guard[static_cast<size_t>(n)];
    // Module n is centred at n + 9 module widths, so the symbol runs from 9 * 2.7 = 24.3 to 103 *
    // 2.7 = 278.1 with the default width.
    AddBar((n + 9) * m, 0.0, guard ? m_dGuardBarHeight : m_dBarHeight);
  }

  const double height = m_dTextHeight * m_dScale;
  // In symbol units, unlike the height above, because ToDrawing applies the scale. The defaults
  // give 6 + 36 + 1 = 43, which is 0.5 above the origin, so the guard bars reach just below the
  // digits' baseline.
  const double baseline = m_dTextHeight + m_dBarHeight + 1;
  if (m_nShowDigits == 1) {
    auto digits = [&](int from, int to) {
      std::string text;
      for (int i = from; i <= to; ++i)
        text += static_cast<char>('0' + m_nDigits[static_cast<size_t>(i)]);
      return text;
    };
    Point3d first = ToDrawing(7 * m, baseline);
    // The shift is added after the mapping, in drawing units, so the scaled text height is the
    // right factor.
    first.x += m_dFirstDigitShift * height;
    // Appending fails only for an owner that is no block, and the space always is one.
    (void)AddDigitText(first, digits(0, 0), height, m_dDigitWidthFactor);
    (void)AddDigitText(ToDrawing(15 * m, baseline), digits(1, 6), height, m_dDigitWidthFactor);
    (void)AddDigitText(ToDrawing(61 * m, baseline), digits(7, 12), height, m_dDigitWidthFactor);
  }
  if (m_nShowCaption == 1 && !m_strCaption.empty()) {
    Point3d at = ToDrawing(7 * m, baseline);
    at.x += m_dCaptionXShift * height;
    at.y += m_dCaptionYShift * height;
    // A zero or negative factor means 7.5 text heights.
    double factor = m_dCaptionHeightFactor > 0 ? m_dCaptionHeightFactor : 7.5;
    double caption_height = height * factor;
    auto id = AddCaptionText(at, m_strCaption, caption_height);
    double width = platform::cad::plot::text_width(m_strCaption, caption_height);
    if (id.ok() && width > 0) {
      // Spans the symbol from the centre of the first guard bar to the centre of the last.
      if (auto* text = m_pDatabase->object_as<platform::cad::Text>(id.value())) {
        // The width factor is the wanted width over the measured one. With default settings the
        // wanted width is 94 * 2.7 = 253.8, so a caption measuring 507.6 gets the factor 0.5.
        text->set_real(platform::cad::Text::kMarker, 41, 94 * m * m_dScale / width);
      }
    }
  }
  // Comes last, so that bars, digits and caption turn together, with their shifts already applied.
  if (m_dRotation != 0.0 && !m_createdIds.empty())
    RotateCreatedEntities(m_dRotation);
  return result;
}

std::string CBarcodeClass::DrawQrCode(const std::string& strText) {
  if (!m_pDatabase)
    return std::string();
  std::string ansi = platform::text::utf8_to_ansi(strText).text;
  auto encoder = std::make_unique<QrEncoder>();
  // Asks for level 1, no fixed version and an automatic mask; any result but 1 means that nothing
  // was encoded.
  if (encoder->EncodeData(1, 0, true, -1, ansi.c_str()) != 1)
    return std::string();
  const int size = encoder->m_nSymbleSize;
  const double s = m_dScale;
  for (int x = 0; x < size; ++x) {
    for (int y = 0; y < size; ++y) {
      if (encoder->m_byModuleData[x][y]) {
        // Row 0 is the top row, hence size - y. For 21 modules the centres run from 21 s down to 1
        // s above the origin, and from 0 to 20 s across. Side and spacing are equal, so neighbours
        // touch.
        AddSquareModule({m_ptOrigin.x + x * s, m_ptOrigin.y + (size - y) * s, m_ptOrigin.z}, s);
      }
    }
  }
  return std::string();
}
