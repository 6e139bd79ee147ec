// References inside references: they load with the reference that holds them and bind
// with it, so a bound drawing shows everything it showed before.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/refs/xrefs.h"
#include "platform/cad/test_support.h"

namespace platform::cad {
namespace {

// pipe.dxf: a circle on "PIPE". walls.dxf: a line on "WALL" and pipe.dxf attached as
// "pipe" at (10, 0). self.dxf: a line and itself attached as "self".
constexpr const char* kMakeDrawings = R"(
import os, sys, ezdxf
folder = sys.argv[1]
pipe = ezdxf.new("R2004")
pipe.layers.add("PIPE", color=5)
pipe.modelspace().add_circle((0, 0), 2, dxfattribs={"layer": "PIPE"})
pipe.saveas(os.path.join(folder, "pipe.dxf"))
walls = ezdxf.new("R2004")
walls.layers.add("WALL", color=3)
walls.modelspace().add_line((0, 0), (50, 0), dxfattribs={"layer": "WALL"})
walls.add_xref_def("pipe.dxf", "pipe")
walls.modelspace().add_blockref("pipe", (10, 0))
walls.saveas(os.path.join(folder, "walls.dxf"))
self = ezdxf.new("R2004")
self.modelspace().add_line((0, 0), (1, 0))
self.add_xref_def("self.dxf", "self")
self.modelspace().add_blockref("self", (5, 0))
self.saveas(os.path.join(folder, "self.dxf"))
ezdxf.new("R2004").saveas(os.path.join(folder, "host.dxf"))
)";

class NestedXrefTest : public ::testing::Test {
 protected:
  // The drawings have to be written before the host is read from the same folder. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    const testing::ScriptRun made = testing::run_python_code(kMakeDrawings, {folder_.path()});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    ASSERT_TRUE(host_.read_dxf_file(folder_ / "host.dxf").ok());
  }

  // The kinds and layers of everything the reference shows, nested blocks walked.
  std::multiset<std::string> shown(ObjectId block) const {
    // A multiset keeps repeats, so a test can count how often the same kind and layer is shown.
    std::multiset<std::string> seen;
    // The lambda calls itself through the std::function for nested blocks. It keeps no list of
    // visited blocks: a block referenced twice counts twice, and the nesting has to end by itself.
    std::function<void(ObjectId)> walk = [&](ObjectId id) {
      auto* record = host_.object_as<BlockTableRecord>(id);
      if (record == nullptr)
        return;
      for (ObjectId entity_id : record->live_entities()) {
        auto* entity = host_.object_as<Entity>(entity_id);
        // A reference is followed but not recorded; only what its block draws goes into the
        // result.
        if (auto* reference = dynamic_cast<BlockReference*>(entity))
          walk(reference->block_table_record());
        else
          seen.insert(entity->dxf_name() + " on " + entity->layer());
      }
    };
    walk(block);
    return seen;
  }
  std::vector<std::string> xref_names() const {
    std::vector<std::string> names;
    for (ObjectId id : host_.block_table()->records()) {
      auto* record = host_.object_as<BlockTableRecord>(id);
      // Binding clears the mark tested here, so a bound block drops out of the list while its
      // record stays in the table.
      if (!record->is_erased() && record->is_from_external_reference())
        names.push_back(record->name());
    }
    return names;
  }

  testing::TempFolder folder_;
  Database host_;
};

// Traces one layer name through both steps. While walls.dxf loads, its own reference is bound
// inside it, turning PIPE into pipe$0$PIPE; the copy into the host puts "walls|" in front. Binding
// walls then replaces that bar with "$0$", 0 being the first number that gives a free name.
TEST_F(NestedXrefTest, ANestedReferenceLoadsAndBindsWithItsHolder) {
  Result<XrefAttachment> attached =
      attach_xref(host_, folder_ / "host.dxf", "walls.dxf", "walls", false, {100, 0, 0});
  ASSERT_TRUE(attached.ok()) << attached.error().message;
  const std::multiset<std::string> loaded = shown(attached.value().block);
  EXPECT_EQ(loaded,
            (std::multiset<std::string>{"LINE on walls|WALL", "CIRCLE on walls|pipe$0$PIPE"}));
  EXPECT_EQ(xref_names(), std::vector<std::string>{"walls"}) << "the nested one is no reference";

  ASSERT_TRUE(bind_xref(host_, attached.value().block).ok());
  EXPECT_TRUE(xref_names().empty());
  // The block id from the attachment still serves, since binding changes the record in place.
  EXPECT_EQ(shown(attached.value().block),
            (std::multiset<std::string>{"LINE on walls$0$WALL", "CIRCLE on walls$0$pipe$0$PIPE"}));
  const auto saved = folder_ / "bound.dxf";
  ASSERT_TRUE(host_.save_as(saved).ok());
  const testing::ScriptRun audit =
      testing::run_fixture_script("check_dxf.py", {"--audit", saved.string()});
  EXPECT_EQ(audit.exit_code, 0) << audit.output;
}

TEST_F(NestedXrefTest, ADrawingThatReferencesItselfStillLoads) {
  Result<XrefAttachment> attached =
      attach_xref(host_, folder_ / "host.dxf", "self.dxf", "self", false, {});
  ASSERT_TRUE(attached.ok()) << attached.error().message;
  // Loading runs from depth 0 to depth 7, and each level brings the line of self.dxf once, which
  // makes 8. At depth 7 the next reference is detached, not loaded. The layer stays "0" because
  // that name gets no prefix.
  EXPECT_EQ(shown(attached.value().block).count("LINE on 0"), 8u) << "one line per level";
}

}  // namespace
}  // namespace platform::cad
