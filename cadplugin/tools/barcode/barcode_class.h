// CBarcodeClass: draws the machine-readable stamps of the batch plot into a drawing: an
// EAN-13 barcode or a QR code, as wide two-vertex polylines (bars and modules) and
// single-line texts (digits and caption), every entity by block (colour 0) and on the
// stamp layer when one is set. One drawer per stamp, made on the stack.
// Thread: the thread that uses the drawing.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/cad/db/database.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/db/object_id.h"
#include "platform/result.h"

class CBarcodeClass {
 public:
  CBarcodeClass() = default;
  virtual ~CBarcodeClass() = default;
  CBarcodeClass(const CBarcodeClass&) = delete;
  CBarcodeClass& operator=(const CBarcodeClass&) = delete;

  // Draws the EAN-13 symbol of the first 12 characters of `strText`, which must be
  // decimal digits; returns the whole text with the check digit appended. A text that
  // does not begin with 12 digits draws nothing and gives the empty text.
  std::string DrawEan13(const std::string& strText);

  // Draws the QR code of `strText` (code page 936 bytes, level M, the smallest version,
  // the best mask) with modules of side m_dScale; always returns the empty text.
  std::string DrawQrCode(const std::string& strText);

  // Settings, with the drawer's defaults.
  platform::cad::Database* m_pDatabase = nullptr;  // must be set; owned by the caller
  platform::cad::Point3d m_ptOrigin;
  double m_dTextHeight = 6.0;
  double m_dXShift = 0.0;
  double m_dRefHeight = 58.0;  // bar tops lie at 0.75 x this value
  double m_dModuleWidth = 2.7;
  double m_dBarHeight = 36.0;
  double m_dGuardBarHeight = 44.0;
  std::array<int, 13> m_nDigits{};
  double m_dScale = 1.0;
  double m_dRotation = 0.0;  // radians, about the origin, for the EAN symbol
  int m_nShowDigits = 0;
  double m_dDigitWidthFactor = 1.0;
  double m_dFirstDigitShift = 0.0;  // in text heights
  int m_nShowCaption = 0;
  std::string m_strCaption;  // at most 121 characters
  double m_dCaptionXShift = 0.0;
  double m_dCaptionYShift = 0.0;
  double m_dCaptionHeightFactor = 7.5;
  platform::cad::ObjectId m_layerId;      // none: the drawing's current layer
  platform::cad::ObjectId m_textStyleId;  // none: the default style

  // Every entity this drawer added.
  std::vector<platform::cad::ObjectId> m_createdIds;

 private:
  // The current space: model space unless the drawing's TILEMODE says paper space.
  platform::Result<platform::cad::ObjectId> AddBarcodeEntity(
      const char* dxfName, std::vector<platform::cad::dxf::Tag> tags);
  void AddSquareModule(const platform::cad::Point3d& centre, double side);
  void AddBar(double x, double y1, double y2);
  platform::Result<platform::cad::ObjectId> AddDigitText(const platform::cad::Point3d& position,
                                                         const std::string& text, double height,
                                                         double widthFactor);
  platform::Result<platform::cad::ObjectId> AddCaptionText(const platform::cad::Point3d& position,
                                                           const std::string& text, double height);
  void RotateCreatedEntities(double angle);

  platform::cad::Point3d ToDrawing(double x, double y) const;
  std::vector<platform::cad::dxf::Tag> EntityTags() const;
  void AddPolyline(const platform::cad::Point3d& a, const platform::cad::Point3d& b, double width);
};
