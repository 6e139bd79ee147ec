// What the build writes beside the plug-in: the settings read back by the tools' own
// readers, and the directory's templates audited by ezdxf and holding what the sheet
// generator looks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "cadplugin/acorel/shipped_files.h"
#include "cadplugin/tools/dwg_dir/dwg_dir_settings.h"
#include "cadplugin/tools/dwg_edit/dwg_edit_config.h"
#include "platform/cad/db/database.h"
#include "platform/cad/db/symbol_tables.h"
#include "platform/cad/entities/block_reference.h"
#include "platform/cad/entities/text_entities.h"
#include "platform/cad/test_support.h"

namespace {

namespace cad = platform::cad;

// Runs the real program into a temporary folder before each test, so every test reads freshly
// written files and none depends on another.
class ShippedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The single quotes keep a path with spaces together as one shell argument.
    const cad::testing::ScriptRun run = cad::testing::run_command(
        std::string("'") + SHIPPED_FILES_PROGRAM + "' '" + folder_.path().string() + "'");
    // A fatal assertion: when the program fails, the test body is skipped and the program's output
    // is shown.
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  cad::testing::TempFolder folder_{"shipped"};
};

TEST_F(ShippedFilesTest, TheDirectorySettingsNameTheShippedTemplates) {
  std::vector<std::string> warnings;
  const DwgDirSettings settings = ReadDwgDirSettings(folder_.path() / kDwgDirIniName,
                                                     folder_.path(), DwgDirSettings{}, &warnings);
  EXPECT_TRUE(warnings.empty());
  // One item for each of the eight names in DRItemName, hidden ones included, since the remark is
  // shipped with its show flag at 0.
  EXPECT_EQ(DirectoryItems(settings).size(), 8u);
  // The same 16 and 19 are written into the sheets' geometry, so a change to either number has to
  // be made in both places and here.
  EXPECT_EQ(settings.headPageRows, 16);
  EXPECT_EQ(settings.nextPageRows, 19);
  // The settings hold bare file names; the reader is expected to join them to the folder passed as
  // its second argument.
  EXPECT_EQ(settings.headTemplate, folder_.path() / acorel_shipped::kHeadPageTemplate);
  EXPECT_EQ(settings.nextTemplate, folder_.path() / acorel_shipped::kNextPageTemplate);
  EXPECT_TRUE(std::filesystem::exists(settings.headTemplate));
  EXPECT_TRUE(std::filesystem::exists(settings.nextTemplate));
}

TEST_F(ShippedFilesTest, TheTitleBlockEditorGetsItsColumns) {
  const DwgEditConfig config = ReadDwgEditConfig(folder_.path() / kDwgEditConfigName);
  EXPECT_EQ(config.error, "");
  // Fatal, because the lines below index into the columns.
  ASSERT_EQ(config.columns.size(), 5u);
  // A column is put together from the entries at the same position in four lists: title, width,
  // tag and shown flag.
  EXPECT_EQ(config.columns[0], (DwgEditColumn{"图纸名称", 300, "TM", true}));
  EXPECT_EQ(config.columns[1], (DwgEditColumn{"图号", 160, "TH", true}));
}

TEST_F(ShippedFilesTest, EachTemplateAuditsCleanAndHoldsFrameCellAndAnchors) {
  struct Case {
    const char* file;
    const char* frame;
    std::set<std::string> tags;
  };
  // The tags both pages carry; the head page adds the project's name and code.
  const std::set<std::string> page = {"{PAGENUM}", "{PAGEMAX}", "{DR_FC}", "{DRAWNAME}"};
  std::set<std::string> head = page;
  head.insert({"{PRJNAME}", "{DESIGN}"});
  for (const Case& c : {Case{acorel_shipped::kHeadPageTemplate, "SYN_TK_HEAD", head},
                        Case{acorel_shipped::kNextPageTemplate, "SYN_TK_NEXT", page}}) {
    SCOPED_TRACE(c.file);
    const std::filesystem::path file = folder_.path() / c.file;
    const cad::testing::ScriptRun audit =
        cad::testing::run_fixture_script("check_dxf.py", {"--audit", file.string()});
    EXPECT_EQ(audit.exit_code, 0) << audit.output;
    cad::Database db;
    // The files are named .dwg yet are read with the DXF reader, so what save_as writes under that
    // name must stay readable as DXF.
    ASSERT_TRUE(db.read_dxf_file(file).ok());
    std::set<std::string> tags, anchors;
    bool cell = false;
    for (cad::ObjectId id : db.model_space()->live_entities()) {
      if (auto* reference = db.object_as<cad::BlockReference>(id)) {
        const std::string block = reference->block_name();
        // The tags are taken from the inserted reference, not from the block's definition, so this
        // also proves that the insertion created the attributes.
        if (block == c.frame) {
          for (const cad::Attribute* attribute : reference->attributes())
            tags.insert(attribute->tag());
        }
        // Keeps an earlier hit while the loop goes on over other references.
        cell = cell || (block == "DR_XM" && reference->layer() == "TLTUQIAN");
      } else if (auto* text = db.object_as<cad::Text>(id); text && text->layer() == "TLTUQIAN") {
        anchors.insert(text->text_string());
      }
    }
    // Whole sets are compared, so a surplus tag fails as well as a missing one; a tag present
    // twice would go unnoticed.
    EXPECT_EQ(tags, c.tags);
    EXPECT_TRUE(cell);
    EXPECT_EQ(anchors, (std::set<std::string>{"{DR_XH}", "{DR_TM}", "{DR_TF}", "{DR_TH}", "{DR_ZS}",
                                              "{DR_BZ}"}));
  }
}

}  // namespace
