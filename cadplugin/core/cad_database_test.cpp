// The plug-in's database edits, folders and document calls on an in-process host.
#include "cadplugin/core/cad_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "cadplugin/core/cad_application.h"
#include "cadplugin/core/cad_folders.h"
#include "cadplugin/core/cad_picks.h"
#include "cadplugin/core/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/entity.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/cad/host/layouts.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/registry/registry.h"
#include "platform/text/case.h"

namespace cad = platform::cad;
namespace reg = platform::registry;

namespace {

class CadDatabaseTest : public acorel::testing::CoreHostFixture {
 protected:
  // Needs an open drawing, as the current document is used unchecked. It follows the current
  // document, so after another drawing is opened it gives that one's database.
  cad::Database& Db() { return host_->documents().current()->database(); }
  // The block that holds an entity.
  std::string OwnerBlockOfLast() {
    cad::Database& db = Db();
    // Takes the object with the last id as the one just added, so it must be called directly after
    // the edit under test.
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
  // 4 is the INSUNITS value for millimetres, set by EnsureDocument on the new drawing.
  EXPECT_EQ(Db().header_integer("$INSUNITS", 0), 4);
  // The second call must find the first drawing and not add another.
  ASSERT_EQ(EnsureDocument(*host_), 1);
  EXPECT_EQ(host_->documents().count(), 1u) << "an open drawing is kept";
  EXPECT_TRUE(IsModelSpace(*host_));
  ASSERT_TRUE(AddLine(*host_, {0, 0, 0}, {10, 0, 0}));
  // Upper-cased so that the spelling of the block name in the drawing does not matter.
  EXPECT_EQ(platform::text::to_upper(OwnerBlockOfLast()), "*MODEL_SPACE");

  const auto sheets = work_ / "sheets.dwg";
  ASSERT_TRUE(acorel::testing::MakeLayoutDrawing(sheets));
  // This drawing becomes the current one, so Db() below no longer means the first drawing.
  ASSERT_TRUE(host_->documents().open(sheets).ok());
  cad::Document& document = *host_->documents().current();
  ASSERT_TRUE(host_->layouts().set_current_layout(document, "Layout1").ok());
  // A model-space viewport of the layout may be active: the line still goes to the layout.
  (void)host_->layouts().set_current_viewport(document, 2);
  EXPECT_FALSE(IsModelSpace(*host_));
  ASSERT_TRUE(AddLine(*host_, {0, 0, 0}, {10, 0, 0}));
  auto* entity = Db().object_as<cad::Entity>(Db().id_at(Db().object_count() - 1));
  ASSERT_NE(entity, nullptr);
  // Compared by id with the layout's own space, since a line put into model space through the
  // viewport would have another owner.
  EXPECT_EQ(entity->owner_id(), host_->layouts().current_space(document));
}

TEST_F(CadDatabaseTest, LayersStylesAndTexts) {
  ASSERT_EQ(EnsureDocument(*host_), 1);
  const cad::ObjectId red = GetOrCreateLayer(*host_, "RED", 1);
  ASSERT_FALSE(red.is_null());
  // The name matches without regard to case, and the colour 3 asked for is dropped: the layer
  // still has colour 1 at the end of the layer checks.
  EXPECT_EQ(GetOrCreateLayer(*host_, "red", 3), red) << "found, not made again";
  // Without the model layer nothing is created, so "COPY" does not exist yet when the next call
  // makes it.
  EXPECT_TRUE(GetOrCreateLayerLike(*host_, "COPY", "NONE").is_null());
  const cad::ObjectId copy = GetOrCreateLayerLike(*host_, "COPY", "RED");
  ASSERT_FALSE(copy.is_null());
  // Colour 1 comes from "RED", the layer copied.
  EXPECT_EQ(Db().object_as<cad::LayerTableRecord>(copy)->color().color_index(), 1);
  SetWorkingLayerOn(*host_, "COPY", false);
  EXPECT_TRUE(Db().object_as<cad::LayerTableRecord>(copy)->is_off());
  // "OP" is found inside "COPY" but not in "RED", so only the first may change to 5.
  ASSERT_TRUE(SetMatchingLayersColor(*host_, "OP", 5));
  EXPECT_EQ(Db().object_as<cad::LayerTableRecord>(copy)->color().color_index(), 5);
  EXPECT_EQ(Db().object_as<cad::LayerTableRecord>(red)->color().color_index(), 1);

  const cad::ObjectId style = GetTextStyleId(*host_, "标注");
  ASSERT_FALSE(style.is_null());
  // The first call created the style; the second must return the same id.
  EXPECT_EQ(GetTextStyleId(*host_, "标注"), style);
  ASSERT_TRUE(AddText(*host_, "图名", {1, 2, 0}, 0, 3.5, 0.8, style));
  auto* text = Db().object_as<cad::Entity>(Db().id_at(Db().object_count() - 1));
  ASSERT_NE(text, nullptr);
  // Group 62 is the colour: 0 stands for ByBlock, and the default 256 for ByLayer would show that
  // the text has no colour of its own.
  EXPECT_EQ(text->integer("AcDbEntity", 62, 256), 0) << "ByBlock";
  // Group 7 holds the name of the text style.
  EXPECT_EQ(text->text("AcDbText", 7), "标注");
  ASSERT_TRUE(AddMText(*host_, "多行", {1, 2, 0}, 0, 3.5, style));
}

// Two references are attached from a subfolder while files of the same names lie beside the host
// drawing. Binding must delete the file beside the host only for the reference that could really
// be bound.
TEST_F(CadDatabaseTest, OnlyTheCopiesOfBoundReferencesAreDeleted) {
  const auto host_file = work_ / "host.dwg";
  const auto sub = work_ / "sub";
  std::filesystem::create_directories(sub);
  cad::testing::make_drawing(host_file);
  cad::testing::make_drawing(sub / "bound.dwg");
  cad::testing::make_drawing(sub / "broken.dwg");
  // The copies beside the host drawing.
  cad::testing::make_drawing(work_ / "bound.dwg");
  cad::testing::make_drawing(work_ / "broken.dwg");
  ASSERT_TRUE(host_->documents().open(host_file).ok());
  ASSERT_TRUE(cad::attach_xref(Db(), host_file, "sub/bound.dwg", "BOUND", false, {}).ok());
  ASSERT_TRUE(cad::attach_xref(Db(), host_file, "sub/broken.dwg", "BROKEN", false, {}).ok());
  // Removed only after attaching, so the reference exists in the drawing but its source can no
  // longer be read when it is reloaded.
  std::filesystem::remove(sub / "broken.dwg");

  BindXrefsAndDeleteFiles(*host_, Db());
  EXPECT_FALSE(std::filesystem::exists(work_ / "bound.dwg"));
  EXPECT_TRUE(std::filesystem::exists(work_ / "broken.dwg")) << "its reload failed: not bound";
  // The failed reference must also stay in the drawing as an external one, not only keep its file.
  auto* broken = Db().object_as<cad::BlockTableRecord>(Db().block_table()->get_at("BROKEN"));
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(broken->is_from_external_reference());
}

TEST_F(CadDatabaseTest, SavingTheActiveDrawingReportsFailureAsFailure) {
  // Runs before any drawing is opened; the same call must give 1 once one is.
  EXPECT_EQ(SaveActiveDwg(*host_), 0) << "no drawing: nothing was saved";
  const auto drawing = work_ / "a.dwg";
  cad::testing::make_drawing(drawing);
  ASSERT_TRUE(host_->documents().open(drawing).ok());
  EXPECT_EQ(SaveActiveDwg(*host_), 1);
  EXPECT_TRUE(AcadZoomExtents(*host_));
}

TEST_F(CadDatabaseTest, FoldersFromTheProfileAndThePdfPrintersKey) {
  // Two folders in one value, parted by a semicolon; the second is the one expected back.
  ASSERT_TRUE(cad::write_profile_value("PrinterConfigDir", "/a;/b").ok());
  ASSERT_TRUE(cad::write_profile_value("PrinterStyleSheetDir", "/styles").ok());
  std::filesystem::path printers;
  ASSERT_TRUE(GetPrinterConfigFolder(*host_, &printers));
  EXPECT_EQ(printers, "/b");
  EXPECT_EQ(GetPlotStyleFolder(*host_), "/styles");

  // The key does not exist yet, which must read as no folder.
  EXPECT_EQ(GetAdobePdfOutputFolder(), "");
  auto key = reg::create_key(reg::Hive::kCurrentUser,
                             "SOFTWARE\\Adobe\\Acrobat Distiller\\9.0\\AdobePDFOutputFolder");
  ASSERT_TRUE(key.ok());
  // The key's unnamed value holds an index, and the value named by that number holds the folder.
  // With index 1 the folder "/one" is there but must still be ignored; with index 2 the value "2"
  // is returned.
  ASSERT_TRUE(key.value().set_dword("", 1).ok());
  ASSERT_TRUE(key.value().set_string("1", "/one").ok());
  EXPECT_EQ(GetAdobePdfOutputFolder(), "") << "the index must be above 1";
  ASSERT_TRUE(key.value().set_dword("", 2).ok());
  ASSERT_TRUE(key.value().set_string("2", "/pdf out").ok());
  EXPECT_EQ(GetAdobePdfOutputFolder(), "/pdf out");
}

}  // namespace

namespace {

// Adds typed input to the database fixture, so that picks can be answered without a user.
class CadPicksTest : public CadDatabaseTest {
 protected:
  // Queues one text as the host's input. It is handed over once and then cleared, so a later
  // request that finds the buffer empty gets false, the end of the input, instead of the same
  // answers again.
  void Typing(std::string text) {
    typed_ = std::move(text);
    // The source holds a pointer to this fixture. That lasts long enough because TearDown destroys
    // the host before the fixture's members go.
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
  // The handle has to be read now, while the line is still the last object; the text added next
  // takes that place.
  const std::string line = Db().object(Db().id_at(Db().object_count() - 1))->handle().text();
  ASSERT_TRUE(AddText(*host_, "图号 A-01", {50, 50, 0}, 0, 3.5, 1, GetTextStyleId(*host_, "S")));
  const std::string text = Db().object(Db().id_at(Db().object_count() - 1))->handle().text();

  // The line does not pass the filter, so the selection is empty and asked again.
  Typing("#" + line + "\n\n#" + text + "\n\n");
  std::string picked;
  ASSERT_TRUE(PickTextString(*host_, &picked)) << host_->transcript();
  EXPECT_EQ(picked, "图号 A-01");
  // The empty first selection must not be told as an ended command.
  EXPECT_EQ(host_->transcript().find("退出命令"), std::string::npos);

  // Cleared so that the search below sees only the output of the second pick.
  host_->clear_transcript();
  // Escape, which ends the pick instead of asking again.
  Typing("\x1b");
  EXPECT_FALSE(PickTextString(*host_, &picked));
  // The string still held the text of the first pick, so this proves that a failed pick empties
  // it.
  EXPECT_EQ(picked, "");
  EXPECT_NE(host_->transcript().find("\n得到实体ID失败,退出命令"), std::string::npos);
}

TEST_F(CadPicksTest, SelectionLengthsAndPointChains) {
  // Starts at a value no count can have, so an unwritten result would show.
  long count = -1;
  // Null ids are counted like others, and the return value 0 goes with a valid count.
  EXPECT_EQ(GetSelectionLength({cad::ObjectId(), cad::ObjectId()}, &count), 0);
  EXPECT_EQ(count, 2);
  // No points give no chain at all, not an empty one.
  EXPECT_FALSE(PointArrayToRbChain(*host_, {}).has_value());
  auto chain = PointArrayToRbChain(*host_, {{1, 2, 3}, {4, 5, 6}});
  ASSERT_TRUE(chain.has_value());
  ASSERT_EQ(chain->size(), 2u);
  // 5009 is RT3DPOINT, the result type of a three-dimensional point.
  EXPECT_EQ(chain->at(1).restype, 5009);
  EXPECT_DOUBLE_EQ(chain->at(1).point.y, 5);
}

}  // namespace
