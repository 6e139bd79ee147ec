/*
 * Turns a frame's placeholder text into a drawn EAN-13 barcode or QR code and hands back the code
 * it carries. CreateFrameStamp selects the texts crossing the frame's rectangle, takes the first
 * that matches the configured placeholder, copies its height and position into a CBarcodeClass
 * drawer, draws, and then erases it. NextEanText and NextQrCode make the code from the time,
 * random numbers and GUIDs of the injected CStampSources, and record it in m_usedCodes. BeginRun
 * belongs before the first stamp of a run, since it empties that set and reseeds the random part.
 */
#include "cadplugin/tools/batch_plot/run/frame_stamps.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "cadplugin/core/drawing/cad_database.h"
#include "cadplugin/tools/barcode/barcode_class.h"
#include "cadplugin/tools/frame_window.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/selection.h"

namespace cad = platform::cad;

namespace {

// r + 10 stays a two-digit number.
constexpr int kRandomSpan = 88;
// Draws of a new random part before the free ones are searched in order.
constexpr int kRedraws = 88;
// New GUIDs asked for when one repeats.
constexpr int kGuidTries = 8;

class SystemStampSources : public CStampSources {
 public:
  void Seed(unsigned seed) override { m_engine.seed(seed); }
  // The mask drops the top bit, so the int cannot be negative and the modulo in NextEanText stays
  // within 0 to 87.
  int NextRandom() override { return static_cast<int>(m_engine() & 0x7FFFFFFF); }
  CStampTime Now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    (void)localtime_r(&now, &local);  // the clock's own time always converts
    return {static_cast<long long>(now), local.tm_min, local.tm_sec};
  }
  std::optional<CStampGuid> NewGuid() override {
    std::random_device device;
    CStampGuid guid;
    guid.data1 = device();
    const std::uint32_t middle = device();
    guid.data2 = static_cast<std::uint16_t>(middle >> 16);
    // Version 4, random.
    guid.data3 = static_cast<std::uint16_t>((middle & 0x0FFF) | 0x4000);
    const std::uint32_t low = device(), high = device();
    for (int i = 0; i < 4; ++i) {
      guid.data4[static_cast<size_t>(i)] = static_cast<std::uint8_t>(low >> (8 * i));
      guid.data4[static_cast<size_t>(i + 4)] = static_cast<std::uint8_t>(high >> (8 * i));
    }
    // Set after the loop, which writes this byte too. The top two bits become 10, the variant of a
    // standard GUID: 0xFF turns into 0xBF, 0x00 into 0x80.
    guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3F) | 0x80);
    return guid;
  }

 private:
  std::mt19937 m_engine;
};

// Measures first and prints second. The call without a buffer gives the length less the
// terminator; the size + 1 of the second call lets snprintf put its terminator on the string's
// own. A format error, a negative size, gives an empty text.
std::string Printf(const char* format, auto... values) {
  const int size = std::snprintf(nullptr, 0, format, values...);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, values...);
  return out;
}

// The first `count` characters of a UTF-8 text.
std::string FirstChars(const std::string& text, size_t count) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < count; ++n) {
    ++at;
    // Bytes of the form 10xxxxxx continue a character and go with its lead byte, so valid UTF-8 is
    // not cut inside a character: for "条a" and a count of 1, `at` ends at 3.
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      ++at;
  }
  return text.substr(0, at);
}

bool IsSignPlaceholder(const std::string& text) {
  // "{}" has nothing between its brackets and does not count. The test also keeps front() and
  // back() off an empty string.
  if (text.size() <= 2)
    return false;
  return (text.front() == '{' && text.back() == '}') || (text.front() == '[' && text.back() == ']');
}

}  // namespace

std::unique_ptr<CStampSources> MakeSystemStampSources() {
  return std::make_unique<SystemStampSources>();
}

