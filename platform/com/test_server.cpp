// An in-process server for the runtime's tests: a control "ATELION.TestControl.1" with
// a small dispatch table, one outgoing interface, one persisted property and one
// property page. Built as "com_test_server.so"; with TEST_SERVER_WITHOUT_EXPORTS it is
// "com_test_broken.so", which lacks DllRegisterServer and DllUnregisterServer.
#include "platform/com/categories.h"
#include "platform/com/class_factory.h"
#include "platform/com/class_registration.h"
#include "platform/com/control_base.h"
#include "platform/com/module_exports.h"
#include "platform/com/property_page_base.h"
#include "platform/com/runtime.h"
#include "platform/com/test_server_ids.h"
#include "platform/com/type_library.h"
#include "platform/ui/dialogs/controls_list.h"
#include "platform/ui/dialogs/resources.h"

namespace com = platform::com;
namespace ui = platform::ui;
using namespace com::test_server;

namespace {

// Shared by the control, the page and their factories; DllCanUnloadNow decides by this count
// alone.
com::ModuleUsage g_usage;

#ifndef TEST_SERVER_WITHOUT_EXPORTS
// Built on the first call and kept while the module is loaded. Registration and unregistration use
// the same description, so the keys removed are those that were written.
const com::TypeLibrary& type_library() {
  static const com::TypeLibrary library{
      kLibraryId,
      "TestServerLib",
      1,
      0,
      0,
      "",
      "Test server library",
      {{kEventsIid, "_TestEvents", "", true, {{"OnPing", kDispIdOnPing}}}},
      {{kControlClsid, "TestControl", ""}}};
  return library;
}
#endif

// The members of the dispatch table are lambdas, and those for Ping and Colour hold the address of
// this object. The table is a member for that reason: it must not outlive the control or be handed
// to another one.
class TestControl final : public com::ControlBase {
 public:
  TestControl()
      : com::ControlBase(g_usage),
        events_(kEventsIid),
        table_({
            com::stock_text_member(*this),
            com::DispatchMember::make_method(
                "Add", kDispIdAdd, {com::VarType::kI4, com::VarType::kI4},
                [](std::span<const com::Variant> args) -> platform::Result<com::Variant> {
                  // Reads two values without a check, relying on the two kI4 parameters declared
                  // above; change both together.
                  return com::Variant::i4(args[0].as_i4() + args[1].as_i4());
                }),
            com::DispatchMember::make_method(
                "Fail", kDispIdFail, {},
                [](std::span<const com::Variant>) -> platform::Result<com::Variant> {
                  // Refuses every call, which gives tests a member whose error they can follow to
                  // the caller.
                  return com::com_error(com::kEFail, "the member refuses");
                }),
            com::DispatchMember::make_method(
                "Ping", kDispIdPing, {},
                [this](std::span<const com::Variant>) -> platform::Result<com::Variant> {
                  events_.fire(kDispIdOnPing);
                  return com::Variant();
                }),
            com::DispatchMember::make_property(
                "Colour", kDispIdColour, com::VarType::kI4,
                [this]() -> platform::Result<com::Variant> { return com::Variant::i4(colour_); },
                [this](const com::Variant& value) -> platform::Result<void> {
                  colour_ = value.as_i4();
                  return platform::Success{};
                }),
        }) {}

  std::vector<com::Guid> pages() override { return {kPageClsid}; }

 protected:
  const com::DispatchTable& dispatch_table() const override { return table_; }
  // Any interface other than the events one gets nullptr, meaning that the control has no such
  // source.
  com::EventSource* event_source(const com::Guid& iid) override {
    return iid == kEventsIid ? &events_ : nullptr;
  }
  // One routine serves both saving and loading. The text is made from colour_ first, so that
  // saving has something to write: 255 goes out as "255". When loading, the exchanged text is
  // turned back into a number, and atoi gives 0 for text that does not start with one.
  void do_prop_exchange(com::PropExchange& px) override {
    uint32_t version = 0;
    px.exchange_version(&version, 0x10000);
    std::string colour = std::to_string(colour_);
    px.exchange_string("Colour", colour, "0");
    if (px.loading())
      colour_ = std::atoi(colour.c_str());
  }
  void on_close(com::SaveOption) override { events_.clear(); }
  std::string properties_caption() const override { return "TestControl 属性"; }

