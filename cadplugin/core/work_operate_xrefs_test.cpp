// References attached, detached and bound on an in-process host, the prompts answered
// through the host's typed input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cadplugin/core/cad_work_operate.h"
#include "cadplugin/core/core_test_fixture.h"
#include "cadplugin/core/xref_info.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/cad/test_support.h"

namespace cad = platform::cad;

namespace {

// Each test gets a freshly written set of drawings in work_ and answers a command's prompts by
// filling typed_ before the call.
class XrefOperateTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    const cad::testing::ScriptRun made = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/core/testdata/make_reference_set.py", {work_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // Hands over all of typed_ in one go and empties it, so no answer is read twice. With nothing
    // left it returns false, unless the buffer already held text.
    host_->set_input_source([this](std::string& buffer) {
      buffer += typed_;
      typed_.clear();
      return !buffer.empty();
    });
  }
  // The reference points into the open document, so it must not be used after that document is
  // closed.
  cad::Database& Open(const char* name) {
    EXPECT_EQ(OpenOrActivateDwgFile(*module_, (work_ / name).string(), 1), 1);
    return host_->documents().current()->database();
  }
  cad::BlockTableRecord* Block(cad::Database& db, const std::string& name) {
    return db.object_as<cad::BlockTableRecord>(db.block_table()->get_at(name));
  }
  std::string Path(const char* name) const { return (work_ / name).string(); }

  std::string typed_;
};

// The caller gives number 41, and 7 comes from the table stored in walls.dxf, so the host's table
// must list walls with 41, then pipe with 7.
TEST_F(XrefOperateTest, AnAttachRecordsTheReferenceWithTheNestedEntriesOfItsTable) {
  // walls.dxf carries a table of its own: pipe came from file 7.
  {
    cad::Database walls;
    ASSERT_TRUE(walls.read_dxf_file(work_ / "walls.dxf").ok());
    CXrefInfo own;
    own.Append(7, 2, 0, "pipe");
    ASSERT_EQ(WriteXrefInfo(walls, own), 1);
    ASSERT_TRUE(walls.save_as(work_ / "walls.dxf").ok());
  }
  cad::Database& db = Open("host.dxf");
  CCADWorkOperate operate(*module_);
  std::string name;
  ASSERT_EQ(operate.AttachXref(Path("walls.dxf"), 0, 2.0, 90, 0, {5, 5, 0}, name, 41, 3), 1);
  EXPECT_EQ(name, "walls");
  cad::BlockTableRecord* walls = Block(db, "walls");
  ASSERT_NE(walls, nullptr);
  EXPECT_TRUE(walls->is_from_external_reference());
  EXPECT_FALSE(walls->is_from_overlay_reference());
  EXPECT_EQ(walls->path_name(), "./walls.dxf") << "relative to the host";
  CXrefInfo table;
  ASSERT_EQ(ReadXrefInfo(db, table), 1);
  EXPECT_EQ(table.names, (std::vector<std::string>{"walls", "pipe"}));
  EXPECT_EQ(table.ids, (std::vector<std::int32_t>{41, 7}));
  EXPECT_NE(host_->transcript().find("\n引用操作成功\n"), std::string::npos);
}

