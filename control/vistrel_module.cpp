// The control module's entry: its start when loaded, the four exports of an in-process
// server and the class factories of the control and its property page. Only in
// "VistrelX64.ocx".
#include <filesystem>

#include "control/vistrel_app.h"
#include "control/vistrel_ctrl.h"
#include "control/vistrel_ids.h"
#include "control/vistrel_module_usage.h"
#include "control/vistrel_prop_page.h"
#include "control/vistrel_registration.h"
#include "platform/com/interfaces.h"
#include "platform/com/module_exports.h"
#include "platform/com/runtime.h"

namespace {

namespace com = platform::com;
using namespace control;

// Creates objects of one class for COM clients. It is counted by references like any COM object
// and deletes itself when the last one goes, so it must be made with new.
template <class Object>
class CFactory final : public com::ClassFactory {
 public:
  // The core is given the same usage counter that lock_server changes and DllCanUnloadNow reads.
  CFactory() : m_core(ModuleUsage()) {}
  platform::Result<void*> query_interface(const com::Guid& iid) override {
    if (iid != com::Unknown::kIid && iid != com::ClassFactory::kIid)
      return com::no_interface(iid);
    // The caller receives its own reference with the pointer and has to release it.
    add_ref();
    return static_cast<void*>(static_cast<com::ClassFactory*>(this));
  }
  uint32_t add_ref() override { return m_core.add_ref(); }
  uint32_t release() override {
    // The count is kept in a local because m_core is gone after the delete.
    const uint32_t left = m_core.release();
    if (left == 0)
      delete this;
    return left;
  }
  platform::Result<void*> create_instance(com::Unknown* outer, const com::Guid& iid) override {
    // Refused before anything is created, so there is nothing to clean up.
    if (outer)
      return com::com_error(com::kClassNoAggregation, "the control does not aggregate");
    auto* object = new Object();
    platform::Result<void*> found = object->query_interface(iid);
    // Drops the creator's reference. When the interface was found, the caller's reference keeps
    // the object alive; when it was not, the object ends here.
    object->release();
    return found;
  }
  // Locks count, so each lock(true) needs its lock(false) before the module can be reported as
  // unused.
  platform::Result<void> lock_server(bool lock) override {
    lock ? ModuleUsage().add() : ModuleUsage().remove();
    return platform::Success{};
  }

 private:
  com::ObjectCore m_core;
};

// The address of a function in this module identifies the module's own file, where the host's path
// would name the program that loaded it.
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

// Clears the out pointer first, so it stays null on each failing path. An unknown class id returns
// before a factory exists, which leaves nothing to release.
ATELION_COM_EXPORT com::Hresult DllGetClassObject(const com::Guid* clsid, const com::Guid* iid,
                                                  void** out) {
  *out = nullptr;
  com::ClassFactory* factory = nullptr;
  if (*clsid == CLSID_VistrelX64)
    factory = new CFactory<CVistrelCtrl>();
  else if (*clsid == CLSID_VistrelPropPage)
    factory = new CFactory<CVistrelPropPage>();
  else
    return com::kClassNotAvailable;
  platform::Result<void*> found = factory->query_interface(*iid);
  // Gives up the reference from new: after a successful query the caller's own remains, and after
  // a failed one the factory deletes itself.
  factory->release();
  if (!found.ok())
    return com::hresult_of(found.error());
  *out = found.value();
  return com::kSOk;
}

// kSFalse is a success code too, so a caller has to compare with kSOk to learn that the module may
// go.
ATELION_COM_EXPORT com::Hresult DllCanUnloadNow() {
  return ModuleUsage().in_use() ? com::kSFalse : com::kSOk;
}

ATELION_COM_EXPORT com::Hresult DllRegisterServer() {
  return RegisterVistrelModule(ModulePath());
}

// Needs no path: the entries are found by class id, ProgID and library id.
ATELION_COM_EXPORT com::Hresult DllUnregisterServer() {
  return UnregisterVistrelModule();
}
