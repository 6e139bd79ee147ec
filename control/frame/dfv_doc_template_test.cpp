// The framework's boxes and texts of the control's inner window set: a frame that cannot
// be made, and the open dialog of the frame's open command.
#include "control/frame/dfv_doc_template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/frame/atelion_doc.h"
#include "control/frame/main_frame.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "platform/com/runtime.h"
#include "platform/ui/users/scripted_user.h"
#include "platform/win/test_desktop.h"
#include "platform/win/windows.h"

namespace control {
namespace {

namespace com = platform::com;
namespace ui = platform::ui;
namespace win = platform::win;

// Members are built before SetUp runs and destroyed in reverse order, so the apartment closes
// while the test desktop still exists.
class DfvTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { theApp().InitInstance(); }

  win::testing::TestDesktop desktop_;
  com::ApartmentScope apartment_;
};

// The parent's handle no longer names a window when the template gets it, so loading the frame
// fails. CreateFrameInParent then shows the first box, and OpenDocumentFile the second before it
// returns nullptr.
TEST_F(DfvTemplateTest, AFrameThatCannotBeMadeShowsTheFrameworksBoxesWithTheModulesName) {
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  user.on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
  user.answer("cannot load create the frame", ui::IDOK);
  user.answer("未能创建空文档。", ui::IDOK);
  // A parent that is gone: no frame can be made in it.
  win::CreateParams params;
  params.class_name = "GoneParent";
  // The window procedure answers 0 to every message, because the window serves only to supply a
  // handle that is then made stale.
  const win::Hwnd gone =
      win::create_window(params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) {
        return win::LResult{0};
      }).value();
  ASSERT_TRUE(win::destroy_window(gone).ok());

  CDFVDocTemplate doc_template(IDR_DFV_TEMPLATE, gone);
  EXPECT_EQ(doc_template.OpenDocumentFile(std::nullopt, true), nullptr);
  EXPECT_EQ(doc_template.GetFrame(), nullptr);
  const std::vector<ui::BoxRecord> boxes = user.transcript();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "cannot load create the frame");
  EXPECT_EQ(boxes[1].text, "未能创建空文档。");
  for (const ui::BoxRecord& box : boxes) {
    EXPECT_EQ(box.caption, CVistrelApp::kAppName);
    EXPECT_EQ(box.type, ui::MB_OK | ui::MB_ICONWARNING);
  }
}

// A person who sees the open dialog, keeps its request and cancels.
class OpenDialogWatcher final : public ui::DefaultUser {
 public:
  std::optional<std::vector<std::string>> file_dialog(
      const ui::FileDialogRequest& request) override {
    // A copy is needed: the request is a local of DoPromptFileName and is gone once the dialog has
    // answered.
    seen = request;
    return std::nullopt;
  }
  // Empty until a dialog has been asked for, so a test checks it before looking inside.
  std::optional<ui::FileDialogRequest> seen;
};

// The command travels from the frame's window through CMainFrame::on_command to
// CDFVFrameWnd::on_command, which calls the template's DoPromptFileName. The watcher cancels
// there, so no second open follows.
TEST_F(DfvTemplateTest, TheOpenCommandAsksWithTheFrameworksTitleAndAllFilesFilter) {
  OpenDialogWatcher user;
  ui::ScopedUser scoped(&user);
  win::CreateParams params;
  params.class_name = "FrameParent";
  const win::Hwnd parent =
      win::create_window(params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) {
        return win::LResult{0};
      }).value();
  {
    // The inner block ends the template, and the frame it owns, before the parent window is
    // destroyed.
    CDFVDocTemplate doc_template(IDR_DFV_TEMPLATE, parent);
    ASSERT_NE(doc_template.OpenDocumentFile(std::nullopt, true), nullptr);
    ASSERT_NE(doc_template.GetFrame(), nullptr);
    // Sent and not posted, so the dialog has already been asked and answered when the next line
    // runs.
    win::send_message(doc_template.GetFrame()->hwnd(), win::WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_TRUE(user.seen);
    EXPECT_EQ(user.seen->title, "打开");
    ASSERT_EQ(user.seen->filters.size(), 2u);
    EXPECT_EQ(user.seen->filters[0].name, "Dwg Files (*.Dwg)");
    EXPECT_EQ(user.seen->filters[1].name, "所有文件(*.*)");
    EXPECT_EQ(user.seen->filters[1].patterns, std::vector<std::string>{"*.*"});
    // The template's text holds the extension with its dot, and DoPromptFileName takes the dot off
    // for this field.
    EXPECT_EQ(user.seen->default_extension, "Dwg");
  }
  (void)win::destroy_window(parent).ok();  // cleanup: the checks are done
}

