// External references on drawings that ezdxf makes (testdata/make_parts.py): attach and
// overlay with paths resolved from the host's folder, unload, reload, detach, and bind in
// both modes; ezdxf audits every saved host and says what it sees of the reference
// (testdata/xref_facts.py).
#include "platform/cad/refs/xrefs.h"

#include <gtest/gtest.h>

#include "platform/cad/base/status.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/curves.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

using testing::run_fixture_script;
using testing::TempFolder;
using Status = BlockTableRecord::XrefStatus;

// The drawings are made once for the suite, because that starts Python, while each test reads its
// own `host_` from host.dxf, so changes to the database never pass from one test to the next. The
// folder is shared, though: a test that saves a host must use a file name no other test uses, and
// must leave host.dxf as it is.
class XrefTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    testing::ScriptRun made = run_fixture_script("make_parts.py", {folder_->path().string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  // A fatal failure here keeps the test body from running, so the tests may take `host_` as read.
  void SetUp() override { ASSERT_TRUE(host_.read_dxf_file(host_file()).ok()); }

  static std::filesystem::path host_file() { return *folder_ / "host.dxf"; }

  // Attaches Sub/Walls.dxf by the lower-cased relative path the plug-ins store.
  XrefAttachment attach_walls(bool overlay = false) {
    Result<XrefAttachment> attached =
        attach_xref(host_, host_file(), ".\\sub\\walls.dxf", "walls", overlay, {100, 0, 0});
    // EXPECT rather than ASSERT, since a fatal assertion can only stand in a function returning
    // void. The error is read only when the check fails, as the message is streamed only then.
    EXPECT_TRUE(attached.ok()) << attached.error().message;
    return attached.ok() ? attached.value() : XrefAttachment{};
  }

  // Null when the table has no such name, which is how the tests check that a block is gone.
  BlockTableRecord* block(std::string_view name) const {
    return host_.object_as<BlockTableRecord>(host_.block_table()->get_at(name));
  }

  // Saves the host, has ezdxf audit it and returns what xref_facts.py prints of `name`.
  std::string saved_facts(const std::string& file, const std::string& name) const {
    std::filesystem::path out = *folder_ / file;
    EXPECT_TRUE(host_.save_as(out).ok());
    testing::ScriptRun audit = run_fixture_script("check_dxf.py", {"--audit", out.string()});
    EXPECT_EQ(audit.exit_code, 0) << audit.output;
    return run_fixture_script("xref_facts.py", {out.string(), name}).output;
  }

  // A pointer, so that the folder is made and removed by the suite's hooks rather than during
  // static initialization.
  static TempFolder* folder_;
  Database host_;
};

TempFolder* XrefTest::folder_ = nullptr;

TEST_F(XrefTest, AttachLoadsTheFileAsDependentSymbolsAndSavesOnlyThePath) {
  XrefAttachment attached = attach_walls();
  BlockTableRecord* walls = block("walls");
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(attached.block, walls->object_id());
  EXPECT_TRUE(walls->is_from_external_reference());
  EXPECT_FALSE(walls->is_from_overlay_reference());
  EXPECT_EQ(walls->path_name(), ".\\sub\\walls.dxf");
  EXPECT_EQ(walls->xref_status(), Status::kResolved);
  // The order matters to the lines below: the line comes first, the reference to the nested block
  // second.
  ASSERT_EQ(walls->live_entities().size(), 2u);
  auto* line = host_.object_as<Line>(walls->live_entities()[0]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->layer(), "walls|WALLS");
  EXPECT_EQ(host_.object_as<BlockReference>(walls->live_entities()[1])->block_name(), "walls|DOOR");
  LayerTableRecord* layer = host_.layer("walls|WALLS");
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->is_dependent());
  EXPECT_EQ(layer->linetype(), "walls|DASHED");
  EXPECT_EQ(host_.layer("walls|0"), nullptr);  // layer 0 is the host's own
  auto* reference = host_.object_as<BlockReference>(attached.reference);
  ASSERT_NE(reference, nullptr);
  EXPECT_EQ(reference->owner_id(), host_.model_space_id());
  EXPECT_EQ(reference->position(), (Point3d{100, 0, 0}));

  // Flags 4 is an xref without the overlay bit, and 48 is 16 + 32 on the dependent layer. The two
  // entities loaded above show as 0 because they stay out of the saved file, and the path comes
  // back as it was given, not as it was resolved.
  EXPECT_EQ(saved_facts("attached.dxf", "walls"),
            "block walls flags=4 path=.\\sub\\walls.dxf entities=0\n"
            "layer walls|WALLS flags=48\n"
            "inserts=1\n");

  // Read again, the reference waits to be resolved from its file.
  Database again;
  // The copy lies in the same folder as host.dxf, so the relative path in it leads to the same
  // Walls.dxf.
  ASSERT_TRUE(again.read_dxf_file(*folder_ / "attached.dxf").ok());
  auto* unresolved = again.object_as<BlockTableRecord>(again.block_table()->get_at("walls"));
  EXPECT_EQ(unresolved->xref_status(), Status::kUnresolved);
  EXPECT_TRUE(unresolved->live_entities().empty());
  EXPECT_EQ(resolve_xrefs(again, *folder_ / "attached.dxf"), 1);
  // The block is filled in place: the pointer taken before resolving sees the content.
  EXPECT_EQ(unresolved->live_entities().size(), 2u);
  // The dependent layer was already read from the saved host, so loading has to reuse that record.
  // A second one would make the counts differ.
  EXPECT_EQ(again.layer_table()->records().size(), host_.layer_table()->records().size());
}

