// INSERT and XREF typed at the command line, with drawings made by ezdxf; what they leave
// is saved and audited by ezdxf.
#include <gtest/gtest.h>

#include <numbers>

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/text/case.h"

namespace platform::cad {
namespace {

// Runs each test on a new host with host.dxf open and part.dxf and site.dxf beside it as files to
// insert or attach. Commands are typed as text, and the helpers then look up the resulting
// database objects.
class ReferenceCommandsTest : public testing::HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    HostOptions options;
    options.load_registered = false;
    host_ = std::make_unique<CadHost>(options);
    for (const char* name : {"host.dxf", "part.dxf", "site.dxf"})
      testing::make_drawing(work_ / name);
    document_ = host_->documents().open(work_ / "host.dxf").value();
  }
  // Looks the block up afresh on each call and gives null when the drawing has none of that name,
  // which the tests use to check that a block is gone.
  const BlockTableRecord* block(std::string_view name) const {
    const Database& db = document_->database();
    return db.object_as<BlockTableRecord>(db.block_table()->get_at(name));
  }
  // Covers model space only, and skips entities of other kinds, for which object_as gives null.
  std::vector<const BlockReference*> references_to(std::string_view name) const {
    std::vector<const BlockReference*> out;
    const Database& db = document_->database();
    for (ObjectId id : db.model_space()->live_entities()) {
      const auto* reference = db.object_as<BlockReference>(id);
      if (reference != nullptr && text::equals_ignore_case(reference->block_name(), name))
        out.push_back(reference);
    }
    return out;
  }
  // Saves first, because ezdxf reads the file on disk and not the open document. The script exits
  // with 1 when the audit finds errors, and its printed count shows up in the failure message.
  void expect_audit_clean() {
    ASSERT_TRUE(host_->documents().save(document_).ok());
    testing::CommandRun audit =
        testing::run_command(testing::python() +
                             "-c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); a=d.audit(); "
                             "print(len(a.errors)); sys.exit(1 if a.has_errors else 0)\" '" +
                             (work_ / "host.dxf").string() + "'");
    EXPECT_EQ(audit.exit_code, 0) << audit.output;
  }

  std::unique_ptr<CadHost> host_;
  Document* document_ = nullptr;
};

TEST_F(ReferenceCommandsTest, InsertBringsADrawingInAsABlockAndPlacesIt) {
  // The block is named after the file's stem, "part". The 2 answers the X scale, the empty line
  // lets Y take the X scale, so both are 2, and 90 degrees becomes pi/2. The path is typed without
  // quotes, so it has to be a single token.
  host_->type("-INSERT " + (work_ / "part.dxf").string() + " 10,10 2\n\n90\n");
  ASSERT_NE(block("part"), nullptr) << host_->transcript();
  std::vector<const BlockReference*> placed = references_to("part");
  ASSERT_EQ(placed.size(), 1u) << host_->transcript();
  EXPECT_EQ(placed[0]->position(), (Point3d{10, 10, 0}));
  EXPECT_EQ(placed[0]->scale_factors().x, 2);
  EXPECT_EQ(placed[0]->scale_factors().y, 2);
  EXPECT_NEAR(placed[0]->rotation(), std::numbers::pi / 2, 1e-9);
  // The block is there now: inserting it by name places a second reference.
  host_->type("INSERT part 0,0\n\n\n\n");
  EXPECT_EQ(references_to("part").size(), 2u) << host_->transcript();
  EXPECT_TRUE(document_->is_modified());

  host_->clear_transcript();
  host_->type("INSERT nothing.dxf\n");
  EXPECT_NE(host_->transcript().find("Can't find file in search path."), std::string::npos);
  expect_audit_clean();
}

TEST_F(ReferenceCommandsTest, XrefAttachUnloadReloadBindAndDetach) {
  // "A" picks Attach; after the point, three empty answers leave both scales at 1 and the rotation
  // at 0.
  host_->type("XREF A " + (work_ / "site.dxf").string() + " 0,0\n\n\n\n");
  ASSERT_NE(block("site"), nullptr) << host_->transcript();
  EXPECT_TRUE(block("site")->is_from_external_reference());
  EXPECT_FALSE(block("site")->live_entities().empty());
  EXPECT_EQ(references_to("site").size(), 1u);

  // Unloading empties the block but keeps its record, so Reload can still find it by name.
  host_->type("XREF U site\n");
  EXPECT_TRUE(block("site")->live_entities().empty()) << host_->transcript();
  host_->type("XREF R site\n");
  EXPECT_FALSE(block("site")->live_entities().empty()) << host_->transcript();

  // Saved and opened again, the reference loads its file.
  ASSERT_TRUE(host_->documents().save(document_).ok());
  host_->documents().close(document_);
  // The helpers read through document_, so it must point to the reopened drawing before block is
  // called again.
  document_ = host_->documents().open(work_ / "host.dxf").value();
  EXPECT_FALSE(block("site")->live_entities().empty());

  // Binding keeps the block and its one reference; the block merely stops being external.
  host_->type("XREF B site\n");
  ASSERT_NE(block("site"), nullptr) << host_->transcript();
  EXPECT_FALSE(block("site")->is_from_external_reference());
  EXPECT_EQ(references_to("site").size(), 1u);
  expect_audit_clean();

  // Both commands go in as one input: the three empty answers finish the overlay's prompts before
  // the second XREF is read. Detaching then takes away the block and its reference alike.
  host_->type("XREF O " + (work_ / "part.dxf").string() + " 5,5\n\n\n\nXREF D part\n");
  EXPECT_EQ(block("part"), nullptr) << host_->transcript();
  EXPECT_TRUE(references_to("part").empty());
  host_->clear_transcript();
  host_->type("XREF D nosuch\n");
  EXPECT_NE(host_->transcript().find("No matching xref names found."), std::string::npos);
}

}  // namespace
}  // namespace platform::cad