 private:
  com::EventSource events_;
  com::DispatchTable table_;
  int colour_ = 0;
};

class TestPage final : public com::PropertyPageBase {
 public:
  TestPage() : com::PropertyPageBase(g_usage, kPageTemplateId, "常规") {}

 protected:
  // The order of the strings matters, because do_data_exchange carries the choice as an index: 0
  // is the first one added and 2 the last. Without the combo box the page is left unfilled.
  void on_init_page(ui::Dialog& dialog) override {
    if (ui::ComboBox* combo = dialog.item_as<ui::ComboBox>(kPageComboId)) {
      for (const char* item : {"黑", "白", "灰"})
        combo->add_string(item);
    }
  }
  void do_data_exchange(ui::DataExchange& dx) override {
    ddp_cb_index(dx, kPageComboId, colour_, "Colour");
  }

 private:
  int colour_ = 0;
};

// Runs at every DllGetClassObject call, so the template is in place before a factory can make a
// page that names it. Repeated calls register the same content under the same id.
void register_page_template() {
  ui::DialogTemplate page;
  page.style = 0x40000000;  // WS_CHILD
  page.rect = {0, 0, 150, 60};
  page.controls = {{"ComboBox", "", kPageComboId, 0x50010003, {10, 10, 100, 14}}};
  ui::register_dialog(kPageTemplateId, page);
}

#ifndef TEST_SERVER_WITHOUT_EXPORTS
// The function's own address lies inside this module, so the lookup gives the path of this library
// and not that of the program that loaded it.
std::filesystem::path own_path() {
  return com::module_path_of(reinterpret_cast<const void*>(&own_path));
}
#endif

}  // namespace

// The answer is cleared first, so an unknown class leaves a null pointer beside the error code.
// All three pointers are used unchecked and must be valid.
ATELION_COM_EXPORT com::Hresult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                                  void** out) {
  *out = nullptr;
  register_page_template();
  if (*clsid == kControlClsid)
    return com::answer_class_object(new com::ClassFactoryFor<TestControl>(g_usage), *iid, out);
  if (*clsid == kPageClsid)
    return com::answer_class_object(new com::ClassFactoryFor<TestPage>(g_usage), *iid, out);
  return com::kClassNotAvailable;
}

ATELION_COM_EXPORT com::Hresult DllCanUnloadNow() {
  return g_usage.in_use() ? com::kSFalse : com::kSOk;
}

#ifndef TEST_SERVER_WITHOUT_EXPORTS
// Writes the type library, then the classes, then the category, and returns at the first failure;
// what was written before it stays.
ATELION_COM_EXPORT com::Hresult DllRegisterServer() {
  if (!com::register_type_library(type_library(), own_path()).ok())
    return com::kSelfRegTypeLib;
  com::ClassRegistration control;
  control.clsid = kControlClsid;
  control.prog_id = kControlProgId;
  control.type_name = "Test Control";
  control.module = own_path();
  control.control = true;
  control.misc_status = 131473;
  control.type_library = kLibraryId;
  control.version = "1.0";
  com::ClassRegistration page;
  page.clsid = kPageClsid;
  page.type_name = "Test Page";
  page.module = own_path();
  // The page is registered only when the control succeeded, and either failure gives the same
  // code.
  if (!com::register_class(control).ok() || !com::register_class(page).ok())
    return com::kSelfRegClass;
  const com::Guid categories[] = {kCategory};
  // The category is written before the control is listed in it. The variable keeps the first
  // failure, whose own code is returned instead of a fixed one.
  platform::Result<void> listed = com::register_category(kCategory, 0x409, "Test controls");
  if (listed.ok())
    listed = com::register_class_in_categories(kControlClsid, categories);
  return listed.ok() ? com::kSOk : com::hresult_of(listed.error());
}

// The category stays in the registry, since other servers may list classes in it. The page was
// registered without a ProgID, so none is named for it.
ATELION_COM_EXPORT com::Hresult DllUnregisterServer() {
  if (!com::unregister_type_library(type_library()).ok())
    return com::kSelfRegTypeLib;
  if (!com::unregister_class(kControlClsid, kControlProgId).ok() ||
      !com::unregister_class(kPageClsid, "").ok())
    return com::kSelfRegClass;
  return com::kSOk;
}
#endif
