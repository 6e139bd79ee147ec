// The plug-in's database edits, folders and document calls on an in-process host.
#include "cadplugin/core/drawing/cad_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cadplugin/core/drawing/aci_colours.h"
#include "cadplugin/core/drawing/cad_application.h"
#include "cadplugin/core/drawing/cad_folders.h"
#include "cadplugin/core/drawing/cad_picks.h"
#include "cadplugin/core/drawing/view_text.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/layouts.h"
#include "platform/registry/registry.h"
#include "platform/text/case.h"
#include "platform/text/encoding.h"
#include "platform/ui/paint/ui_types.h"
#include "platform/win/clipboard.h"

namespace cad = platform::cad;
namespace reg = platform::registry;

namespace {

// Runs the edits against a host inside the test process. The base fixture supplies `host_` and
// `work_`, the folder for drawing files; a test opens or makes its own document.
class CadDatabaseTest : public acorel::testing::CoreHostFixture {
 protected:
  // Call it only with a document open, because current() is used without a null check. It follows
  // a change of the current document.
  cad::Database& Db() { return host_->documents().current()->database(); }
  // The block that holds an entity.
  std::string OwnerBlockOfLast() {
    // Takes the object with the highest index as the newest, so call this right after the append
    // under test, before anything else is added.
    cad::Database& db = Db();
    auto* entity = db.object_as<cad::Entity>(db.id_at(db.object_count() - 1));
    auto* owner =
        entity == nullptr ? nullptr : db.object_as<cad::BlockTableRecord>(entity->owner_id());
    return owner == nullptr ? "" : owner->name();
  }
};

TEST_F(CadDatabaseTest, ANewDocumentIsInMillimetresAndLinesGoToTheCurrentSpace) {
  EXPECT_EQ(AcadHasOpenDocument(*host_), 0);
  ASSERT_EQ(EnsureDocument(*host_), 1);
  ASSERT_EQ(host_->documents().count(), 1u);
  // The fallback is 0, so a 4 can only come from the header itself.
  EXPECT_EQ(Db().header_integer("$INSUNITS", 0), 4);
  ASSERT_EQ(EnsureDocument(*host_), 1);
  EXPECT_EQ(host_->documents().count(), 1u) << "an open drawing is kept";
  EXPECT_TRUE(IsModelSpace(*host_));
  ASSERT_TRUE(AddLine(*host_, {0, 0, 0}, {10, 0, 0}));
  // Compared in upper case, so the test does not depend on how the database spells the block name.
  EXPECT_EQ(platform::text::to_upper(OwnerBlockOfLast()), "*MODEL_SPACE");

  const auto sheets = work_ / "sheets.dwg";
  ASSERT_TRUE(acorel::testing::MakeLayoutDrawing(sheets));
  ASSERT_TRUE(host_->documents().open(sheets).ok());
  cad::Document& document = *host_->documents().current();
  ASSERT_TRUE(host_->layouts().set_current_layout(document, "Layout1").ok());
  // A model-space viewport of the layout may be active: the line still goes to the layout.
  ASSERT_TRUE(host_->layouts().set_current_viewport(document, 2).ok());
  // The layout decides, not the viewport: with a model-space viewport active the answer is still
  // paper space.
  EXPECT_FALSE(IsModelSpace(*host_));
  ASSERT_TRUE(AddLine(*host_, {0, 0, 0}, {10, 0, 0}));
  auto* entity = Db().object_as<cad::Entity>(Db().id_at(Db().object_count() - 1));
  ASSERT_NE(entity, nullptr);
  // Compares with the layout manager's answer rather than a block name, which would tie the test
  // to how the layout's block is called.
  EXPECT_EQ(entity->owner_id(), host_->layouts().current_space(document));
}

TEST_F(CadDatabaseTest, LayersStylesAndTexts) {
  ASSERT_EQ(EnsureDocument(*host_), 1);
  const cad::ObjectId red = GetOrCreateLayer(*host_, "RED", 1);
  ASSERT_FALSE(red.is_null());
  // The lookup ignores case, and the colour 3 is not applied: RED must still have colour 1 further
  // down.
  EXPECT_EQ(GetOrCreateLayer(*host_, "red", 3), red) << "found, not made again";
  // No layer NONE exists to copy from, so COPY must not be made either.
  EXPECT_TRUE(GetOrCreateLayerLike(*host_, "COPY", "NONE").is_null());
  const cad::ObjectId copy = GetOrCreateLayerLike(*host_, "COPY", "RED");
  ASSERT_FALSE(copy.is_null());
  // The 1 comes from RED, since no colour is passed in the call.
  EXPECT_EQ(Db().object_as<cad::LayerTableRecord>(copy)->color().color_index(), 1);
  SetWorkingLayerOn(*host_, "COPY", false);
  EXPECT_TRUE(Db().object_as<cad::LayerTableRecord>(copy)->is_off());
  // "OP" is inside "COPY" but not inside "RED", so one layer changes to 5 and the other keeps its
  // 1.
  ASSERT_TRUE(SetMatchingLayersColor(*host_, "OP", 5));
  EXPECT_EQ(Db().object_as<cad::LayerTableRecord>(copy)->color().color_index(), 5);
  EXPECT_EQ(Db().object_as<cad::LayerTableRecord>(red)->color().color_index(), 1);

  const cad::ObjectId style = GetTextStyleId(*host_, "标注");
  ASSERT_FALSE(style.is_null());
  EXPECT_EQ(GetTextStyleId(*host_, "标注"), style);
  ASSERT_TRUE(AddText(*host_, "图名", {1, 2, 0}, 0, 3.5, 0.8, style));
  auto* text = Db().object_as<cad::Entity>(Db().id_at(Db().object_count() - 1));
  ASSERT_NE(text, nullptr);
  // With 256 as the fallback, a 0 shows that the colour tag was really written and landed in the
  // AcDbEntity part.
  EXPECT_EQ(text->integer("AcDbEntity", 62, 256), 0) << "ByBlock";
  // The entity holds the style's name, which AddText looked up from the id.
  EXPECT_EQ(text->text("AcDbText", 7), "标注");
  ASSERT_TRUE(AddMText(*host_, "多行", {1, 2, 0}, 0, 3.5, style));
}

TEST_F(CadDatabaseTest, SavingTheActiveDrawingReportsFailureAsFailure) {
  EXPECT_EQ(SaveActiveDwg(*host_), 0) << "no drawing: nothing was saved";
  const auto drawing = work_ / "a.dwg";
  cad::testing::make_drawing(drawing);
  ASSERT_TRUE(host_->documents().open(drawing).ok());
  EXPECT_EQ(SaveActiveDwg(*host_), 1);
  EXPECT_TRUE(AcadZoomExtents(*host_));
}

TEST_F(CadDatabaseTest, FoldersFromTheProfileAndThePdfPrintersKey) {
  ASSERT_TRUE(cad::write_profile_value("PrinterConfigDir", "/a;/b").ok());
  ASSERT_TRUE(cad::write_profile_value("PrinterStyleSheetDir", "/styles").ok());
  std::filesystem::path printers;
  ASSERT_TRUE(GetPrinterConfigFolder(*host_, &printers));
  // The profile value lists two folders separated by a semicolon, and the second is the one
  // expected.
  EXPECT_EQ(printers, "/b");
  EXPECT_EQ(GetPlotStyleFolder(*host_), "/styles");

  // Asked before the key is created, so this is the answer for a missing key.
  EXPECT_EQ(GetAdobePdfOutputFolder(), "");
  auto key = reg::create_key(reg::Hive::kCurrentUser,
                             "SOFTWARE\\Adobe\\Acrobat Distiller\\9.0\\AdobePDFOutputFolder");
  ASSERT_TRUE(key.ok());
  // The key's unnamed value is an index, and the string value named after that index holds the
  // folder: 2 leads to the value "2".
  ASSERT_TRUE(key.value().set_dword("", 1).ok());
  ASSERT_TRUE(key.value().set_string("1", "/one").ok());
  EXPECT_EQ(GetAdobePdfOutputFolder(), "") << "the index must be above 1";
  ASSERT_TRUE(key.value().set_dword("", 2).ok());
  ASSERT_TRUE(key.value().set_string("2", "/pdf out").ok());
  EXPECT_EQ(GetAdobePdfOutputFolder(), "/pdf out");
}

}  // namespace