std::string FillQrContent(std::string_view format, const std::string& code,
                          const std::string& stampText, const std::string& frameName,
                          const std::string& frameCode) {
  const std::string* values[] = {&code, &stampText, &frameName, &frameCode};
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      // A fifth "%s" adds nothing, yet its two characters are still consumed.
      if (next < std::size(values))
        out += *values[next];
      ++next;
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string FormatStampGuid(const CStampGuid& g) {
  const auto& d = g.data4;
  return Printf("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3, d[0],
                d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

CFrameStamper::CFrameStamper(std::unique_ptr<CStampSources> sources)
    : m_sources(std::move(sources)) {}

// Takes ownership and leaves m_usedCodes as it is. The sources must not be null, as BeginRun and
// the code makers call through them.
void CFrameStamper::SetSources(std::unique_ptr<CStampSources> sources) {
  m_sources = std::move(sources);
}

void CFrameStamper::BeginRun() {
  m_usedCodes.clear();
  m_sources->Seed(static_cast<unsigned>(m_sources->Now().epochSeconds));
}

void CFrameStamper::EraseSignPlaceholders(const CPlotSetStore& store, cad::Host& host) const {
  cad::Document* document = host.documents().current();
  if (document == nullptr)
    return;
  cad::Database& db = document->database();
  const cad::Filter filter{{0, "TEXT"}, {8, kSignPlaceholderLayer}};
  for (cad::ObjectId id : cad::select_entities(db, cad::SelectMode::kAll, {}, filter)) {
    platform::Result<cad::Text*> text = db.open<cad::Text>(id, cad::OpenMode::kForWrite);
    if (!text.ok() || text.value() == nullptr)
      continue;
    const std::string content = text.value()->text_string();
    // The barcode placeholder is itself in brackets, so without this exception it would be gone
    // before CreateFrameStamp looks for it.
    const bool spared = store.m_stamp.nBarcodeOn == 1 && content == kBarcodePlaceholder;
    (void)db.close(id);  // opened just above: the close cannot be refused
    if (IsSignPlaceholder(content) && !spared)
      (void)db.erase(id);  // a live text, under the caller's lock: nothing refuses it
  }
}

// Random part, file id, minute and second in one row: a random 120 gives 120 % 88 + 10 = 42, so
// file 1234 at minute 7, second 5 becomes 420012340705.
std::string CFrameStamper::NextEanText(long id) {
  std::string text;
  // Draws 0 to 88 are random; 89 to 176 walk the parts 0 to 87 once, which finds a free one while
  // the clock stands still. The bound ends the loop even when none is free.
  for (int draw = 0; draw <= kRedraws + kRandomSpan; ++draw) {
    const CStampTime now = m_sources->Now();
    // After the redraws the parts still free are taken in order.
    const int r = draw <= kRedraws ? m_sources->NextRandom() % kRandomSpan
                                   : (draw - kRedraws - 1) % kRandomSpan;
    // %06ld is a minimum width and would let a longer id through, so CreateFrameStamp checks the
    // id's range before it calls.
    text = Printf("%02d%06ld%02d%02d", r + 10, id, now.minute, now.second);
    if (!m_usedCodes.contains(text))
      break;
  }
  m_usedCodes.insert(text);
  return text;
}

// The text of a new GUID, or without one the file id's absolute value, eleven wide. The fallback
// leaves the loop at once: it depends on the number alone, so another try would give the same
// text.
std::string CFrameStamper::NextQrCode(long number) {
  std::string code;
  for (int tries = 0; tries < kGuidTries; ++tries) {
    std::optional<CStampGuid> guid = m_sources->NewGuid();
    code = guid ? FormatStampGuid(*guid) : Printf("%11ld", std::labs(number));
    if (!guid || !m_usedCodes.contains(code))
      break;
  }
  m_usedCodes.insert(code);
  return code;
}

std::optional<std::string> CFrameStamper::CreateFrameStamp(const CPlotSetStore& store,
                                                           cad::Host& host, const cad::Point3d& a,
                                                           const cad::Point3d& b, long number,
                                                           std::string_view qrContent) {
  cad::Document* document = host.documents().current();
  if (document == nullptr)
    return std::string();  // nothing stamped
  const std::optional<std::vector<CRbPoint>> chain =
      PointsToRbChain({{a.x, a.y, 0}, {b.x, a.y, 0}, {b.x, b.y, 0}, {a.x, b.y, 0}, {a.x, a.y, 0}});
  if (!chain)
    return std::string();  // nothing stamped
  std::vector<cad::Point3d> polygon;
  for (const CRbPoint& link : *chain)
    polygon.push_back(link.point);
  cad::Database& db = document->database();
  const cad::Filter filter{{0, "TEXT"}, {8, kSignPlaceholderLayer}};
  const std::vector<cad::ObjectId> found =
      cad::select_entities(db, cad::SelectMode::kCrossingPolygon, polygon, filter);
  if (found.empty())
    return std::string();  // nothing stamped

  const CStampSettings& s = store.m_stamp;
  CBarcodeClass drawer;
  drawer.m_nShowDigits = s.nShowCodeText;
  if (s.dCodeTextWidth > 0)
    drawer.m_dDigitWidthFactor = s.dCodeTextWidth;
  drawer.m_dFirstDigitShift = s.dCodeTextShiftX;
  drawer.m_nShowCaption = s.nShowStampText;
  drawer.m_strCaption = FirstChars(s.strStampText, kStampTextMaxChars);
  drawer.m_dCaptionXShift = s.dStampTextShiftX;
  drawer.m_dCaptionYShift = s.dStampTextShiftY;
  drawer.m_dCaptionHeightFactor = s.dStampTextHeight > 0 ? s.dStampTextHeight : 7.5;

  // A kind other than 1 is drawn as a QR code.
  const bool ean = s.nBarcodeKind == 1;
  std::string result;
  for (cad::ObjectId id : found) {
    platform::Result<cad::Text*> opened = db.open<cad::Text>(id, cad::OpenMode::kForWrite);
    if (!opened.ok() || opened.value() == nullptr)
      continue;
    const cad::Text& text = *opened.value();
    const double h = text.height();
    // Written as !(h > 0) so that a NaN height is turned away as well.
    if (text.text_string() != s.strBarcodePlaceholder || !(h > 0)) {
      (void)db.close(id);  // opened just above: the close cannot be refused
      continue;
    }
    // Tested after a matching placeholder is found: a frame without one answers an empty code, not
    // a refusal.
    if (ean && (number < 0 || number > kMaxEanFileId)) {
      (void)db.close(id);  // opened just above: the close cannot be refused
      return std::nullopt;
    }
    // A height of 5 with scale 0.5 gives an EAN module of 5 / 10 * 0.5 = 0.25, the same as with no
    // scale set. For a QR code a height of 6 gives 1 with scale 0.5, and 0.75 with none.
    if (ean)
      drawer.m_dScale = s.dBarcodeScale > 0 ? h / 10 * s.dBarcodeScale : h * 0.5 / 10;
    else
      drawer.m_dScale = s.dBarcodeScale > 0 ? h / 3 * s.dBarcodeScale : h * 0.125;
    // Position and rotation are copied while the text is open; `text` is not used after the close.
    const cad::Point3d at = text.position();
    drawer.m_ptOrigin = {at.x, at.y, 0};
    drawer.m_pDatabase = &db;
    const double rotation = text.rotation();
    (void)db.close(id);  // opened just above: the close cannot be refused
    if (cad::ObjectId layer = GetOrCreateLayer(host, kStampLayer, 0); !layer.is_null())
      drawer.m_layerId = layer;
    if (s.nShowCodeText == 1 || s.nShowStampText == 1)
      drawer.m_textStyleId = GetTextStyleId(host, kStampTextStyle);
    if (ean) {
      drawer.m_dRotation = rotation;
      // The result is what the drawer returns, the twelve digits with the check digit added:
      // 420012340705 comes back as 4200123407052.
      result = drawer.DrawEan13(NextEanText(number));
    } else {
      // The run keeps the bare code, while the drawn QR holds the longer text built around it.
      result = NextQrCode(number);
      drawer.DrawQrCode(
          FillQrContent(qrContent, result, s.strStampText, store.strFrameName, store.strFrameCode));
    }
    (void)db.erase(id);  // a live text, under the caller's lock: nothing refuses it
    break;
  }
  return result;
}
