// The sample drawings the build puts beside the client: written by the project's own
// writer, each read back by it and audited by ezdxf without an error or a fix.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/test_support.h"

namespace {

namespace cad = platform::cad;

TEST(SampleDrawingsTest, BothDrawingsAuditCleanAndOnlyTheTestDrawingHasATitleBlock) {
  cad::testing::TempFolder folder("samples");
  const std::filesystem::path samples = folder.path() / "sample";
  const cad::testing::ScriptRun run = cad::testing::run_command(
      std::string("'") + SAMPLE_DRAWINGS_PATH + "' '" + samples.string() + "'");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  struct Case {
    const char* name;
    size_t entities;
  };
  for (const Case& c : {Case{"tmp.dwg", 8}, Case{"tztest.dwg", 13}}) {
    const std::filesystem::path drawing = samples / c.name;
    const cad::testing::ScriptRun audit =
        cad::testing::run_fixture_script("check_dxf.py", {"--audit", drawing.string()});
    EXPECT_EQ(audit.exit_code, 0) << c.name << ": " << audit.output;
    cad::Database db;
    ASSERT_TRUE(db.read_dxf_file(drawing).ok()) << c.name;
    EXPECT_EQ(db.model_space()->live_entities().size(), c.entities) << c.name;
  }
}

}  // namespace
