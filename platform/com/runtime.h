// The COM runtime of a process: apartments, classes found in the registry, in-process
// servers loaded as shared objects, objects made through their class factories.
//
// A class is found under HKCR\CLSID\{clsid}\InprocServer32 in the calling process's
// registry view (platform/registry): a 32-bit process finds only classes registered in
// the 32-bit view. A server is a shared object exporting the four functions of
// module_exports.h; one that lacks any of them is closed again at once. A loaded server
// stays loaded while DllCanUnloadNow says it is in use (objects or locks live);
// free_unused_libraries and the end of the last apartment close the others.
//
// A server links nothing of the platform: it takes the UI kit, the window stand-in and
// this runtime from the host it is loaded into, so a host shares its one set with every
// module (one User, one queue per thread).
//
// Thread: apartment calls act on the calling thread; the module table is shared by all
// threads under a lock.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/interfaces.h"

namespace platform::com {

// CoInitialize for the calling thread's lifetime of this object (single-threaded
// apartment). Nested scopes on one thread count.
class ApartmentScope {
 public:
  ApartmentScope();
  ~ApartmentScope();
  ApartmentScope(const ApartmentScope&) = delete;
  ApartmentScope& operator=(const ApartmentScope&) = delete;
};
bool in_apartment();

// CLSIDFromProgID: CO_E_CLASSSTRING when no such program id is registered in this view.
Result<Guid> clsid_from_prog_id(std::string_view prog_id);
// The program id HKCR\CLSID\{clsid}\ProgID names; REGDB_E_CLASSNOTREG without one.
Result<std::string> prog_id_from_clsid(const Guid& clsid);
// The in-process server registered for the class; REGDB_E_CLASSNOTREG when the class,
// or its server, is not registered in this view.
Result<std::filesystem::path> in_process_server_of(const Guid& clsid);

// CoCreateInstance in-process: the object's interface `iid`. Fails with
// CO_E_NOTINITIALIZED outside an apartment, REGDB_E_CLASSNOTREG, CO_E_DLLNOTFOUND (no
// such file), CO_E_ERRORINDLL (not a server), or the factory's own answer.
Result<ComPtr<Unknown>> create_instance(const Guid& clsid, const Guid& iid = Unknown::kIid);
template <class T>
Result<ComPtr<T>> create_instance_as(const Guid& clsid) {
  ATELION_ASSIGN_OR_RETURN(ComPtr<Unknown> object, create_instance(clsid, T::kIid));
  // The object was asked for T, so the pointer is a T (whose one base is Unknown).
  return ComPtr<T>::adopt(static_cast<T*>(object.detach()));
}

// The server's own registration functions, as the registration program calls them:
// the module is loaded (with the checks above), DllRegisterServer or
// DllUnregisterServer runs, and the module is closed again when it is not in use. The
// error carries the function's HRESULT.
Result<void> register_server(const std::filesystem::path& module);
Result<void> unregister_server(const std::filesystem::path& module);

// CoFreeUnusedLibraries: closes every loaded server whose DllCanUnloadNow answers S_OK.
void free_unused_libraries();
// For tests and leak checks: the servers loaded now.
std::vector<std::filesystem::path> loaded_servers();

// The file of the shared object (or program) that holds `address`: how a server finds
// its own path for its registration.
std::filesystem::path module_path_of(const void* address);

}  // namespace platform::com
