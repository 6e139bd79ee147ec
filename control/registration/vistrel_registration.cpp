/*
 * Writes and removes the registry entries that let hosts find the control: the type library, the
 * control and property page classes, and the control's two component categories. Both entry points
 * run their steps in a fixed order and stop at the first failure, whose code goes back to the
 * caller. The three small helpers turn a platform Result into an HRESULT, so the category steps
 * can be chained on one hr variable.
 */
#include "control/registration/vistrel_registration.h"

#include <string_view>

#include "control/module/vistrel_ids.h"
#include "control/module/vistrel_type_library.h"
#include "platform/com/categories.h"
#include "platform/com/class_registration.h"
#include "platform/com/control_base.h"
#include "platform/ui/dialogs/resources.h"

namespace control {
namespace {

namespace com = platform::com;

constexpr uint32_t kLocaleEnglish = 0x409;

// Registers the category itself, which other controls share; it says nothing yet about this
// control.
com::Hresult CreateComponentCategory(const com::Guid& category, std::string_view description) {
  platform::Result<void> made = com::register_category(category, kLocaleEnglish, description);
  return made.ok() ? com::kSOk : com::hresult_of(made.error());
}

// Lists the control's class in the category. The property page is put in neither category.
com::Hresult RegisterCLSIDInCategory(const com::Guid& category) {
  const com::Guid categories[] = {category};
  platform::Result<void> listed = com::register_class_in_categories(CLSID_VistrelX64, categories);
  return listed.ok() ? com::kSOk : com::hresult_of(listed.error());
}

// Takes back just the control's membership; the category and its description stay for other
// controls.
com::Hresult UnRegisterCLSIDInCategory(const com::Guid& category) {
  const com::Guid categories[] = {category};
  platform::Result<void> removed =
      com::unregister_class_from_categories(CLSID_VistrelX64, categories);
  return removed.ok() ? com::kSOk : com::hresult_of(removed.error());
}

}  // namespace

com::Hresult RegisterVistrelModule(const std::filesystem::path& module) {
  // The type library goes first, so a failure here leaves no class registered.
  if (!com::register_type_library(VistrelTypeLibrary(), module).ok())
    return com::kSelfRegTypeLib;

  com::ClassRegistration control;
  control.clsid = CLSID_VistrelX64;
  control.prog_id = kVistrelProgId;
  control.type_name = platform::ui::load_string(IDS_VISTREL_TYPE);
  control.module = module;
  control.control = true;
  control.misc_status = kVistrelMiscStatus;
  control.type_library = LIBID_VistrelX64Lib;
  control.version = "1.0";
  com::ClassRegistration page;
  page.clsid = CLSID_VistrelPropPage;
  page.prog_id = kPropPageProgId;
  page.type_name = platform::ui::load_string(IDS_VISTREL_PPG_TYPE);
  page.module = module;
  // The || stops at the first failure: when the control cannot be registered, the page is not
  // tried.
  if (!com::register_class(control).ok() || !com::register_class(page).ok())
    return com::kSelfRegClass;

  // From here hr carries the result, and each later step is skipped once one has failed.
  com::Hresult hr = CreateComponentCategory(CATID_SafeForInitializing,
                                            "Controls safely initializable from persistent data!");
  if (com::succeeded(hr))
    hr = RegisterCLSIDInCategory(CATID_SafeForInitializing);
  // The double space belongs to the text. Unregistration does not take descriptions back, so a
  // different wording could stay behind in a shared key.
  if (com::succeeded(hr))
    hr = CreateComponentCategory(CATID_SafeForScripting, "Controls safely  scriptable!");
  if (com::succeeded(hr))
    hr = RegisterCLSIDInCategory(CATID_SafeForScripting);
  // Folds any other success code into kSOk, while a failure passes unchanged.
  return com::succeeded(hr) ? com::kSOk : hr;
}

com::Hresult UnregisterVistrelModule() {
  if (!com::unregister_type_library(VistrelTypeLibrary()).ok())
    return com::kSelfRegTypeLib;
  // Each class goes with its ProgID, so that a ProgID which now names another class can be told
  // apart and left alone.
  if (!com::unregister_class(CLSID_VistrelX64, kVistrelProgId).ok() ||
      !com::unregister_class(CLSID_VistrelPropPage, kPropPageProgId).ok())
    return com::kSelfRegClass;
  com::Hresult hr = UnRegisterCLSIDInCategory(CATID_SafeForInitializing);
  if (com::succeeded(hr))
    hr = UnRegisterCLSIDInCategory(CATID_SafeForScripting);
  return com::succeeded(hr) ? com::kSOk : hr;
}

}  // namespace control
