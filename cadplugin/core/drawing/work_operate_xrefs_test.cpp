// References attached, detached and bound on an in-process host, the prompts answered
// through the host's typed input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cadplugin/core/drawing/cad_work_operate.h"
#include "cadplugin/core/drawing/xref_info.h"
#include "cadplugin/core/testing/core_test_fixture.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/host/documents.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/cad/test_support.h"
#include "platform/fs/attributes.h"

namespace cad = platform::cad;

namespace {

// Attaches, detaches and binds references on real files that a script writes afresh for each case,
// since cases overwrite and delete them. Prompts are answered from typed_, which has to be set
// before the call that asks. Results are read from the open database, from the command line
// transcript and, where a save is expected, from the file on disk. The binding cases also compare
// file bytes, to show which copies were deleted and which were left alone.
class XrefOperateTest : public acorel::testing::CoreHostFixture {
 protected:
  void SetUp() override {
    CoreHostFixture::SetUp();
    const cad::testing::ScriptRun made = cad::testing::run_python_script(
        ATELION_SOURCE_DIR "/cadplugin/core/drawing/testdata/make_reference_set.py",
        {work_.string()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // Hands over the typed text in one piece and then has none left. A prompt beyond the prepared
    // answers gets false, the end of input, instead of waiting.
    host_->set_input_source([this](std::string& buffer) {
      buffer += typed_;
      typed_.clear();
      return !buffer.empty();
    });
  }
  // Uses EXPECT because ASSERT needs a function that returns void. The database belongs to the
  // open document and is valid until that is closed.
  cad::Database& Open(const char* name) {
    EXPECT_EQ(OpenOrActivateDwgFile(*module_, (work_ / name).string(), 1), 1);
    return host_->documents().current()->database();
  }
  // Null when there is no such block, which the cases use to show that a reference is gone.
  cad::BlockTableRecord* Block(cad::Database& db, const std::string& name) {
    return db.object_as<cad::BlockTableRecord>(db.block_table()->get_at(name));
  }
  std::string Path(const char* name) const { return (work_ / name).string(); }

  std::string typed_;
};

TEST_F(XrefOperateTest, AnAttachRecordsTheReferenceWithTheNestedEntriesOfItsTable) {
  // walls.dxf carries a table of its own: pipe came from file 7.
  {
    // A separate database, written back to the file before the attach, because the attach reads
    // the nested entries from there.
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
  // askPoint is 0, so the point (5, 5) is taken as given and nothing is typed. 41 and 3 are the
  // file id and version to record.
  ASSERT_EQ(operate.AttachXref(Path("walls.dxf"), 0, 2.0, 90, 0, {5, 5, 0}, name, 41, 3), 1);
  EXPECT_EQ(name, "walls");
  cad::BlockTableRecord* walls = Block(db, "walls");
  ASSERT_NE(walls, nullptr);
  EXPECT_TRUE(walls->is_from_external_reference());
  EXPECT_FALSE(walls->is_from_overlay_reference());
  EXPECT_EQ(walls->path_name(), "./walls.dxf") << "relative to the host";
  CXrefInfo table;
  ASSERT_EQ(ReadXrefInfo(db, table), 1);
  // The attached drawing comes first with the id passed in, followed by its nested entry, which
  // keeps its own id 7.
  EXPECT_EQ(table.names, (std::vector<std::string>{"walls", "pipe"}));
  EXPECT_EQ(table.ids, (std::vector<std::int32_t>{41, 7}));
  EXPECT_NE(host_->transcript().find("\n引用操作成功\n"), std::string::npos);
}

// The cases cover a name already taken, a file without extension, a missing file, and two scales.
// A scale of -1e308 is itself finite, but ten units times it is -1e309, beyond the range of a
// double.
TEST_F(XrefOperateTest, RefusedAttachesChangeNothing) {
  struct Case {
    const char* host;
    const char* file;
    const char* message;
    double scale = 1;
  } cases[] = {
      {"taken.dxf", "plan.dxf", "\n该文件引用已存在！\n"},
      {"host.dxf", "noext", "\n引用操作失败\n"},
      {"host.dxf", "missing.dxf", "\n引用操作失败\n"},
      {"host.dxf", "plan.dxf", "\n比例因子不能为0.\n\n引用操作失败\n", 0},
      // plan.dxf's line would end at (-1e309, -1e309).
      {"host.dxf", "plan.dxf", "\n比例因子过大：图形的坐标将超出数值范围.\n\n引用操作失败\n",
       -1e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    cad::Database& db = Open(c.host);
    const size_t entities = db.model_space()->live_entities().size();
    // Otherwise the message of an earlier case could satisfy the check of a later one.
    host_->clear_transcript();
    CCADWorkOperate operate(*module_);
    std::string name = "unchanged";
    EXPECT_EQ(operate.AttachXref(Path(c.file), 0, c.scale, 0, 0, {}, name, 1, 1), 0);
    EXPECT_EQ(name, "unchanged");
    EXPECT_NE(host_->transcript().find(c.message), std::string::npos) << host_->transcript();
    CXrefInfo table;
    EXPECT_EQ(ReadXrefInfo(db, table), 0) << "no table written";
    EXPECT_EQ(db.model_space()->live_entities().size(), entities) << "nothing placed";
    for (cad::ObjectId id : db.block_table()->records()) {
      auto* block = db.object_as<cad::BlockTableRecord>(id);
      // An erased record may remain in the table, so only a live external reference counts as a
      // failure.
      EXPECT_TRUE(block->is_erased() || !block->is_from_external_reference()) << block->name();
    }
  }
}

TEST_F(XrefOperateTest, TheInteractiveAttachAsksTypePointRotationAndScale) {
  cad::Database& db = Open("host.dxf");
  CCADWorkOperate operate(*module_);
  std::string name;
  // One answer per prompt: O for overlay, Enter for the point, 90 degrees, Enter for scale 1.
  typed_ = "O\n\n90\n\n";
  ASSERT_EQ(operate.AttachXrefInteractive(Path("plan.dxf"), name, 5, 1), 1);
  ASSERT_TRUE(Block(db, "plan")->is_from_overlay_reference());
  cad::BlockReference* placed = nullptr;
  for (cad::ObjectId id : db.model_space()->live_entities())
    placed = db.object_as<cad::BlockReference>(id);
  ASSERT_NE(placed, nullptr);
  // The tolerance covers the rounded pi of the conversion: 90 degrees comes out as 1.57079635.
  EXPECT_NEAR(placed->rotation(), 1.5707963, 1e-6);
  EXPECT_EQ(placed->position().x, 0) << "Enter: the default point";
  EXPECT_EQ(placed->scale_factors().x, 1);

  // Ctrl+C at the first question, so the method returns before anything is attached.
  typed_ = "\x03";
  EXPECT_EQ(operate.AttachXrefInteractive(Path("walls.dxf"), name, 6, 1), 0);
  EXPECT_EQ(Block(db, "walls"), nullptr) << "a cancel leaves the drawing as it was";

  // A scale of 0, or one that takes the drawing beyond finite coordinates, is asked again;
  // a mirroring -1 is taken.
  host_->clear_transcript();
  // A for an attachment, Enter for point and rotation, then three scales: 0 and -1e308 are refused
  // and asked again, and -1 ends the loop.
  typed_ = "A\n\n\n0\n-1e308\n-1\n";
  ASSERT_EQ(operate.AttachXrefInteractive(Path("walls.dxf"), name, 6, 1), 1);
  const std::string& said = host_->transcript();
  const size_t zero = said.find("Value must be nonzero.");
  EXPECT_NE(zero, std::string::npos) << said;
  // The search starts at the first refusal, so the two messages must also appear in that order.
  EXPECT_NE(said.find("比例因子过大：图形的坐标将超出数值范围.", zero), std::string::npos) << said;
  // Cleared because it still points at the reference of plan, which is in model space as well and
  // would hide a missing walls.
  placed = nullptr;
  for (cad::ObjectId id : db.model_space()->live_entities()) {
    auto* reference = db.object_as<cad::BlockReference>(id);
    if (reference != nullptr && reference->block_name() == "walls")
      placed = reference;
  }
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->scale_factors().x, -1);
}

TEST_F(XrefOperateTest, ADetachTakesTheNumberedNameFirst) {
  cad::Database& db = Open("host.dxf");
  // The same file attached under both names that a detach may look for.
  for (const char* name : {"plan_12", "plan"}) {
    ASSERT_TRUE(cad::attach_xref(db, work_ / "host.dxf", "plan.dxf", name, false, {}).ok());
  }
  CCADWorkOperate operate(*module_);
  // Only the file name within the path matters, so a Windows path to a folder that does not exist
  // here still finds the block. With id 12, plan_12 goes and plan stays.
  EXPECT_EQ(operate.DetachXref(Path("host.dxf"), "D:\\prj\\plan.dwg", 12), 1);
  EXPECT_EQ(Block(db, "plan_12"), nullptr);
  EXPECT_NE(Block(db, "plan"), nullptr);
  EXPECT_NE(host_->transcript().find("\n拆离应引用成功\n"), std::string::npos);
  // There is no plan_99, so the search falls back to the plain name.
  EXPECT_EQ(operate.DetachXref(Path("host.dxf"), "D:\\prj\\plan.dwg", 99), 1);
  EXPECT_EQ(Block(db, "plan"), nullptr);
  // Read back from disk, because a detach includes the save.
  cad::Database saved;
  ASSERT_TRUE(saved.read_dxf_file(work_ / "host.dxf").ok());
  EXPECT_FALSE(saved.block_table()->has("plan")) << "saved";
}

TEST_F(XrefOperateTest, BindingKeepsAllTheContentAndDeletesTheDownloadedCopies) {
  {
    // The reference is saved and the drawing closed, so that the binding has to open it from the
    // file, as it would a drawing that is not open yet.
    cad::Database& db = Open("host.dxf");
    ASSERT_TRUE(cad::attach_xref(db, work_ / "host.dxf", "walls.dxf", "walls", false, {}).ok());
    ASSERT_TRUE(db.save_as(work_ / "host.dxf").ok());
    ASSERT_EQ(CloseOpenDwg(*module_, Path("host.dxf")), 1);
  }
  CCADWorkOperate operate(*module_);
  EXPECT_TRUE(operate.BindXrefsAndSave(Path("host.dxf"), {work_ / "walls.dxf", work_ / "pipe.dxf"})
                  .empty());
  EXPECT_FALSE(std::filesystem::exists(work_ / "walls.dxf"));
  EXPECT_FALSE(std::filesystem::exists(work_ / "pipe.dxf")) << "the nested copy goes too";
  // plan.dxf is neither referenced by the host nor listed as downloaded.
  EXPECT_TRUE(std::filesystem::exists(work_ / "plan.dxf"));
  // Read with ezdxf, so the saved file is judged by another reader than the one that wrote it. The
  // script prints the number of external reference blocks, then the entity types inside named
  // blocks; names starting with '*' and the INSERTs that tie blocks together are left out.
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

// Binding folder A's plan.dxf beside folders B and C, each case in a folder of its own:
// only the copies a bound reference was really read from in A go, never the drawing.
TEST_F(XrefOperateTest, BindingDeletesOnlyTheCopiesItReadBesideTheDrawing) {
  struct Case {
    const char* name;
    std::vector<std::string> references;  // as plan.dxf names them
    bool readOnly;
    std::vector<std::string> deleted;  // the others keep their bytes, plan.dxf is saved
  };
  const Case cases[] = {
      {"into another folder, beside a file of that name", {"../B/site.dxf"}, false, {}},
      {"into another folder, named like the drawing", {"../B/plan.dxf"}, false, {}},
      {"a read-only drawing", {"../B/plan.dxf", "./site.dxf"}, true, {}},
      {"copies beside it, with the nested one", {"./walls.dxf"}, false, {"walls.dxf", "pipe.dxf"}},
      {"a circle back to the drawing", {"./loop.dxf"}, false, {"loop.dxf"}},
      {"nested into another folder", {"./deep.dxf"}, false, {"deep.dxf"}},
      {"a copy that is no drawing", {"./broken.dxf"}, false, {}},
  };
  const char* files[] = {"plan.dxf", "site.dxf", "walls.dxf", "pipe.dxf",
                         "loop.dxf", "deep.dxf", "broken.dxf"};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Numbered from case1 on, so files that one case deletes are still there for the next.
    const auto a = work_ / ("case" + std::to_string(++n)) / "A";
    const auto b = a.parent_path() / "B";
    const auto other = a.parent_path() / "C";
    for (const auto& folder : {a, b, other})
      std::filesystem::create_directories(folder);
    auto copy = [&](const char* from, const std::filesystem::path& to) {
      std::filesystem::copy_file(work_ / from, to,
                                 std::filesystem::copy_options::overwrite_existing);
    };
    // Drawings that reference others: saved from an empty drawing with the references.
    auto save_referencing = [&](const std::filesystem::path& file,
                                const std::vector<std::string>& references) {
      cad::Database db;
      ASSERT_TRUE(db.read_dxf_file(work_ / "host.dxf").ok());
      for (size_t i = 0; i < references.size(); ++i) {
        ASSERT_TRUE(
            cad::attach_xref(db, file, references[i], "r" + std::to_string(i), false, {}).ok())
            << references[i];
      }
      ASSERT_TRUE(db.save_as(file).ok());
    };
    copy("plan.dxf", a / "plan.dxf");
    copy("plan.dxf", a / "site.dxf");
    copy("plan.dxf", a / "broken.dxf");
    // The files in B hold the content of pipe.dxf under names that A uses too, so a file of the
    // wrong folder being deleted or overwritten would show.
    copy("pipe.dxf", b / "site.dxf");
    copy("pipe.dxf", b / "plan.dxf");
    copy("walls.dxf", a / "walls.dxf");
    copy("pipe.dxf", a / "pipe.dxf");
    copy("pipe.dxf", other / "pipe.dxf");
    save_referencing(a / "loop.dxf", {"./plan.dxf"});
    save_referencing(a / "deep.dxf", {"../C/pipe.dxf"});
    // Saved after the other files, so that what it references exists by then. For loop.dxf this
    // closes the circle: loop.dxf already refers to plan.dxf.
    save_referencing(a / "plan.dxf", c.references);
    // Spoilt only now: the attach above still met a readable drawing, while the binding meets
    // plain text.
    cad::testing::write_text(a / "broken.dxf", "no drawing");
    // Set after the last write to plan.dxf, which a read-only file would hinder.
    if (c.readOnly) {
      ASSERT_TRUE(platform::fs::set_read_only(a / "plan.dxf", true).ok());
    }
    // Taken when the folders are complete, so any later difference comes from the binding.
    std::map<std::filesystem::path, std::string> before;
    for (const auto& folder : {a, b, other})
      for (const char* file : files)
        if (std::filesystem::exists(folder / file))
          before[folder / file] = cad::testing::read_text(folder / file);

    // The save keeps the drawing it replaces as plan.bak: there is one only when the
    // drawing was still there to keep.
    std::filesystem::remove(a / "plan.bak");
    host_->clear_transcript();
    CCADWorkOperate operate(*module_);
    // Every file of A counts as downloaded: which of them go is the binding's choice.
    std::vector<std::filesystem::path> downloaded;
    for (const char* file : files)
      downloaded.push_back(a / file);
    // What it left unbound is told on the command line, read below.
    (void)operate.BindXrefsAndSave((a / "plan.dxf").string(), downloaded);

    const std::string& printed = host_->transcript();
    for (const auto& [file, bytes] : before) {
      // The folder counts as well as the name: in the case with walls.dxf, pipe.dxf goes from A
      // while its namesake in C must stay.
      const bool deleted =
          file.parent_path() == a && std::find(c.deleted.begin(), c.deleted.end(),
                                               file.filename().string()) != c.deleted.end();
      if (deleted) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
      } else if (file.filename() != "plan.dxf" || file.parent_path() != a || c.readOnly) {
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(cad::testing::read_text(file), bytes) << file;
      }
    }
    // With the save refused, site.dxf has to stay although it was downloaded and referenced: the
    // file on disk still needs it. The bound content lives only in the open, modified document.
    if (c.readOnly) {
      EXPECT_EQ(printed.find("\n==保存图纸文件["), std::string::npos) << printed;
      EXPECT_NE(printed.find("]失败："), std::string::npos) << printed;
      ASSERT_NE(host_->documents().current(), nullptr);
      EXPECT_TRUE(host_->documents().current()->is_modified()) << "the binding stays open";
    } else {
      EXPECT_NE(printed.find("\n==保存图纸文件[" + (a / "plan.dxf").string() + "].\n"),
                std::string::npos)
          << printed;
      EXPECT_TRUE(std::filesystem::exists(a / "plan.bak")) << "the drawing was deleted first";
      cad::Database saved;
      ASSERT_TRUE(saved.read_dxf_file(a / "plan.dxf").ok());
      int references = 0;
      for (cad::ObjectId id : saved.block_table()->records()) {
        auto* block = saved.object_as<cad::BlockTableRecord>(id);
        references += block != nullptr && block->is_from_external_reference() ? 1 : 0;
      }
      // The case whose name contains "no drawing" keeps its one reference, since broken.dxf cannot
      // be bound; the others end with none. Renaming that case would change the number expected
      // here.
      EXPECT_EQ(references, std::string(c.name).find("no drawing") == std::string::npos ? 0 : 1);
    }
    // Closes this case's drawings, so that the next case starts with none open.
    host_->documents().close_all();
  }
}

}  // namespace
