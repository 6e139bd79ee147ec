/*
 * Tests the context menu and the download path as plain functions, with no engine or browser
 * running. A menu is filled by hand, rebuilt in place and compared as flat strings; paths are
 * compared whole, and the fallback folder is also looked up on disk.
 */
#include "client/mainframe/browser/web_client.h"

#include <gtest/gtest.h>

#include "platform/fs/folders.h"
#include "platform/win/test_desktop.h"

namespace {

namespace web = platform::web;

// Joins id and label into one string, so that a single comparison checks ids, texts and order; an
// item with id 0 and no label reads "0 ".
std::vector<std::string> Labels(const web::MenuModel& model) {
  std::vector<std::string> labels;
  for (const auto& item : model.items())
    labels.push_back(std::to_string(item.command_id) + " " + item.label);
  return labels;
}

// Each case needs a fresh model, because BuildChineseContextMenu changes the one it is given.
web::MenuModel EngineMenu() {
  web::MenuModel model;
  model.add_item(web::kMenuIdBack, "Back");
  model.add_item(web::kMenuIdCut, "Cut");
  model.add_item(web::kMenuIdCopy, "Copy");
  model.add_item(web::kMenuIdPaste, "Paste");
  model.add_item(web::kMenuIdSelectAll, "Select all");
  return model;
}

TEST(CWebClientTest, PageMenuIsReplacedAndEditingLabelsApplyToWhatItHolds) {
  const std::vector<std::string> page = {"100 后退", "101 前进", "103 刷新", "113 复制",
                                         "114 粘贴", "0 ",       "104 停止"};
  web::MenuModel model = EngineMenu();
  BuildChineseContextMenu(web::kContextMenuPage, model);
  EXPECT_EQ(Labels(model), page);

  // A page and an editable field: the page menu first; of the editing labels only copy
  // and paste find an item.
  model = EngineMenu();
  BuildChineseContextMenu(web::kContextMenuFrame | web::kContextMenuEditable, model);
  EXPECT_EQ(Labels(model), page);

  // Without the page or frame flag the engine's items stay: "Back" keeps its English label, as
  // only the editing commands are renamed.
  model = EngineMenu();
  BuildChineseContextMenu(web::kContextMenuEditable, model);
  EXPECT_EQ(Labels(model),
            (std::vector<std::string>{"100 Back", "112 剪切", "113 复制", "114 粘贴", "116 全选"}));

  model = EngineMenu();
  BuildChineseContextMenu(web::kContextMenuLink, model);
  EXPECT_EQ(Labels(model), Labels(EngineMenu()));
}

TEST(CWebClientTest, DownloadsGoToTheWorkFolderOrTheTemporaryProductFolder) {
  platform::win::testing::TestDesktop desktop;
  EXPECT_EQ(DownloadTargetPath("/data/me", "a b.pdf"), "/data/me/a b.pdf");
  EXPECT_EQ(DownloadTargetPath("/data/me", "a:b.pdf"), "/data/me/a_b.pdf");
  // Kept as it is, ".." would name the parent folder /data; both dots become "_".
  EXPECT_EQ(DownloadTargetPath("/data/me", ".."), "/data/me/__");
  std::string fallback = DownloadTargetPath("", "a.pdf");
  EXPECT_EQ(fallback, (platform::fs::temp_folder() / "Atelion" / "a.pdf").string());
  EXPECT_TRUE(std::filesystem::is_directory(platform::fs::temp_folder() / "Atelion"));
}

}  // namespace