// A person answering from rules who also keeps every file dialog's request.
class RecordingUser final : public ui::ScriptedUser {
 public:
  std::optional<std::vector<std::string>> file_dialog(
      const ui::FileDialogRequest& request) override {
    // Recorded before the rules are consulted, so a request is kept whatever the answer turns out
    // to be.
    requests.push_back(request);
    return ui::ScriptedUser::file_dialog(request);
  }
  std::vector<ui::FileDialogRequest> requests;
};

// One document passes through four steps whose order matters, each starting from the state the
// last one left: unchanged, then changed and kept by Cancel, then saved by Yes, then copied.
TEST_F(DfvTemplateTest, TheDocumentIsAskedToSaveItsChangesBeforeItIsOpenedAgain) {
  const std::string question = "将改动保存到 NubiraPlanoraX ?";
  const std::string saved = (desktop_.folder() / "saved.Dwg").string();
  const std::string copy = (desktop_.folder() / "copy.Dwg").string();
  // One person per step: the answer to the question and the file named in the dialog.
  auto person = [&](std::optional<int> answer, std::optional<std::string> file) {
    auto user = std::make_unique<RecordingUser>();
    user->on_unexpected([](const std::string& what) { ADD_FAILURE() << what; });
    // An empty optional registers nothing, so a step that passes std::nullopt is one where that
    // box or dialog should not appear.
    if (answer)
      user->answer(question, *answer);
    if (file)
      user->answer_file("另存为", std::vector<std::string>{*file});
    return user;
  };
  win::CreateParams params;
  params.class_name = "FrameParent";
  const win::Hwnd parent =
      win::create_window(params, [](win::Hwnd, win::Uint, win::WParam, win::LParam) {
        return win::LResult{0};
      }).value();
  {
    CDFVDocTemplate doc_template(IDR_DFV_TEMPLATE, parent);
    CAtelionDoc* document = nullptr;
    {
      auto user = person(std::nullopt, std::nullopt);
      // Declared after the person, so that the scope ends first and does not outlast the object it
      // points to.
      ui::ScopedUser scoped(user.get());
      document = doc_template.OpenDocumentFile(std::nullopt, true);
      ASSERT_NE(document, nullptr);
      // With the changed flag clear, SaveModified agrees without asking, and the same document
      // comes back because the template keeps it.
      EXPECT_EQ(doc_template.OpenDocumentFile(std::nullopt, true), document)
          << "no changes: no box";
    }
    // Set by hand, since nothing in this test edits the document and a new one starts unchanged.
    document->SetModifiedFlag(true);
    {
      // Cancel keeps the document as it is and opens nothing.
      auto user = person(ui::IDCANCEL, std::nullopt);
      ui::ScopedUser scoped(user.get());
      // SaveModified refuses, and OpenDocumentFile returns before it touches the document, so the
      // changed flag is still set for the next step.
      EXPECT_EQ(doc_template.OpenDocumentFile(std::nullopt, true), nullptr);
      EXPECT_TRUE(document->IsModified());
    }
    {
      // Yes saves it as the file the person names; the title is proposed cut at its blank.
      auto user = person(ui::IDYES, saved);
      ui::ScopedUser scoped(user.get());
      // The document has no path yet, so Yes leads through DoSave to the file dialog. After the
      // write the open goes on as for a new document.
      EXPECT_EQ(doc_template.OpenDocumentFile(std::nullopt, true), document);
      ASSERT_EQ(user->requests.size(), 1u);
      const ui::FileDialogRequest& save_as = user->requests[0];
      EXPECT_FALSE(save_as.open);
      EXPECT_EQ(save_as.title, "另存为");
      EXPECT_EQ(save_as.initial_name, "NubiraPlanoraX.Dwg");
      // DoSave passes the first two flags and DoPromptFileName adds the overwrite prompt; the
      // hide-read-only flag comes from both, which or-ing makes harmless.
      EXPECT_EQ(save_as.flags,
                ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST | ui::OFN_OVERWRITEPROMPT);
      EXPECT_EQ(save_as.default_extension, "Dwg");
      // Opening without a path sets the title and leaves the path alone, so the name given in the
      // save dialog is still there.
      EXPECT_EQ(document->GetPathName(), saved);
      EXPECT_TRUE(std::filesystem::is_regular_file(saved));
      EXPECT_FALSE(document->IsModified());
    }
    {
      // A copy proposes the document's path and keeps it.
      auto user = person(std::nullopt, copy);
      ui::ScopedUser scoped(user.get());
      // The empty path makes DoSave ask for a name, and false for replace makes it skip
      // SetPathName after the write.
      EXPECT_TRUE(document->DoSave("", false));
      ASSERT_EQ(user->requests.size(), 1u);
      EXPECT_EQ(user->requests[0].initial_name, saved);
      EXPECT_EQ(document->GetPathName(), saved);
      EXPECT_TRUE(std::filesystem::is_regular_file(copy));
    }
  }
  (void)win::destroy_window(parent).ok();  // cleanup: the checks are done
}

