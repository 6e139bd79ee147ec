/*
 * Exercises the host's automation objects against a CadHost, both by dispatch id through invoke
 * and by typed calls on the same objects, so that the two routes are seen to agree. The fixture
 * builds a new host for each test and never calls its start(), so no load entry is read. The tests
 * follow a drawing from template to close and reopening, then the application's own properties,
 * then menus and toolbars. State is checked from outside where possible: in the saved file, the
 * window tree and the stored profile.
 */
#include "platform/cad/host/automation.h"

#include <gtest/gtest.h>

#include "platform/cad/host/cad_host.h"
#include "platform/cad/host/host_test_support.h"
#include "platform/win/windows.h"

namespace platform::cad {
namespace {

using automation::ObjectPtr;
using automation::Value;
namespace dispid = automation::dispid;

class AutomationTest : public testing::HostFixture {
 protected:
  // The base set-up has to come first. The application object is the one the host keeps, since
  // application() makes it once and answers the same one afterwards.
  void SetUp() override {
    HostFixture::SetUp();
    HostOptions options;
    options.load_registered = false;
    host_ = std::make_unique<CadHost>(options);
    app_ = host_->application();
  }
  // Invokes and expects success.
  Value call(const ObjectPtr& object, std::int32_t id, int kind, std::vector<Value> args = {}) {
    Result<Value> result = object->invoke(id, kind, args);
    // ASSERT cannot be used in a function that returns a value, so a failed call is recorded and
    // an empty Value goes back; a std::get on that then throws and ends the test.
    EXPECT_TRUE(result.ok()) << id << ": " << (result.ok() ? "" : result.error().message);
    return result.ok() ? result.value() : Value();
  }
  // Null when the value holds something other than an object, so callers assert on the result
  // before they use it.
  ObjectPtr object(const Value& value) {
    const ObjectPtr* got = std::get_if<ObjectPtr>(&value);
    return got != nullptr ? *got : nullptr;
  }

  // Declared before app_ so that app_ is released first: the application object refers to the host
  // by reference.
  std::unique_ptr<CadHost> host_;
  std::shared_ptr<automation::Application> app_;
};

TEST_F(AutomationTest, DocumentsByDispatchIdFromTemplateToClose) {
  const ObjectPtr docs = object(call(app_, dispid::kAppDocuments, automation::kPropertyGet));
  ASSERT_NE(docs, nullptr);
  EXPECT_EQ(std::get<std::int32_t>(call(docs, dispid::kDocumentsCount, automation::kPropertyGet)),
            0);
  const ObjectPtr doc =
      object(call(docs, dispid::kDocumentsAdd, automation::kMethod, {std::string("acad.dwt")}));
  ASSERT_NE(doc, nullptr);
  // Never saved: no full name yet.
  EXPECT_EQ(std::get<std::string>(call(doc, dispid::kDocFullName, automation::kPropertyGet)), "");

  const auto saved_as = work_ / "made.dwg";
  // The file type has no effect on the format written, so the checks below look only at the path
  // and the saved state.
  call(doc, dispid::kDocSaveAs, automation::kMethod,
       {saved_as.string(), static_cast<std::int32_t>(24)});
  EXPECT_TRUE(std::filesystem::exists(saved_as));
  EXPECT_EQ(std::get<std::string>(call(doc, dispid::kDocFullName, automation::kPropertyGet)),
            saved_as.string());
  // The cast holds because Add answers an automation::Document. The raw pointer stays valid past
  // the close below, since doc keeps the object alive.
  auto* typed = static_cast<automation::Document*>(doc.get());
  EXPECT_EQ(typed->path().value(), work_.string());
  EXPECT_TRUE(typed->saved().value());
  // An integer goes in and text comes out, 6 as "6". The change is kept in the drawing, so saved()
  // turns false until the close below writes it.
  ASSERT_TRUE(typed->set_variable("INSUNITS", static_cast<std::int32_t>(6)).ok());
  EXPECT_EQ(host_->get_variable("INSUNITS"), "6");
  EXPECT_FALSE(typed->saved().value());
  EXPECT_FALSE(typed->set_variable("NOSUCHVAR", static_cast<std::int32_t>(1)).ok());
  // Its window is the frame that holds the drawing view.
  const std::int32_t window =
      std::get<std::int32_t>(call(doc, dispid::kDocHwnd, automation::kPropertyGet));
  // A Value has no unsigned alternative, so the handle travels as a signed 32-bit integer and the
  // cast back restores its bits.
  EXPECT_EQ(static_cast<std::uint32_t>(window), typed->get()->frame_window());
  EXPECT_EQ(win::get_parent(typed->get()->view_window()), typed->get()->frame_window());

  // The same document by index; closing it saved keeps the change.
  const ObjectPtr first = object(
      call(docs, dispid::kDocumentsItem, automation::kMethod, {static_cast<std::int32_t>(0)}));
  ASSERT_NE(first, nullptr);
  // No file name is passed, so the drawing is saved under the name it already has.
  call(first, dispid::kDocClose, automation::kMethod, {true});
  EXPECT_EQ(std::get<std::int32_t>(call(docs, dispid::kDocumentsCount, automation::kPropertyGet)),
            0);
  // A separate database reads the file, so the 6 can only come from what the close wrote, not from
  // memory.
  Database reread;
  ASSERT_TRUE(reread.read_dxf_file(saved_as).ok());
  EXPECT_EQ(reread.header_integer("$INSUNITS"), 6);

  // A closed document, a missing file, a wrong index and an unknown member are errors with
  // a description.
  EXPECT_FALSE(typed->hwnd().ok());
  Result<Value> closed = doc->invoke(dispid::kDocFullName, automation::kPropertyGet, {});
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().code, automation::kDispException);
  EXPECT_EQ(closed.error().message, "The document was closed.");
  Result<Value> missing = docs->invoke(dispid::kDocumentsOpen, automation::kMethod,
                                       {(work_ / "none.dwg").string(), false, std::string()});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, automation::kDispException);
  EXPECT_FALSE(missing.error().message.empty());
  // The collection is empty again after the close, so index 3 is out of range.
  EXPECT_FALSE(
      docs->invoke(dispid::kDocumentsItem, automation::kMethod, {static_cast<std::int32_t>(3)})
          .ok());
  // An unknown id and a missing argument have codes of their own instead of kDispException, so a
  // caller can tell a wrong call from a call that failed.
  EXPECT_EQ(app_->invoke(4242, automation::kPropertyGet, {}).error().code,
            automation::kDispMemberNotFound);
  EXPECT_EQ(docs->invoke(dispid::kDocumentsOpen, automation::kMethod, {}).error().code,
            automation::kDispBadParamCount);

