/*
 * Tests the stamper and the filling of the QR text with a fake source of random numbers, time and
 * GUIDs, so that expected codes can be written out in full. The fixture opens a new drawing with
 * the placeholder layer, gives the fake to the stamper and keeps a pointer to it, through which a
 * test sets the next values. The drawing tests place texts with AddText, call
 * EraseSignPlaceholders or Stamp, and then look at the returned code, the erased flags and the
 * stamp layer. Checks of open_object_count catch a text opened and not closed again.
 */
#include "cadplugin/tools/batch_plot/run/frame_stamps.h"

#include <gtest/gtest.h>

#include <vector>

#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/object_factory.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/host/selection.h"

namespace {

namespace cad = platform::cad;
namespace dxf = platform::cad::dxf;

// Replays `randoms` and `guids` in a cycle, with a clock that stands still until a test sets
// `time`. Empty `randoms` give 0; empty `guids` give no GUID, which leads NextQrCode to its
// fallback. Seed just records the call and does not rewind `next`, so BeginRun does not restart
// the sequence.
class FixedStampSources : public CStampSources {
 public:
  void Seed(unsigned seed) override {
    ++seeds;
    lastSeed = seed;
  }
  int NextRandom() override {
    const int value = randoms.empty() ? 0 : randoms[next % randoms.size()];
    ++next;
    return value;
  }
  CStampTime Now() override { return time; }
  std::optional<CStampGuid> NewGuid() override {
    if (guids.empty())
      return std::nullopt;
    return guids[nextGuid++ % guids.size()];
  }

  std::vector<int> randoms;
  size_t next = 0;
  // Minute and second are not worked out from epochSeconds. The stamper seeds with the one and
  // prints the others, so the expected digits do not depend on the machine's time zone.
  CStampTime time{1'800'000'000, 7, 5};
  std::vector<CStampGuid> guids;
  size_t nextGuid = 0;
  int seeds = 0;
  unsigned lastSeed = 0;
};

class FrameStampsTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    ASSERT_TRUE(host_->documents().new_document().ok());
    db_ = &host_->documents().current()->database();
    ASSERT_TRUE(db_->add_layer(kSignPlaceholderLayer).ok());
    auto owned = std::make_unique<FixedStampSources>();
    // Taken before the move: the stamper owns the object from the next line on, and the pointer
    // holds until SetSources is called again.
    sources_ = owned.get();
    stamper_.SetSources(std::move(owned));
    // Matters to EraseSignPlaceholders; CreateFrameStamp does not look at it and stamps whenever
    // it is called.
    store_.m_stamp.nBarcodeOn = 1;
  }
  // Builds the text from DXF groups: 8 is the layer, 10, 20 and 30 the insertion point, 40 the
  // height and 1 the content. If the append fails, the test is marked failed and the id is a null
  // one.
  cad::ObjectId AddText(const std::string& content, double x, double y, double height = 5.0,
                        const char* layer = kSignPlaceholderLayer) {
    std::vector<dxf::Tag> tags{{100, "AcDbEntity"}, {8, layer}, {100, "AcDbText"}};
    tags.push_back(dxf::real_tag(10, x));
    tags.push_back(dxf::real_tag(20, y));
    tags.push_back(dxf::real_tag(30, 0));
    tags.push_back(dxf::real_tag(40, height));
    tags.push_back({1, content});
    tags.push_back({100, "AcDbText"});
    auto id = db_->append_entity(cad::new_entity("TEXT", std::move(tags)), db_->model_space_id());
    EXPECT_TRUE(id.ok());
    return id.ok() ? id.value() : cad::ObjectId();
  }
  bool Erased(cad::ObjectId id) const { return db_->object(id)->is_erased(); }
  std::vector<cad::ObjectId> OnStampLayer(const char* type) const {
    return cad::select_entities(*db_, cad::SelectMode::kAll, {}, {{0, type}, {8, kStampLayer}});
  }
  // The stamp's code; "<refused>" when the stamp was refused.
  std::string Stamp(long number = 1234) {
    // The frame spans 0,0 to 420,297, so a text at x = 900 lies outside it.
    return stamper_
        .CreateFrameStamp(store_, *host_, {0, 0, 0}, {420, 297, 0}, number,
                          "标识：%s\r单位:%s\r图名：%s\r图号：%s")
        .value_or("<refused>");
  }

  cad::Database* db_ = nullptr;
  FixedStampSources* sources_ = nullptr;
  CFrameStamper stamper_;
  CPlotSetStore store_;
};