// OpenDocumentFile claims the main window only while none is set, and the frame that holds it
// gives it up when it goes. The second template lives and ends between the first one's open and
// its end.
TEST_F(DfvTemplateTest, TheFirstFrameBecomesTheModulesMainWindowUntilItGoes) {
  ui::ScriptedUser user;
  ui::ScopedUser scoped(&user);
  win::CreateParams params;
  params.class_name = "FrameParent";
  auto make_parent = [&] {
    return win::create_window(params, [](win::Hwnd, win::Uint, win::WParam,
                                         win::LParam) { return win::LResult{0}; })
        .value();
  };
  const win::Hwnd first_parent = make_parent();
  const win::Hwnd second_parent = make_parent();
  // A main window left set here would keep the first frame from taking the place, and the later
  // checks would mean nothing.
  ASSERT_EQ(theApp().m_hMainWnd, win::kNoWindow);
  // On the heap, so that the test can end this template by hand while both parents still exist.
  auto first = std::make_unique<CDFVDocTemplate>(IDR_DFV_TEMPLATE, first_parent);
  ASSERT_NE(first->OpenDocumentFile(std::nullopt, true), nullptr);
  const win::Hwnd first_frame = first->GetFrame()->hwnd();
  EXPECT_EQ(theApp().m_hMainWnd, first_frame);
  {
    CDFVDocTemplate second(IDR_DFV_TEMPLATE, second_parent);
    ASSERT_NE(second.OpenDocumentFile(std::nullopt, true), nullptr);
    EXPECT_EQ(theApp().m_hMainWnd, first_frame) << "a thread keeps its main window";
  }
  first.reset();
  EXPECT_EQ(theApp().m_hMainWnd, win::kNoWindow);
  // cleanup: the checks are done
  (void)win::destroy_window(first_parent).ok();
  (void)win::destroy_window(second_parent).ok();
}

}  // namespace
}  // namespace control