  // Open activates; the application's active document follows.
  ASSERT_TRUE(
      static_cast<automation::Documents*>(docs.get())->open(saved_as.string(), false, "").ok());
  const ObjectPtr active = object(call(app_, dispid::kAppActiveDocument, automation::kPropertyGet));
  EXPECT_EQ(static_cast<automation::Document*>(active.get())->name().value(), "made.dwg");
}

TEST_F(AutomationTest, ApplicationVisibilityVersionAndSupportPath) {
  call(app_, dispid::kAppVisible, automation::kPropertyPut, {false});
  EXPECT_EQ(std::get<bool>(call(app_, dispid::kAppVisible, automation::kPropertyGet)), false);
  // rfind with position 0 is a prefix test: it answers 0 only when the text starts with "19.1", so
  // the rest of the version may change.
  EXPECT_EQ(app_->version().rfind("19.1", 0), 0u);

  const ObjectPtr prefs = object(call(app_, dispid::kAppPreferences, automation::kPropertyGet));
  const ObjectPtr files = object(call(prefs, dispid::kPreferencesFiles, automation::kPropertyGet));
  ASSERT_NE(files, nullptr);
  call(files, dispid::kFilesSupportPath, automation::kPropertyPut, {std::string("C:\\Support")});
  EXPECT_EQ(std::get<std::string>(call(files, dispid::kFilesSupportPath, automation::kPropertyGet)),
            "C:\\Support");
  // The support path is stored as the profile value "ACAD", so the host reads the same text
  // without the preferences object.
  EXPECT_EQ(host_->get_env("ACAD"), "C:\\Support");
  EXPECT_FALSE(app_->zoom_extents().ok());  // no document
}

TEST_F(AutomationTest, MenusAndToolbarsOfTheHostsGroup) {
  automation::MenuGroup* group = app_->menu_groups().find("Acad");
  ASSERT_NE(group, nullptr);
  Result<automation::PopupMenu*> menu = group->add_menu("Atelion(&A)");
  ASSERT_TRUE(menu.ok());
  ASSERT_TRUE(menu.value()->add_menu_item(0, "图库", "CADShowDC ").ok());
  // With one item present, index 5 appends at 1. The separator then goes in at 1 and moves this
  // item to 2, which gives the order checked below. A negative index is refused instead of being
  // adjusted.
  ASSERT_TRUE(menu.value()->add_menu_item(5, "关于", "CADShowAbout ").ok());  // past the end
  ASSERT_TRUE(menu.value()->add_separator(1).ok());
  EXPECT_FALSE(menu.value()->add_separator(-1).ok());
  ASSERT_EQ(menu.value()->items().size(), 3u);
  EXPECT_TRUE(menu.value()->items()[1].separator);
  EXPECT_EQ(menu.value()->items()[2].macro, "CADShowAbout ");
  // Found again by name whatever the letter case; a second one of that name is refused.
  EXPECT_EQ(group->find_menu("ATELION(&a)"), menu.value());
  EXPECT_FALSE(group->add_menu("atelion(&A)").ok());

  // Index 99 on an empty bar is accepted and puts the menu at the end. The second insert neither
  // adds nor moves it, so the count stays at 1.
  app_->menu_bar().insert(menu.value(), 99);
  app_->menu_bar().insert(menu.value(), 0);  // already there: stays
  ASSERT_EQ(app_->menu_bar().menus().size(), 1u);
  EXPECT_TRUE(menu.value()->on_menu_bar());
  // Removing a menu from its group takes it off the menu bar as well. The pointer in menu is not
  // used after this.
  EXPECT_TRUE(group->remove_menu("Atelion(&A)"));
  EXPECT_TRUE(app_->menu_bar().menus().empty());

  Result<automation::Toolbar*> toolbar = group->add_toolbar("比图工具");
  ASSERT_TRUE(toolbar.ok());
  ASSERT_TRUE(toolbar.value()->add_toolbar_button(0, "比较", "比较两张图", "TLDIFFBT ").ok());
  ASSERT_TRUE(toolbar.value()->set_bitmaps(0, "res\\DiffSee.bmp", "res\\DiffSee.bmp").ok());
  // The toolbar has one button, so 0 is its only valid index.
  EXPECT_FALSE(toolbar.value()->set_bitmaps(1, "a", "b").ok());
  ASSERT_TRUE(toolbar.value()->dock(automation::kToolbarDockLeft).ok());
  // A refused side leaves the earlier one in force, as the next check shows.
  EXPECT_FALSE(toolbar.value()->dock(7).ok());
  EXPECT_EQ(toolbar.value()->dock_side(), automation::kToolbarDockLeft);
  EXPECT_EQ(group->find_toolbar("比图工具"), toolbar.value());
}

}  // namespace
}  // namespace platform::cad