namespace {

// Adds typed input to the database fixture. Deriving from it shares its helpers only; the tests of
// the base fixture are not run again.
class CadPicksTest : public CadDatabaseTest {
 protected:
  // Hands the whole text to the host at its first request and then clears it. Later requests add
  // nothing, and false for an empty buffer tells the host that the input has ended, so a prompt
  // cannot wait forever.
  void Typing(std::string text) {
    typed_ = std::move(text);
    host_->set_input_source([this](std::string& buffer) {
      buffer += typed_;
      typed_.clear();
      return !buffer.empty();
    });
  }
  std::string typed_;
};

TEST_F(CadPicksTest, ATextIsPickedAgainAfterAnEmptySelectionAndOtherEntitiesAreRefused) {
  ASSERT_EQ(EnsureDocument(*host_), 1);
  ASSERT_TRUE(AddLine(*host_, {0, 0, 0}, {10, 0, 0}));
  // Typed input names an entity by "#" and its handle, so the handle is taken while the line is
  // still the last object.
  const std::string line = Db().object(Db().id_at(Db().object_count() - 1))->handle().text();
  ASSERT_TRUE(AddText(*host_, "图号 A-01", {50, 50, 0}, 0, 3.5, 1, GetTextStyleId(*host_, "S")));
  const std::string text = Db().object(Db().id_at(Db().object_count() - 1))->handle().text();

  // The line does not pass the filter, so the selection is empty and asked again.
  Typing("#" + line + "\n\n#" + text + "\n\n");
  std::string picked;
  ASSERT_TRUE(PickTextString(*host_, &picked)) << host_->transcript();
  EXPECT_EQ(picked, "图号 A-01");
  // The empty first selection must lead to another prompt, not to the message that the command
  // ends.
  EXPECT_EQ(host_->transcript().find("退出命令"), std::string::npos);

  // Cleared so that the message searched for below can only come from the second pick.
  host_->clear_transcript();
  // Escape ends the pick instead of asking again.
  Typing("\x1b");
  EXPECT_FALSE(PickTextString(*host_, &picked));
  // The text from the first pick must not survive a cancelled one.
  EXPECT_EQ(picked, "");
  EXPECT_NE(host_->transcript().find("\n得到实体ID失败,退出命令"), std::string::npos);
}

TEST_F(CadPicksTest, WithoutADocumentThePickStopsAtOnce) {
  ASSERT_EQ(host_->documents().count(), 0u);
  // Input is ready, so the failure comes from the missing document and not from an empty input
  // source.
  Typing("\n");
  std::string picked;
  EXPECT_FALSE(PickTextString(*host_, &picked));
  EXPECT_NE(host_->transcript().find("\n得到实体ID失败,退出命令"), std::string::npos);
}

TEST_F(CadPicksTest, SelectionLengthsAndPointChains) {
  // Starts at -1 so that a count which was never written would show.
  long count = -1;
  // Null ids add no length but are still counted: two ids give length 0 and count 2.
  EXPECT_EQ(GetSelectionLength({cad::ObjectId(), cad::ObjectId()}, &count), 0);
  EXPECT_EQ(count, 2);
  // No points give no chain at all, rather than an empty one.
  EXPECT_FALSE(PointArrayToRbChain(*host_, {}).has_value());
  auto chain = PointArrayToRbChain(*host_, {{1, 2, 3}, {4, 5, 6}});
  ASSERT_TRUE(chain.has_value());
  ASSERT_EQ(chain->size(), 2u);
  EXPECT_EQ(chain->at(1).restype, 5009);
  // Each point becomes one node in the given order, so node 1 holds {4, 5, 6} and its y is 5.
  EXPECT_DOUBLE_EQ(chain->at(1).point.y, 5);
}

// A CF_HDROP block of wide names, as the shell puts one on the clipboard.
std::string DropBlock(const std::vector<std::u16string>& files) {
  std::string block;
  // The DROPFILES header as five 32-bit values, low byte first. The 20 is the offset of the names,
  // which is the header's own size of 5 x 4 bytes, and the final 1 marks them as wide.
  for (std::uint32_t value : {20u, 0u, 0u, 0u, 1u})
    for (int shift = 0; shift < 32; shift += 8)
      block.push_back(static_cast<char>((value >> shift) & 0xFF));
  for (const std::u16string& file : files) {
    for (char16_t unit : file) {
      // UTF-16 units are stored with the low byte first.
      block.push_back(static_cast<char>(unit & 0xFF));
      block.push_back(static_cast<char>(unit >> 8));
    }
    // One zero unit, two bytes, ends each name.
    block.append(2, '\0');
  }
  // A further zero unit ends the list. With no files it is all that follows the header.
  block.append(2, '\0');
  return block;
}

TEST_F(CadDatabaseTest, TheClipboardsFirstFileIsCutTo520Characters) {
  // 3 + 600 = 603 characters, above the limit. Of the cut name "D:\" takes 3, which leaves 517.
  // Each of those needs three bytes in UTF-8, so a cut by bytes would come out shorter.
  const std::u16string longName = u"D:\\" + std::u16string(600, u'长');
  struct Case {
    const char* name;
    std::optional<std::string> drop;  // nothing: only text on the clipboard
    std::string expected;
  } cases[] = {
      {"two files", DropBlock({u"D:\\图纸\\a.dwg", u"D:\\b.dwg"}), "D:\\图纸\\a.dwg"},
      {"a long name", DropBlock({longName}),
       "D:\\" + platform::text::utf32_to_utf8(std::u32string(517, U'长'))},
      {"an empty list", DropBlock({}), ""},
      {"no file list", std::nullopt, ""},
      {"a broken block", std::string("\x04\0", 2), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      auto clipboard = platform::win::Clipboard::open(platform::win::kNoWindow);
      ASSERT_TRUE(clipboard.ok());
      // Emptied first, so a file list from the previous case cannot answer for a case that sets
      // none.
      clipboard.value().empty();
      // There is text in each case, so "no file list" tests a clipboard that has content of
      // another format.
      clipboard.value().set_data(platform::win::CF_UNICODETEXT, std::string("t\0", 2));
      if (c.drop)
        clipboard.value().set_data(platform::win::CF_HDROP, *c.drop);
      // Closed before the call under test, since an open clipboard cannot be read by another
      // holder, as the last check shows.
      ASSERT_TRUE(clipboard.value().close().ok());
    }
    const std::string file = GetClipboardFile();
    // Compared by size first: a long name's mismatch would print a page.
    ASSERT_EQ(platform::text::utf8_to_utf32(file).size(),
              platform::text::utf8_to_utf32(c.expected).size());
    EXPECT_EQ(file, c.expected);
  }
  // While another holder has the clipboard open it cannot be read.
  auto held = platform::win::Clipboard::open(platform::win::kNoWindow);
  ASSERT_TRUE(held.ok());
  // A valid list is put in, so the empty answer below is due to the open clipboard and not to
  // missing data.
  held.value().set_data(platform::win::CF_HDROP, DropBlock({u"D:\\c.dwg"}));
  EXPECT_EQ(GetClipboardFile(), "");
}

// The window's view is a view record of the current one: VIEWMODE keeps its perspective
// and clipping bits only, and the clip distances go in a layout's paper space.
TEST_F(CadDatabaseTest, ZoomingToAWindowKeepsTheViewRecordsModeBitsAndClipsOutsidePaperSpace) {
  const auto sheets = work_ / "sheets.dwg";
  ASSERT_TRUE(acorel::testing::MakeLayoutDrawing(sheets));
  ASSERT_TRUE(host_->documents().open(sheets).ok());
  cad::Document& document = *host_->documents().current();
  struct Case {
    const char* name;
    const char* layout;
    int viewport;  // CVPORT; 0: leave
    double clips;  // the front and back clip distances kept
  } cases[] = {
      {"model", "Model", 0, 5},
      {"a layout's paper space", "Layout1", 1, 0},
      {"a layout's model-space viewport", "Layout1", 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host_->layouts().set_current_layout(document, c.layout).ok());
    if (c.viewport != 0)
      ASSERT_TRUE(host_->layouts().set_current_viewport(document, c.viewport).ok());
    cad::ViewState view = host_->current_view();
    // All six bits are set, 63 in total. After the zoom 1 + 2 + 4 + 16 = 23 must remain, so 8 and
    // 32 are dropped.
    view.mode = 1 | 2 | 4 | 8 | 16 | 32;
    view.front_clip = 5;
    view.back_clip = 5;
    view.lens_length = 35;
    // The full view is set again for each case, so what an earlier zoom removed does not carry
    // over.
    host_->set_current_view(view);
    // The corners are given with the larger one first; the centre must still be (100 + 0) / 2 = 50
    // and (50 + 0) / 2 = 25.
    ZoomToWindow(*host_, 100, 50, 0, 0);
    const cad::ViewState zoomed = host_->current_view();
    EXPECT_EQ(zoomed.mode, 1 | 2 | 4 | 16);
    // Both distances start at 5, so the 0 expected in paper space shows that the zoom cleared
    // them.
    EXPECT_EQ(zoomed.front_clip, c.clips);
    EXPECT_EQ(zoomed.back_clip, c.clips);
    EXPECT_EQ(zoomed.lens_length, 35);
    EXPECT_NEAR(zoomed.center.x, 50, 1e-9);
    EXPECT_NEAR(zoomed.center.y, 25, 1e-9);
  }
}

// The plot table's colours as COLORREFs, among them entries of the dark light shades and
// the grey ramp that the table once had wrong (0x58 and 0x7E bytes, a black 250).
TEST(AciColoursTest, IndexedColoursComeFromThePlotTable) {
  namespace ui = platform::ui;
  struct Case {
    int index;
    ui::Colour colour;
  } cases[] = {
      {1, ui::rgb(255, 0, 0)},       {5, ui::rgb(0, 0, 255)},      {7, ui::rgb(255, 255, 255)},
      {8, ui::rgb(128, 128, 128)},   {21, ui::rgb(255, 159, 127)}, {109, ui::rgb(19, 38, 23)},
      {147, ui::rgb(38, 66, 76)},    {249, ui::rgb(38, 19, 23)},   {250, ui::rgb(51, 51, 51)},
      {254, ui::rgb(190, 190, 190)}, {0, ui::rgb(0, 0, 0)},        {256, ui::rgb(0, 0, 0)},
  };
  // A mismatch does not stop the loop, and the index is printed with it, so one run lists all
  // wrong entries.
  for (const Case& c : cases)
    EXPECT_EQ(AcedGetRGB(c.index), c.colour) << c.index;
}

}  // namespace
