// The control module's entry: its start when loaded, the four exports of an in-process
// server and the class factories of the control and its property page. Only in
// "VistrelX64.ocx".
#include <filesystem>

#include "control/ctrl/vistrel_ctrl.h"
#include "control/ctrl/vistrel_prop_page.h"
#include "control/module/vistrel_app.h"
#include "control/module/vistrel_ids.h"
#include "control/module/vistrel_module_usage.h"
#include "control/registration/vistrel_registration.h"
#include "platform/com/class_factory.h"
#include "platform/com/module_exports.h"
#include "platform/com/runtime.h"

namespace {

namespace com = platform::com;
using namespace control;

std::filesystem::path ModulePath() {
  return com::module_path_of(reinterpret_cast<const void*>(&ModulePath));
}

// The module's start, when the host loads it.
[[gnu::constructor]] void StartModule() {
  theApp().InitInstance();
}

[[gnu::destructor]] void EndModule() {
  theApp().ExitInstance();
}

}  // namespace

ATELION_COM_EXPORT com::Hresult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                                  void** out) {
  *out = nullptr;
  if (*clsid == CLSID_VistrelX64)
    return com::answer_class_object(new com::ClassFactoryFor<CVistrelCtrl>(ModuleUsage()), *iid,
                                    out);
  if (*clsid == CLSID_VistrelPropPage)
    return com::answer_class_object(new com::ClassFactoryFor<CVistrelPropPage>(ModuleUsage()), *iid,
                                    out);
  return com::kClassNotAvailable;
}

ATELION_COM_EXPORT com::Hresult DllCanUnloadNow() {
  return ModuleUsage().in_use() ? com::kSFalse : com::kSOk;
}

ATELION_COM_EXPORT com::Hresult DllRegisterServer() {
  return RegisterVistrelModule(ModulePath());
}

ATELION_COM_EXPORT com::Hresult DllUnregisterServer() {
  return UnregisterVistrelModule();
}