TEST_F(XrefTest, AttachRefusalsLeaveNothingBehind) {
  attach_walls();
  // Counted after the first attach, so a refused second one that left even a single object behind
  // would show.
  size_t objects = host_.object_count();
  // The name differs from the existing block only in case, which is enough to be a duplicate.
  Result<XrefAttachment> twice =
      attach_xref(host_, host_file(), ".\\sub\\walls.dxf", "WALLS", false, {});
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(twice.error().code, kStatusDuplicateRecordName);
  EXPECT_EQ(host_.object_count(), objects);

  Result<XrefAttachment> missing =
      attach_xref(host_, host_file(), ".\\sub\\nowhere.dxf", "nowhere", false, {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, kStatusFileNotFound);
  EXPECT_EQ(block("nowhere"), nullptr);
  EXPECT_EQ(host_.model_space()->live_entities().size(), 2u);  // the circle and "walls"
}

TEST_F(XrefTest, OverlayUnloadAndReload) {
  attach_walls(/*overlay=*/true);
  // This pointer is used through unload and reload, which empty and refill the record without
  // replacing it.
  BlockTableRecord* walls = block("walls");
  EXPECT_TRUE(walls->is_from_overlay_reference());

  ASSERT_TRUE(unload_xref(host_, walls->object_id()).ok());
  EXPECT_EQ(walls->xref_status(), Status::kUnloaded);
  EXPECT_TRUE(walls->live_entities().empty());
  EXPECT_EQ(block("walls|DOOR"), nullptr);
  EXPECT_NE(host_.layer("walls|WALLS"), nullptr);   // kept, with what the host set on it
  EXPECT_EQ(resolve_xrefs(host_, host_file()), 0);  // unloaded on purpose stays so

  // Set while the reference is unloaded, so the reload finds the layer already there and must keep
  // its colour 2 over the one in the file.
  host_.layer("walls|WALLS")->set_color(Color::from_index(2));
  ASSERT_TRUE(reload_xref(host_, host_file(), walls->object_id()).ok());
  EXPECT_EQ(walls->xref_status(), Status::kResolved);
  EXPECT_EQ(walls->live_entities().size(), 2u);
  EXPECT_NE(block("walls|DOOR"), nullptr);
  EXPECT_EQ(host_.layer("walls|WALLS")->color().color_index(), 2);
  // Flags 12 is 4 for the xref plus 8 for the overlay.
  EXPECT_EQ(saved_facts("overlay.dxf", "walls"),
            "block walls flags=12 path=.\\sub\\walls.dxf entities=0\n"
            "layer walls|WALLS flags=48\n"
            "inserts=1\n");

  // An ordinary block of the host, which unload must refuse.
  Result<void> not_xref = unload_xref(host_, host_.block_table()->get_at("FRAME"));
  ASSERT_FALSE(not_xref.ok());
  EXPECT_EQ(not_xref.error().code, kStatusNotAnXref);
}

TEST_F(XrefTest, BindRenamesDependentSymbolsPastTakenNames) {
  attach_walls();
  // The number is chosen for each symbol by itself: with $0$ taken for this layer only, the layer
  // moves on to $1$ while the linetype and the door block below still get $0$.
  ASSERT_TRUE(host_.add_layer("walls$0$WALLS").ok());  // taken: the bound layer gets $1$
  ASSERT_TRUE(bind_xref(host_, block("walls")->object_id()).ok());
  BlockTableRecord* walls = block("walls");
  EXPECT_FALSE(walls->is_from_external_reference());
  EXPECT_EQ(walls->xref_status(), Status::kNotAnXref);
  EXPECT_EQ(host_.layer("walls|WALLS"), nullptr);
  LayerTableRecord* bound = host_.layer("walls$1$WALLS");
  ASSERT_NE(bound, nullptr);
  EXPECT_FALSE(bound->is_dependent());
  // Uses of a renamed symbol must follow it: the layer's linetype here, then the line's layer and
  // the nested reference's block name.
  EXPECT_EQ(bound->linetype(), "walls$0$DASHED");
  EXPECT_EQ(host_.object_as<Line>(walls->live_entities()[0])->layer(), "walls$1$WALLS");
  EXPECT_EQ(host_.object_as<BlockReference>(walls->live_entities()[1])->block_name(),
            "walls$0$DOOR");
  EXPECT_NE(block("walls$0$DOOR"), nullptr);
  // The reverse of the attached case: no xref flag, no path, and the two entities are now saved
  // with the host.
  EXPECT_EQ(saved_facts("bound.dxf", "walls"),
            "block walls flags=0 path= entities=2\n"
            "layer walls$1$WALLS flags=0\n"
            "layer walls$0$WALLS flags=0\n"
            "inserts=1\n");
}

TEST_F(XrefTest, BindByInsertMergesIntoTheHostsSymbols) {
  attach_walls();
  ASSERT_TRUE(bind_xref(host_, block("walls")->object_id(), BindMode::kInsert).ok());
  LayerTableRecord* layer = host_.layer("WALLS");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->linetype(), "DASHED");  // the host's own DASHED
  EXPECT_FALSE(host_.linetype_table()->has("walls|DASHED"));
  EXPECT_NE(block("DOOR"), nullptr);
  // No layer lines this time, since the merged layer no longer carries the block's name as a
  // prefix.
  EXPECT_EQ(saved_facts("bound-insert.dxf", "walls"),
            "block walls flags=0 path= entities=2\n"
            "inserts=1\n");

  // A second database, because the reference in `host_` is bound by now and can no longer be
  // unloaded.
  Database unloaded;
  ASSERT_TRUE(unloaded.read_dxf_file(*folder_ / "host.dxf").ok());
  Result<XrefAttachment> attached =
      attach_xref(unloaded, host_file(), ".\\sub\\walls.dxf", "walls", false, {});
  ASSERT_TRUE(attached.ok());
  ASSERT_TRUE(unload_xref(unloaded, attached.value().block).ok());
  Result<void> refused = bind_xref(unloaded, attached.value().block);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, kStatusXrefNotLoaded);
}

