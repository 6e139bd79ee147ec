/*
 * Makes COM objects from registered classes: the registry leads from the class id to a module
 * file, the module is loaded into a table shared by the process, and its class factory makes the
 * object. Object creation and registration run between enter_server and leave_server, whose count
 * keeps other threads from closing the module under them. After that a module stays loaded for as
 * long as its own DllCanUnloadNow reports use. The table has one mutex for all threads, while the
 * apartment depth belongs to each thread.
 */
#include "platform/com/runtime.h"

#include <dlfcn.h>

#include <algorithm>
#include <memory>

#include "platform/com/module_exports.h"
#include "platform/mutex.h"
#include "platform/registry/registry.h"

namespace platform::com {
namespace {

namespace reg = platform::registry;

// Apartment scopes open on this thread.
thread_local int t_apartment_depth = 0;

struct LoadedServer {
  std::filesystem::path path;
  void* handle = nullptr;
  DllGetClassObjectFunction get_class_object = nullptr;
  DllCanUnloadNowFunction can_unload_now = nullptr;
  DllRegisterServerFunction register_server = nullptr;
  DllUnregisterServerFunction unregister_server = nullptr;
  // Calls into the module now: it is not closed under them. Under the table's mutex.
  int calls_running = 0;
};

struct ServerTable {
  platform::Mutex mutex;
  // Held by pointer, so a LoadedServer* given to a caller stays valid when the vector grows or
  // other entries are erased.
  std::vector<std::unique_ptr<LoadedServer>> servers ATELION_GUARDED_BY(mutex);
};

ServerTable& servers() {
  static ServerTable table;
  return table;
}

template <class Function>
Function find_export(void* handle, const char* name) {
  // A missing export gives null, which enter_server checks before it keeps the module.
  return reinterpret_cast<Function>(dlsym(handle, name));
}

// Opens the server, or finds it open; its calls_running count is raised for the caller.
Result<LoadedServer*> enter_server(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return com_error(kCoDllNotFound, "no module " + path.string());
  // The canonical path is the table's key, so "/opt/x/../x/a.so" and "/opt/x/a.so" share one
  // entry.
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
  ServerTable& table = servers();
  platform::MutexLock lock(table.mutex);
  for (const std::unique_ptr<LoadedServer>& server : table.servers) {
    if (server->path == canonical) {
      ++server->calls_running;
      return server.get();
    }
  }
  // Loading under the table's mutex keeps two threads from adding the same module twice. RTLD_NOW
  // makes an unresolved symbol fail here rather than in a later call, and RTLD_LOCAL keeps the
  // equally named exports of different modules apart.
  void* handle = dlopen(canonical.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return com_error(kCoErrorInDll, "module " + canonical.string() + " cannot be loaded: " +
                                        (reason ? reason : "unknown reason"));
  }
  auto server = std::make_unique<LoadedServer>();
  server->path = canonical;
  server->handle = handle;
  server->get_class_object = find_export<DllGetClassObjectFunction>(handle, "DllGetClassObject");
  server->can_unload_now = find_export<DllCanUnloadNowFunction>(handle, "DllCanUnloadNow");
  server->register_server = find_export<DllRegisterServerFunction>(handle, "DllRegisterServer");
  server->unregister_server =
      find_export<DllUnregisterServerFunction>(handle, "DllUnregisterServer");
  if (!server->get_class_object || !server->can_unload_now || !server->register_server ||
      !server->unregister_server) {
    // The module is not in the table yet, so it is closed directly.
    dlclose(handle);
    return com_error(kCoErrorInDll,
                     "module " + canonical.string() + " lacks the exports of an in-process server");
  }
  server->calls_running = 1;
  table.servers.push_back(std::move(server));
  return table.servers.back().get();
}

// Closes every server not in a call whose DllCanUnloadNow answers S_OK; `only` limits it.
void close_unused(const LoadedServer* only) {
  ServerTable& table = servers();
  std::vector<void*> to_close;
  {
    platform::MutexLock lock(table.mutex);
    auto unused = [&](const std::unique_ptr<LoadedServer>& server) {
      // The pointer is only compared and not read, since another thread may have closed that
      // server after the caller left it.
      if (only && server.get() != only)
        return false;
      // The count is tested first, so a module in a call is not even asked. The mutex is held from
      // the answer to the erase, so no thread can enter the module in between.
      if (server->calls_running > 0 || server->can_unload_now() != kSOk)
        return false;
      to_close.push_back(server->handle);
      return true;
    };
    std::erase_if(table.servers, unused);
  }
  // Closing runs the module's own cleanup code, so it happens after the mutex is released. A
  // thread that opens the same file meanwhile holds its own dlopen count and keeps the module
  // mapped.
  for (void* handle : to_close)
    dlclose(handle);
}

void leave_server(LoadedServer* server) {
  platform::MutexLock lock(servers().mutex);
  --server->calls_running;
}

// Runs one registration function of the module and closes it again when it is unused.
Result<void> run_registration(const std::filesystem::path& module, bool unregister) {
  ATELION_ASSIGN_OR_RETURN(LoadedServer * server, enter_server(module));
  const Hresult hr = unregister ? server->unregister_server() : server->register_server();
  // The count must drop before close_unused looks at it, or this very call would keep the module
  // open.
  leave_server(server);
  close_unused(server);
  if (succeeded(hr))
    return Success{};
  return com_error(hr, std::string(unregister ? "DllUnregisterServer" : "DllRegisterServer") +
                           " of " + module.string() + " answered " + hresult_text(hr));
}

}  // namespace

ApartmentScope::ApartmentScope() {
  ++t_apartment_depth;
}

ApartmentScope::~ApartmentScope() {
  // With two nested scopes, the inner end takes the depth from 2 to 1 and does nothing; the outer
  // end reaches 0 and asks every loaded module, whichever thread loaded it. Objects still held
  // then keep their module loaded until a later sweep.
  if (--t_apartment_depth == 0)
    free_unused_libraries();
}

bool in_apartment() {
  return t_apartment_depth > 0;
}

Result<Guid> clsid_from_prog_id(std::string_view prog_id) {
  Result<reg::Key> key =
      reg::open_key(reg::Hive::kClassesRoot, std::string(prog_id) + "\\CLSID", reg::kKeyRead);
  // An empty id would ask for the key "\CLSID", so it is refused whatever that open answered.
  if (prog_id.empty() || !key.ok())
    return com_error(kCoClassString, "no program id " + std::string(prog_id));
  Result<std::string> text = key.value().query_string("");
  std::optional<Guid> clsid = text.ok() ? parse_guid(text.value()) : std::nullopt;
  if (!clsid)
    return com_error(kCoClassString, "program id " + std::string(prog_id) + " names no class");
  return *clsid;
}

Result<std::string> prog_id_from_clsid(const Guid& clsid) {
  Result<reg::Key> key = reg::open_key(reg::Hive::kClassesRoot,
                                       "CLSID\\" + to_text(clsid) + "\\ProgID", reg::kKeyRead);
  if (!key.ok())
    return com_error(kRegdbClassNotReg, "class " + to_text(clsid) + " has no program id");
  Result<std::string> text = key.value().query_string("");
  if (!text.ok())
    return com_error(kRegdbClassNotReg, "class " + to_text(clsid) + " has no program id");
  return text.value();
}

Result<std::filesystem::path> in_process_server_of(const Guid& clsid) {
  Result<reg::Key> key = reg::open_key(
      reg::Hive::kClassesRoot, "CLSID\\" + to_text(clsid) + "\\InprocServer32", reg::kKeyRead);
  Result<std::string> path = key.ok() ? key.value().query_string("") : key.error();
  // A key without a default value, or with an empty one, counts as not registered, just like a
  // missing key.
  if (!path.ok() || path.value().empty())
    return com_error(kRegdbClassNotReg, "class " + to_text(clsid) + " is not registered");
  return std::filesystem::path(path.value());
}

Result<ComPtr<Unknown>> create_instance(const Guid& clsid, const Guid& iid) {
  // Checked before the registry is read or a module loaded, so a call outside an apartment leaves
  // nothing behind.
  if (!in_apartment())
    return com_error(kCoNotInitialized, "the thread has entered no apartment");
  ATELION_ASSIGN_OR_RETURN(std::filesystem::path path, in_process_server_of(clsid));
  ATELION_ASSIGN_OR_RETURN(LoadedServer * server, enter_server(path));
  void* raw_factory = nullptr;
  const Hresult got = server->get_class_object(&clsid, &ClassFactory::kIid, &raw_factory);
  Result<void*> object = com_error(got, "DllGetClassObject answered " + hresult_text(got));
  if (succeeded(got) && raw_factory) {
    // The factory is released at the end of this block, while the raised count still keeps its
    // code loaded.
    ComPtr<ClassFactory> factory =
        ComPtr<ClassFactory>::adopt(static_cast<ClassFactory*>(raw_factory));
    object = factory->create_instance(nullptr, iid);
  }
  leave_server(server);
  // A failed call may have loaded the module for nothing, so it is closed again if unused. After a
  // success the new object is what keeps the module in use.
  if (!object.ok()) {
    close_unused(server);
    return object.error();
  }
  // Takes over the reference that came with the factory's answer, without adding another.
  return ComPtr<Unknown>::adopt(static_cast<Unknown*>(object.value()));
}

Result<void> register_server(const std::filesystem::path& module) {
  return run_registration(module, false);
}

Result<void> unregister_server(const std::filesystem::path& module) {
  return run_registration(module, true);
}

void free_unused_libraries() {
  close_unused(nullptr);
}

std::vector<std::filesystem::path> loaded_servers() {
  ServerTable& table = servers();
  platform::MutexLock lock(table.mutex);
  std::vector<std::filesystem::path> paths;
  // The paths are copied under the lock, so the list is a snapshot that later loads and closes do
  // not change.
  for (const std::unique_ptr<LoadedServer>& server : table.servers)
    paths.push_back(server->path);
  return paths;
}

std::filesystem::path module_path_of(const void* address) {
  Dl_info info{};
  // dladdr answers 0 on failure; an address in no loaded object gives an empty path.
  if (dladdr(address, &info) == 0 || !info.dli_fname)
    return {};
  std::error_code error;
  // The same canonical form as the table's key, so a path a server registers for itself leads back
  // to its own entry.
  return std::filesystem::weakly_canonical(info.dli_fname, error);
}

}  // namespace platform::com