TEST_F(XrefOperateTest, RefusedAttachesChangeNothing) {
  struct Case {
    const char* host;
    const char* file;
    const char* message;
  } cases[] = {
      {"taken.dxf", "plan.dxf", "\n该文件引用已存在！\n"},
      {"host.dxf", "noext", "\n引用操作失败\n"},
      {"host.dxf", "missing.dxf", "\n引用操作失败\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    cad::Database& db = Open(c.host);
    const size_t entities = db.model_space()->live_entities().size();
    // Two cases expect the same message; without clearing, the third could pass on the text left
    // by the second.
    host_->clear_transcript();
    CCADWorkOperate operate(*module_);
    std::string name = "unchanged";
    EXPECT_EQ(operate.AttachXref(Path(c.file), 0, 1, 0, 0, {}, name, 1, 1), 0);
    EXPECT_EQ(name, "unchanged");
    EXPECT_NE(host_->transcript().find(c.message), std::string::npos) << host_->transcript();
    CXrefInfo table;
    EXPECT_EQ(ReadXrefInfo(db, table), 0) << "no table written";
    EXPECT_EQ(db.model_space()->live_entities().size(), entities) << "nothing placed";
    for (cad::ObjectId id : db.block_table()->records()) {
      auto* block = db.object_as<cad::BlockTableRecord>(id);
      // An erased record may still be listed, so a reference block that was erased again counts as
      // gone.
      EXPECT_TRUE(block->is_erased() || !block->is_from_external_reference()) << block->name();
    }
  }
}

TEST_F(XrefOperateTest, TheInteractiveAttachAsksTypePointRotationAndScale) {
  cad::Database& db = Open("host.dxf");
  CCADWorkOperate operate(*module_);
  std::string name;
  // One line per prompt: O picks an overlay, the empty line takes the default point, 90 is the
  // rotation in degrees, and the last empty line leaves the scale at 1.
  typed_ = "O\n\n90\n\n";
  ASSERT_EQ(operate.AttachXrefInteractive(Path("plan.dxf"), name, 5, 1), 1);
  ASSERT_TRUE(Block(db, "plan")->is_from_overlay_reference());
  cad::BlockReference* placed = nullptr;
  for (cad::ObjectId id : db.model_space()->live_entities())
    placed = db.object_as<cad::BlockReference>(id);
  ASSERT_NE(placed, nullptr);
  EXPECT_NEAR(placed->rotation(), 1.5707963, 1e-6);
  EXPECT_EQ(placed->position().x, 0) << "Enter: the default point";
  EXPECT_EQ(placed->scale_factors().x, 1);

  // Character 3 is Ctrl+C, which cancels the prompt.
  typed_ = "\x03";
  EXPECT_EQ(operate.AttachXrefInteractive(Path("walls.dxf"), name, 6, 1), 0);
  EXPECT_EQ(Block(db, "walls"), nullptr) << "a cancel leaves the drawing as it was";
}

// The name tried first joins the file's stem and the number: 12 finds plan_12 and leaves plan
// alone. With 99 there is no plan_99, so the plain name plan is detached. The path given ends in
// dwg although plan.dxf is attached.
TEST_F(XrefOperateTest, ADetachTakesTheNumberedNameFirst) {
  cad::Database& db = Open("host.dxf");
  for (const char* name : {"plan_12", "plan"}) {
    ASSERT_TRUE(cad::attach_xref(db, work_ / "host.dxf", "plan.dxf", name, false, {}).ok());
  }
  CCADWorkOperate operate(*module_);
  EXPECT_EQ(operate.DetachXref(Path("host.dxf"), "D:\\prj\\plan.dwg", 12), 1);
  EXPECT_EQ(Block(db, "plan_12"), nullptr);
  EXPECT_NE(Block(db, "plan"), nullptr);
  EXPECT_NE(host_->transcript().find("\n拆离应引用成功\n"), std::string::npos);
  EXPECT_EQ(operate.DetachXref(Path("host.dxf"), "D:\\prj\\plan.dwg", 99), 1);
  EXPECT_EQ(Block(db, "plan"), nullptr);
  cad::Database saved;
  // Read back into a separate database, so the check sees the file and not the open document.
  ASSERT_TRUE(saved.read_dxf_file(work_ / "host.dxf").ok());
  EXPECT_FALSE(saved.block_table()->has("plan")) << "saved";
}

TEST_F(XrefOperateTest, BindingKeepsAllTheContentAndDeletesTheDownloadedCopies) {
  {
    // The reference is saved and the document closed first, so the bind below has to start from
    // the file on disk. The braces keep db from being used after its document is gone.
    cad::Database& db = Open("host.dxf");
    ASSERT_TRUE(cad::attach_xref(db, work_ / "host.dxf", "walls.dxf", "walls", false, {}).ok());
    ASSERT_TRUE(db.save_as(work_ / "host.dxf").ok());
    ASSERT_EQ(CloseOpenDwg(*module_, Path("host.dxf")), 1);
  }
  CCADWorkOperate operate(*module_);
  operate.BindXrefsAndSave(Path("host.dxf"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "walls.dxf"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "pipe.dxf")) << "the nested copy goes too";
  // plan.dxf was not attached to host.dxf here, so the bind must leave it.
  EXPECT_TRUE(std::filesystem::exists(work_ / "plan.dxf"));
  // ezdxf reads the saved file on its own and prints the number of reference blocks left, then the
  // sorted entity types in the named blocks. Blocks starting with an asterisk, such as model
  // space, are left out, and so are INSERT entities, which only place other blocks. A 0 with one
  // CIRCLE and one LINE means the content now lies in host.dxf itself.
  const std::string facts = cad::testing::command_output(
      cad::testing::python() +
      "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
      "print(sum(1 for b in d.blocks if b.block_record.is_xref)); "
      "print(sorted(e.dxftype() for b in d.blocks if not b.name.startswith('*') for e in b "
      "if e.dxftype() != 'INSERT'))\" '" +
      (work_ / "host.dxf").string() + "'");
  EXPECT_EQ(facts, "0\n['CIRCLE', 'LINE']\n");
  EXPECT_NE(host_->transcript().find("\n==图纸文件参照绑定结束==\n"), std::string::npos);
}

}  // namespace