TEST_F(XrefTest, DetachRemovesReferencesBlocksAndSymbols) {
  XrefAttachment attached = attach_walls();
  ASSERT_TRUE(detach_xref(host_, attached.block).ok());
  EXPECT_EQ(block("walls"), nullptr);
  EXPECT_EQ(block("walls|DOOR"), nullptr);
  // Unlike unload, which keeps the dependent layers, detach takes them too.
  EXPECT_EQ(host_.layer("walls|WALLS"), nullptr);
  EXPECT_FALSE(host_.linetype_table()->has("walls|DASHED"));
  // An erased object can still be reached by its id, so the test asks for its erased mark rather
  // than for null.
  EXPECT_TRUE(host_.object(attached.reference)->is_erased());
  EXPECT_EQ(saved_facts("detached.dxf", "walls"), "block walls missing\ninserts=0\n");
}

TEST(XrefPathTest, ResolvedFromTheHostsFolderIgnoringCase) {
  TempFolder folder;
  std::filesystem::create_directories(folder / "Project" / "Refs");
  // Only the file's name matters here; the content is never read as a drawing.
  testing::write_text(folder / "Project" / "Refs" / "Plan.DXF", "x");
  // Neither Main nor a.dwg is created: only the host's parent folder counts, and ".." has to be
  // folded in the path itself, as the file system could not step through a missing folder.
  std::filesystem::path host = folder / "Project" / "Main" / "a.dwg";
  struct Case {
    const char* path;
    std::filesystem::path expected;
  };
  // The first case joins to Project/Main/../refs/plan.dxf, folds to Project/refs/plan.dxf and then
  // takes the spelling found on disk, Refs/Plan.DXF. The last names a file that does not exist, so
  // its spelling is kept and only the "." goes.
  for (const Case& c : {Case{"..\\refs\\plan.dxf", folder / "Project" / "Refs" / "Plan.DXF"},
                        Case{"../Refs/Plan.DXF", folder / "Project" / "Refs" / "Plan.DXF"},
                        Case{".\\b.dwg", folder / "Project" / "Main" / "b.dwg"}}) {
    EXPECT_EQ(resolve_xref_path(host, c.path), c.expected) << c.path;
  }
  std::filesystem::path absolute = folder / "Project" / "Refs" / "Plan.DXF";
  // An absolute path is not joined to the host's folder.
  EXPECT_EQ(resolve_xref_path(host, absolute.string()), absolute);
}

}  // namespace
}  // namespace platform::cad