TEST_F(FrameStampsTest, ClearingErasesBracketedPlaceholdersOnTheirLayerOnly) {
  struct Case {
    const char* content;
    const char* layer;
    int barcodeOn;
    bool erased;
  };
  // The pairs differ in one point at a time: nothing between the brackets, no opening bracket, a
  // character before it, brackets of two kinds, the barcode text with stamps on and off, and
  // another layer.
  const Case cases[] = {
      {"{a}", kSignPlaceholderLayer, 1, true},
      {"{}", kSignPlaceholderLayer, 1, false},
      {"a}", kSignPlaceholderLayer, 1, false},
      {"x{ab}", kSignPlaceholderLayer, 1, false},
      {"[签名]", kSignPlaceholderLayer, 1, true},
      {"[ab}", kSignPlaceholderLayer, 1, false},
      {"{条码}", kSignPlaceholderLayer, 1, false},
      {"{条码}", kSignPlaceholderLayer, 0, true},
      {"{a}", "0", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.content) + " on " + c.layer);
    store_.m_stamp.nBarcodeOn = c.barcodeOn;
    const cad::ObjectId id = AddText(c.content, 10, 10, 2.5, c.layer);
    stamper_.EraseSignPlaceholders(store_, *host_);
    EXPECT_EQ(Erased(id), c.erased);
    if (!Erased(id))
      EXPECT_TRUE(db_->erase(id).ok());  // the next case starts on its own
  }
  EXPECT_EQ(db_->open_object_count(), 0u);
}

