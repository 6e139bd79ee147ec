// Frame stamps: clearing the title frames' placeholder texts (layer "TLTUQIAN") of the
// current drawing, and drawing an EAN-13 barcode or a QR code where a frame's barcode
// placeholder stands, on the stamp layer, with the store's stamp settings. The code a
// stamp carries is returned so that the run can keep it with its frame.
//
// A stamper lives as long as its manager. Each run or preview begins with BeginRun, which
// seeds the random part once; a code that a stamp of the same run already got is drawn
// again, so two frames stamped within one second do not share a code.
// Thread: the host's UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cadplugin/tools/batch_plot/plot_sets/plot_set_store.h"
#include "platform/cad/db/geometry.h"
#include "platform/cad/host/host_api.h"

inline constexpr const char* kSignPlaceholderLayer = "TLTUQIAN";
inline constexpr const char* kStampLayer = "VEVuzAdurozEreZizud";
inline constexpr const char* kStampTextStyle = "TessalaneSignStyle";
inline constexpr const char* kBarcodePlaceholder = "{条码}";
// The drawer holds no more of the stamp text than this many characters.
inline constexpr size_t kStampTextMaxChars = 121;
// The largest file id that the six id digits of an EAN-13 stamp hold (0 is the smallest): a
// larger or negative one would read as another file's id.
inline constexpr long kMaxEanFileId = 999999;

struct CStampGuid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0, data3 = 0;
  std::array<std::uint8_t, 8> data4{};
};

// The local time a code is made at.
struct CStampTime {
  long long epochSeconds = 0;
  int minute = 0, second = 0;
};

// Where a stamp's random part, time and GUID come from; tests put their own.
class CStampSources {
 public:
  virtual ~CStampSources() = default;
  virtual void Seed(unsigned seed) = 0;
  // A non-negative number.
  virtual int NextRandom() = 0;
  virtual CStampTime Now() = 0;
  // None when no GUID can be made.
  virtual std::optional<CStampGuid> NewGuid() = 0;
};

// The platform's generator, the system clock in local time, and random GUIDs.
std::unique_ptr<CStampSources> MakeSystemStampSources();

// Bar2dContent with its "%s" filled in order by the code, the stamp text, the frame's name
// and its code; "%%" gives "%", and any other "%" stays as it is (the text comes from the
// client's settings, so it is never used as a format).
std::string FillQrContent(std::string_view format, const std::string& code,
                          const std::string& stampText, const std::string& frameName,
                          const std::string& frameCode);

// The GUID as "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X".
std::string FormatStampGuid(const CStampGuid& guid);

class CFrameStamper {
 public:
  explicit CFrameStamper(std::unique_ptr<CStampSources> sources = MakeSystemStampSources());
  void SetSources(std::unique_ptr<CStampSources> sources);

  // A new run: the random part seeded with the time, no code used yet.
  void BeginRun();

  // Erases, in the current drawing, each text on "TLTUQIAN" longer than two characters
  // that is written between "{" and "}" or "[" and "]", but "{条码}" while stamps are on.
  void EraseSignPlaceholders(const CPlotSetStore& store, platform::cad::Host& host) const;

  // Stamps the frame with the diagonal corners a and b (x and y used) in the current
  // drawing at its first placeholder text of height above 0, which is erased. Answers the
  // code, or empty when nothing was stamped. `number`: the file id of the frame's drawing.
  // `qrContent`: Bar2dContent. None: the stamp is refused, as an EAN-13 stamp's digits do
  // not hold the file id (outside 0 to kMaxEanFileId); nothing is drawn or erased.
  std::optional<std::string> CreateFrameStamp(const CPlotSetStore& store, platform::cad::Host& host,
                                              const platform::cad::Point3d& a,
                                              const platform::cad::Point3d& b, long number,
                                              std::string_view qrContent);

 private:
  // The twelve digits of an EAN-13 code for a file id of 0 to kMaxEanFileId.
  std::string NextEanText(long id);
  std::string NextQrCode(long number);

  std::unique_ptr<CStampSources> m_sources;
  std::set<std::string> m_usedCodes;
};
