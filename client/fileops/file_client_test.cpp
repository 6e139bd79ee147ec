/*
 * Runs paste, import, delete and the reading of server details on real files in the src and dst
 * folders of a test desktop. A scripted user answers the boxes, and one that no case has scripted
 * is reported as a failure. The cases sit in a table and run in order on one fixture: the two
 * folders are emptied before each, while the clipboard, the scripted user and the client carry
 * over. A separate test covers the pattern that the paste filter looks for.
 */
#include "client/fileops/file_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "client/sysutil/system_utils.h"
#include "platform/fs/file.h"
#include "platform/fs/folders.h"
#include "platform/fs/recycle.h"
#include "platform/fs/test_folder.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/clipboard.h"
#include "platform/win/test_desktop.h"

namespace {

namespace stdfs = std::filesystem;
namespace ui = platform::ui;
namespace win = platform::win;
using platform::fs::read_test_file;
using platform::fs::write_test_file;

class FileClientTest : public ::testing::Test {
 public:
  void SetUp() override {
    // A box without a scripted answer fails the test here, so the cases that script none also
    // check that the operation asks nothing.
    m_user.on_unexpected([](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; });
    stdfs::create_directories(Src());
    stdfs::create_directories(Dst());
  }
  stdfs::path Src() const { return m_desktop.folder() / "src"; }
  stdfs::path Dst() const { return m_desktop.folder() / "dst"; }
  std::string S(const std::string& name) const { return (Src() / name).string(); }
  std::string D(const std::string& name) const { return (Dst() / name).string(); }
  // The files on the clipboard as the file manager leaves them after a copy or a cut.
  static void PutOnClipboard(const std::vector<std::string>& paths, std::uint32_t effect) {
    // The file list goes on first, and the clipboard is then opened again to add the effect beside
    // it. It has to be closed before a case pastes, since a paste that finds it held returns 2.
    ASSERT_TRUE(SetClipboardFiles(paths));
    auto format = win::register_clipboard_format(kPreferredDropEffectFormat);
    auto clipboard = win::Clipboard::open(win::kNoWindow);
    ASSERT_TRUE(format.ok() && clipboard.ok());
    // The effect is a four-byte number with its lowest byte first. Copy (1) and move (2) fit in
    // that byte, so the other three stay zero: a cut is 02 00 00 00.
    std::string bytes(4, '\0');
    bytes[0] = static_cast<char>(effect);
    clipboard.value().set_data(format.value(), bytes);
    ASSERT_TRUE(clipboard.value().close().ok());
  }
  std::vector<std::string> Names(const stdfs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : stdfs::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  win::testing::TestDesktop m_desktop;
  ui::ScriptedUser m_user;
  // Declared after m_user because it holds a pointer to it: members go in reverse order, so the
  // installation ends before the user it points to.
  ui::ScopedUser m_installed{&m_user};
  CFileClient m_client;
};

TEST_F(FileClientTest, EdgeCasesOfPasteImportDeleteAndServerInfo) {
  struct Case {
    const char* name;
    // The lambdas capture nothing and get the fixture as an argument, which is why its members are
    // public. An ASSERT that fails inside one leaves only that case, and the loop goes on to the
    // next.
    std::function<void(FileClientTest&)> run;
  };
  const Case cases[] = {
      {"a paste through the filter takes a.DWG as a copy, not b.txt",
       [](FileClientTest& t) {
         write_test_file(t.S("a.DWG"), "drawing");
         write_test_file(t.S("b.txt"), "text");
         PutOnClipboard({t.S("a.DWG"), t.S("b.txt")}, kDropEffectCopy);
         // a.DWG gives the pattern "*.dwg", which the filter text contains; b.txt gives "*.txt",
         // which it does not. One admitted file is enough for 1, and the other is left out without
         // a message.
         EXPECT_EQ(
             t.m_client.PasteFiles(t.Dst().string(), "图纸(*.dwg)|*.dwg|PDF(*.pdf)|*.pdf||", false),
             1);
         EXPECT_EQ(t.Names(t.Dst()), std::vector<std::string>{"a.DWG"});
         // The source must still be there: with a copy effect and `move` false, nothing may be
         // taken away.
         EXPECT_EQ(read_test_file(t.S("a.DWG")), "drawing");
       }},
      {"a filter of *.* alone admits nothing",
       [](FileClientTest& t) {
         write_test_file(t.S("a.dwg"), "drawing");
         PutOnClipboard({t.S("a.dwg")}, kDropEffectCopy);
         // The filter looks for the file's own pattern as text and does not expand wildcards.
         // "*.dwg" does not occur in this filter, so no file is left and the result is 3, not 2.
         EXPECT_EQ(t.m_client.PasteFiles(t.Dst().string(), "所有文件(*.*)|*.*||", false), 3);
         EXPECT_TRUE(t.Names(t.Dst()).empty());
       }},
      {"a cut is moved, and so is a copy pasted with move",
       [](FileClientTest& t) {
         write_test_file(t.S("cut.dwg"), "cut");
         PutOnClipboard({t.S("cut.dwg")}, kDropEffectMove);
         // `move` is false here, so the move comes from the clipboard's effect alone. The second
         // paste below turns it round: a copy effect with `move` true.
         EXPECT_EQ(t.m_client.PasteFiles(t.Dst().string(), "*.dwg", false), 1);
         write_test_file(t.S("copied.dwg"), "copied");
         PutOnClipboard({t.S("copied.dwg")}, kDropEffectCopy);
         EXPECT_EQ(t.m_client.PasteFiles(t.Dst().string(), "*.dwg", true), 1);
         // Both sources must be gone, which tells a move from a copy; the target folder alone
         // would look the same either way.
         EXPECT_EQ(t.Names(t.Src()), std::vector<std::string>{});
         EXPECT_EQ(t.Names(t.Dst()), (std::vector<std::string>{"copied.dwg", "cut.dwg"}));
       }},
      {"a name taken twice gets the copy suffix twice",
       [](FileClientTest& t) {
         write_test_file(t.S("a.dwg"), "new");
         write_test_file(t.D("a.dwg"), "old");
         write_test_file(t.D("a - 副本.dwg"), "older copy");
         PutOnClipboard({t.S("a.dwg")}, kDropEffectCopy);
         // a.dwg is taken, so the suffix is added before the extension; that name is taken too, so
         // the suffix is added to it again. Neither existing file is replaced.
         EXPECT_EQ(t.m_client.PasteFiles(t.Dst().string(), "*.dwg", false), 1);
         EXPECT_EQ(read_test_file(t.D("a - 副本 - 副本.dwg")), "new");
         EXPECT_EQ(read_test_file(t.D("a.dwg")), "old");
       }},
      {"a clipboard held elsewhere gives 2",
       [](FileClientTest& t) {
         write_test_file(t.S("a.dwg"), "x");
         PutOnClipboard({t.S("a.dwg")}, kDropEffectCopy);
         // Holds the clipboard open during the paste. The file list on it is valid, so the 2 comes
         // from the failed open and not from an empty list, which would give 3.
         auto held = win::Clipboard::open(win::kNoWindow);
         ASSERT_TRUE(held.ok());
         EXPECT_EQ(t.m_client.PasteFiles(t.Dst().string(), "*.dwg", false), 2);
       }},
      {"an import keeps a file already in the folder and copies the other",
       [](FileClientTest& t) {
         write_test_file(t.S("in.dwg"), "in");
         write_test_file(t.D("there.dwg"), "there");
         // The second path already lies in the target folder. It must come back in the list
         // unchanged and in its place, beside the new path of the copied file.
         std::vector<std::string> paths = {t.S("in.dwg"), t.D("there.dwg")};
         std::string folder = t.Dst().string();
         EXPECT_EQ(t.m_client.ImportFiles(paths, folder), 1);
         EXPECT_EQ(paths, (std::vector<std::string>{t.D("in.dwg"), t.D("there.dwg")}));
         EXPECT_EQ(read_test_file(t.D("in.dwg")), "in");
       }},
      {"an import into a new folder makes it and gives the folder with its separator",
       [](FileClientTest& t) {
         write_test_file(t.S("in.dwg"), "in");
         std::vector<std::string> paths = {t.S("in.dwg")};
         // Two levels are missing, so the import has to make the parent as well. The folder text
         // is also an output: it comes back ending in "/", and the read below joins the name
         // straight onto it.
         std::string folder = (t.Dst() / "new" / "deeper").string();
         EXPECT_EQ(t.m_client.ImportFiles(paths, folder), 1);
         EXPECT_EQ(folder, (t.Dst() / "new" / "deeper").string() + "/");
         EXPECT_EQ(read_test_file(folder + "in.dwg"), "in");
       }},
      {"an import onto a missing drive shows the message and gives 2",
       [](FileClientTest& t) {
         write_test_file(t.S("in.dwg"), "in");
         std::vector<std::string> paths = {t.S("in.dwg")};
         // No folder can be made on a drive that is not there. The import stops before copying, so
         // the list still holds the source path.
         std::string folder = (platform::fs::drive_folder('q') / "项目").string();
         t.m_user.answer_containing("所在磁盘不存在！", ui::IDOK);
         EXPECT_EQ(t.m_client.ImportFiles(paths, folder), 2);
         EXPECT_EQ(paths, std::vector<std::string>{t.S("in.dwg")});
         // The scripted user serves the whole table and this is the first case that scripts a box.
         // A case with a message placed before this one could change the count.
         EXPECT_EQ(t.m_user.message_lines().size(), 1u);
       }},
      {"a replace answered No leaves the list as it was",
       [](FileClientTest& t) {
         write_test_file(t.S("in.dwg"), "new");
         write_test_file(t.D("in.dwg"), "old");
         t.m_user.answer_containing("是否要用此文件替换现有文件", ui::IDNO);
         std::vector<std::string> paths = {t.S("in.dwg")};
         std::string folder = t.Dst().string() + "/";
         // The result is 1 although nothing was copied, because the list is not empty. A caller
         // learns of the refusal only from the path, which is still the source's.
         EXPECT_EQ(t.m_client.ImportFiles(paths, folder), 1);
         EXPECT_EQ(paths, std::vector<std::string>{t.S("in.dwg")});
         EXPECT_EQ(read_test_file(t.D("in.dwg")), "old");
       }},
      {"a delete answered Yes lands in the recycle folder",
       [](FileClientTest& t) {
         write_test_file(t.S("gone.dwg"), "gone");
         // A single file is asked about by name, several by their number, as in the next case. The
         // text must match the whole question.
         t.m_user.answer("确实要把“gone.dwg”放入回收站吗？", ui::IDYES);
         EXPECT_EQ(t.m_client.DeleteFiles({t.S("gone.dwg")}), 1);
         EXPECT_FALSE(stdfs::exists(t.S("gone.dwg")));
         // The content is read back from the recycle folder, so the file was moved there and not
         // just removed.
         EXPECT_EQ(read_test_file(platform::fs::recycle_folder() / "gone.dwg"), "gone");
       }},
      {"a delete answered No gives 2 and the files stay",
       [](FileClientTest& t) {
         write_test_file(t.S("a.dwg"), "a");
         write_test_file(t.S("b.dwg"), "b");
         t.m_user.answer("确实要把这 2 项放入回收站吗？", ui::IDNO);
         EXPECT_EQ(t.m_client.DeleteFiles({t.S("a.dwg"), t.S("b.dwg")}), 2);
         EXPECT_EQ(t.Names(t.Src()), (std::vector<std::string>{"a.dwg", "b.dwg"}));
       }},
      {"a file held open without delete sharing stays and the delete gives 2",
       [](FileClientTest& t) {
         write_test_file(t.S("held.dwg"), "held");
         // Sharing only reads is what blocks the delete. The user therefore meets two boxes, the
         // question and then the refusal, and the Yes does not turn the result into 1.
         auto held = platform::fs::open_file(t.S("held.dwg"), platform::fs::GENERIC_READ,
                                             platform::fs::FILE_SHARE_READ,
                                             platform::fs::Disposition::kOpenExisting);
         ASSERT_TRUE(held.ok());
         t.m_user.answer("确实要把“held.dwg”放入回收站吗？", ui::IDYES);
         t.m_user.answer_containing("无法删除“held.dwg”", ui::IDOK);
         EXPECT_EQ(t.m_client.DeleteFiles({t.S("held.dwg")}), 2);
         EXPECT_EQ(read_test_file(t.S("held.dwg")), "held");
       }},
      {"server texts with stray characters decode what the alphabet holds",
       [](FileClientTest& t) {
         Json::Value server;
         server["FTPType"] = 1;
         server["FileServer"] = "MTI3LjAuMC4x";  // 127.0.0.1
         // Characters outside the base64 alphabet are dropped before decoding: without the line
         // break this reads dGVzdGVy. The password below has a star, a space and an exclamation
         // mark to drop.
         server["FileUserId"] = "dGVz\ndGVy";    // tester
         server["FileUserPWD"] = "cz*Nj cm!V0";  // s3cret
         server["FileBucket"] = "YnVja2V0";      // kept as it is
         // The port comes as text and must arrive as the number 2121, while the type and the ids
         // are JSON numbers.
         server["FileServerPort"] = "2121";
         server["Id"] = 7;
         Json::Value client, dir;
         client["EngineService"] = "http://engine/";
         dir["Id"] = 3;
         dir["PMId"] = 9;
         t.m_client.SetServerInfo(client, server, dir, Json::Value());
         const FileServerInfo& got = t.m_client.m_server;
         EXPECT_EQ(got.nTransferType, 1);
         EXPECT_EQ(got.strServer, "127.0.0.1");
         EXPECT_EQ(got.strUser, "tester");
         EXPECT_EQ(got.strPassword, "s3cret");
         EXPECT_EQ(got.strBucket, "YnVja2V0");
         EXPECT_EQ(got.nPort, 2121);
         EXPECT_EQ(got.strEngineService, "http://engine/");
         EXPECT_EQ(got.nServerId, 7);
         EXPECT_EQ(t.m_client.m_nDirId, 3);
         EXPECT_EQ(t.m_client.m_nProjectId, 9);
       }},
  };
  // remove_all accepts a missing folder, so each case starts from two empty ones whatever the last
  // one did. Cases that paste fill the clipboard themselves, as its content outlives a case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stdfs::remove_all(Src());
    stdfs::remove_all(Dst());
    stdfs::create_directories(Src());
    stdfs::create_directories(Dst());
    c.run(*this);
  }
}

// Only the last dot counts, so plan.v2.Pdf gives "*.pdf". Without a dot the whole path follows the
// star, folders included.
TEST(PastePatternOfTest, LowerCasedExtensionOrTheWholePath) {
  EXPECT_EQ(PastePatternOf("/a/B.DWG"), "*.dwg");
  EXPECT_EQ(PastePatternOf("/a/plan.v2.Pdf"), "*.pdf");
  EXPECT_EQ(PastePatternOf("/a/README"), "*/a/readme");
}

}  // namespace