TEST_F(FrameStampsTest, AnEanStampCarriesFileIdTimeAndRandomPartAndReplacesThePlaceholder) {
  store_.m_stamp.nBarcodeKind = 1;
  store_.m_stamp.nShowCodeText = 1;
  store_.m_stamp.dBarcodeScale = 0.5;
  sources_->randoms = {32 + 88};  // taken modulo 88, then 10 added
  sources_->time = {1'800'000'000, 7, 5};
  const cad::ObjectId first = AddText("{条码}", 100, 50, 5.0);
  const cad::ObjectId second = AddText("{条码}", 200, 50, 5.0);
  const cad::ObjectId outside = AddText("{条码}", 900, 50, 5.0);
  stamper_.BeginRun();
  // 42 is 120 % 88 + 10, 001234 the id, 07 and 05 the minute and second. The last 2 is the check
  // digit: the weighted sum of the twelve digits is 68, and 2 more make 70.
  EXPECT_EQ(Stamp(1234), "4200123407052");
  EXPECT_EQ(sources_->lastSeed, 1'800'000'000u);
  EXPECT_TRUE(Erased(first));
  EXPECT_FALSE(Erased(second));  // one stamp per frame
  EXPECT_FALSE(Erased(outside));
  EXPECT_FALSE(OnStampLayer("LWPOLYLINE").empty());
  // Digits six modules high: the module is the placeholder's height / 10 x the scale.
  const std::vector<cad::ObjectId> digits = OnStampLayer("TEXT");
  ASSERT_EQ(digits.size(), 3u);
  const auto* digit = db_->object_as<cad::Text>(digits[0]);
  // The module is 5 / 10 * 0.5 = 0.25, so the digits stand 1.5 high.
  EXPECT_DOUBLE_EQ(digit->height(), 6 * 5.0 / 10 * 0.5);
  EXPECT_EQ(digit->text_style_name(), kStampTextStyle);
  EXPECT_EQ(db_->open_object_count(), 0u);
}

TEST_F(FrameStampsTest, NoQualifyingPlaceholderGivesNoStampAndChangesNothing) {
  struct Case {
    const char* content;
    double height;
  };
  // No height, the traditional form of the second character, and a difference in letter case
  // alone.
  const Case cases[] = {{"{条码}", 0.0}, {"{条碼}", 5.0}, {"{Code}", 5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    store_.m_stamp.strBarcodePlaceholder = std::string(c.content) == "{Code}" ? "{code}" : "{条码}";
    const cad::ObjectId id = AddText(c.content, 100, 50, c.height);
    // Counted after the placeholder is added, so an entity drawn by Stamp would show as a
    // difference.
    const size_t objects = db_->object_count();
    EXPECT_EQ(Stamp(), "");
    EXPECT_FALSE(Erased(id));
    EXPECT_EQ(db_->object_count(), objects);
    EXPECT_TRUE(db_->erase(id).ok());  // the next case starts on its own
  }
  // An empty frame: nothing selected.
  EXPECT_EQ(Stamp(), "");
  EXPECT_TRUE(OnStampLayer("LWPOLYLINE").empty());
}

TEST_F(FrameStampsTest, StampsOfOneRunNeverShareACode) {
  store_.m_stamp.nBarcodeKind = 1;
  // The same random part twice within one second: the second stamp draws again.
  sources_->randoms = {42, 42, 7};
  // Two placeholders in one frame: the first Stamp erases one, the second finds the other.
  for (int i = 0; i < 2; ++i)
    AddText("{条码}", 100 + 10 * i, 50, 5.0);
  stamper_.BeginRun();
  const std::string a = Stamp(1234);
  const std::string b = Stamp(1234);
  // The first stamp takes 42 + 10 = 52. The second draws 42 again, finds that text used and goes
  // on to 7 + 10 = 17.
  EXPECT_EQ(a.substr(0, 2), "52");
  EXPECT_EQ(b.substr(0, 2), "17");
  EXPECT_EQ(a.substr(2, 10), b.substr(2, 10));
  EXPECT_EQ(sources_->seeds, 1);
  // Every random part taken: the stamps still end, with the free parts in order.
  sources_->randoms = {0};
  // Empties the used codes. With 52 and 17 still taken, 86 free parts would be left for the 88
  // stamps below.
  stamper_.BeginRun();
  std::set<std::string> codes;
  // The random part is 0 each time: the first stamp gets 10, the second uses up its random draws
  // and then finds 11 in order, and so on up to 97.
  for (int i = 0; i < 88; ++i) {
    AddText("{条码}", 100, 50, 5.0);
    codes.insert(Stamp(1234));
  }
  EXPECT_EQ(codes.size(), 88u);
}

// The six id digits hold 0 to 999,999: an id outside them (cut, or its sign dropped) would
// read as the id of another file, so the EAN-13 stamp is refused and nothing is drawn or erased.
// A QR stamp carries a GUID, whatever the id.
TEST_F(FrameStampsTest, AnEanStampRefusesAFileIdItsDigitsDoNotHold) {
  struct Case {
    long id;
    int kind;
    const char* idDigits;  // nullptr: refused
  };
  // Both sides of each bound: 0 and 999999 pass, -1 and 1000000 do not. The last case is a QR
  // stamp, which takes the -1.
  const Case cases[] = {{999999, 1, "999999"}, {0, 1, "000000"},         {1000000, 1, nullptr},
                        {-1, 1, nullptr},      {-123456789, 1, nullptr}, {-1, 0, ""}};
  sources_->randoms = {0};
  sources_->guids = {CStampGuid{0x1A2B3C4D, 0x00EF, 0xABCD, {1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.kind == 1 ? " EAN-13" : " QR"));
    store_.m_stamp.nBarcodeKind = c.kind;
    stamper_.BeginRun();
    const cad::ObjectId placeholder = AddText("{条码}", 100, 50, 5.0);
    const size_t objects = db_->object_count();
    const std::string code = Stamp(c.id);
    if (c.idDigits == nullptr) {
      EXPECT_EQ(code, "<refused>");
      EXPECT_FALSE(Erased(placeholder));
      EXPECT_EQ(db_->object_count(), objects);
      EXPECT_TRUE(db_->erase(placeholder).ok());  // the next case starts on its own
    } else if (c.kind == 1) {
      ASSERT_EQ(code.size(), 13u);
      // The id follows the two digits of the random part.
      EXPECT_EQ(code.substr(2, 6), c.idDigits);
      EXPECT_TRUE(Erased(placeholder));
    } else {
      EXPECT_EQ(code, "1A2B3C4D-00EF-ABCD-0102-030405060708");
    }
  }
  EXPECT_EQ(db_->open_object_count(), 0u);
}

TEST_F(FrameStampsTest, AQrStampIsTheGuidAndItsModulesScaleWithThePlaceholder) {
  store_.m_stamp.nBarcodeKind = 0;
  CStampGuid guid{0x1A2B3C4D, 0x00EF, 0xABCD, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  struct Case {
    double scale;
    double module;
  };
  // A scale of 0.5 gives a module of 1; a scale of 0 counts as not set and gives 0.75.
  const Case cases[] = {{0.5, 6.0 / 3 * 0.5}, {0.0, 6.0 * 0.125}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    store_.m_stamp.dBarcodeScale = c.scale;
    sources_->guids = {guid};
    AddText("{条码}", 100, 50, 6.0);
    stamper_.BeginRun();
    EXPECT_EQ(Stamp(), "1A2B3C4D-00EF-ABCD-0123-456789ABCDEF");
    const std::vector<cad::ObjectId> modules = OnStampLayer("LWPOLYLINE");
    ASSERT_FALSE(modules.empty());
    const auto* module = db_->object_as<cad::Polyline>(modules.back());
    ASSERT_NE(module, nullptr);
    // Group 43 is the constant width of an LWPOLYLINE, through which the module size can be read.
    EXPECT_DOUBLE_EQ(module->real(cad::Polyline::kMarker, 43), c.module);
    EXPECT_TRUE(OnStampLayer("TEXT").empty());  // modules alone
    for (cad::ObjectId id : modules)
      EXPECT_TRUE(db_->erase(id).ok());  // the next case starts on its own
  }
  // No GUID to be had: the file id, eleven wide.
  sources_->guids.clear();
  AddText("{条码}", 100, 50, 6.0);
  // The sign is dropped and the four digits get seven spaces before them. It would be kept by a
  // plain %11ld of the number.
  EXPECT_EQ(Stamp(-1234), "       1234");
}

TEST(FrameStampContent, OnlyPlainPlaceholdersAreFilled) {
  struct Case {
    const char* format;
    const char* filled;
  };
  // In turn: the four values in order, a fifth "%s" that leaves just the space before it, other
  // format letters kept as text, and a "%" at the very end.
  const Case cases[] = {
      {"标识：%s\r单位:%s\r图名：%s\r图号：%s", "标识：C\r单位:S\r图名：N\r图号：D"},
      {"%s %s %s %s %s", "C S N D "},
      {"%d%n%x %s 100%%", "%d%n%x C 100%"},
      {"%", "%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FillQrContent(c.format, "C", "S", "N", "D"), c.filled);
  }
}

}  // namespace
