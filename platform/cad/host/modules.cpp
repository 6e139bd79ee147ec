/*
 * Keeps a list of opened plug-ins and passes each one init and unload messages through its entry
 * point. A module's code stays mapped as long as its LoadedModule lives, because the ModuleHandle
 * inside closes it on destruction. Both unload paths take the module off the list, send the
 * message, run the unloaded hook and only then let the handle close.
 */
#include "platform/cad/host/modules.h"

#include <dlfcn.h>

#include <system_error>

#include "platform/cad/host/host_api.h"

namespace platform::cad {

namespace {

// Works on the text of the path and does not resolve symbolic links. With /work as the current
// directory, "x/../a.arx" becomes "/work/a.arx".
std::filesystem::path normal_path(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return absolute.lexically_normal();
}

}  // namespace

ModuleHandle::~ModuleHandle() {
  if (handle_ != nullptr)
    ::dlclose(handle_);
}

ModuleHandle& ModuleHandle::operator=(ModuleHandle&& other) noexcept {
  if (this != &other) {
    // The object already held is closed first, or its handle would be lost.
    if (handle_ != nullptr)
      ::dlclose(handle_);
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

// Still calls entry points and hooks, so whatever the hooks use must outlive the loader.
ModuleLoader::~ModuleLoader() {
  unload_all();
}

int ModuleLoader::call(LoadedModule& module, int message) {
  if (running_)
    running_(module.name);
  const int answer = module.entry(message, packet_);
  if (running_)
    running_("");
  return answer;
}

Result<void> ModuleLoader::load(const std::filesystem::path& given) {
  // The absolute path contains a slash, so dlopen opens exactly this file and does not search the
  // library directories.
  const std::filesystem::path path = normal_path(given);
  if (is_loaded(path))
    return Success{};
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return Error{kModuleNotFound, "file not found"};
  // Local binding: two plug-ins may define the same names without meeting each other.
  ModuleHandle handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (handle.get() == nullptr) {
    const char* why = ::dlerror();
    return Error{kModuleOpenFailed, why != nullptr ? why : "not a loadable module"};
  }
  void* symbol = ::dlsym(handle.get(), kEntryPointName);
  // Returning here closes the object through the local handle's destructor.
  if (symbol == nullptr)
    return Error{kModuleNoEntry, "no acrxEntryPoint"};
  auto module = std::make_unique<LoadedModule>();
  module->path = path;
  module->name = path.filename().string();
  module->handle = std::move(handle);
  module->entry = reinterpret_cast<int (*)(int, void*)>(symbol);
  LoadedModule& loaded = *module;
  // Listed before init, so is_loaded and names already report the module while its entry point
  // runs.
  modules_.push_back(std::move(module));
  if (call(loaded, kInitAppMsg) != kRetOK) {
    // Whatever it registered before failing is removed like an unload's leftovers.
    const std::string name = loaded.name;
    if (unloaded_)
      unloaded_(name);
    modules_.pop_back();
    return Error{kModuleInitFailed, "failed to initialise"};
  }
  return Success{};
}

bool ModuleLoader::unload(const std::filesystem::path& given) {
  const std::filesystem::path path = normal_path(given);
  for (auto it = modules_.begin(); it != modules_.end(); ++it) {
    if ((*it)->path != path)
      continue;
    // Ownership moves to a local, which keeps the code mapped through the message and the hook;
    // the return closes it.
    std::unique_ptr<LoadedModule> module = std::move(*it);
    modules_.erase(it);
    call(*module, kUnloadAppMsg);
    if (unloaded_)
      unloaded_(module->name);
    return true;
  }
  return false;
}

void ModuleLoader::unload_all() {
  // The list is read afresh on each pass, and the module is already off it when its entry point
  // runs.
  while (!modules_.empty()) {
    std::unique_ptr<LoadedModule> module = std::move(modules_.back());
    modules_.pop_back();
    call(*module, kUnloadAppMsg);
    if (unloaded_)
      unloaded_(module->name);
  }
}

bool ModuleLoader::is_loaded(const std::filesystem::path& given) const {
  const std::filesystem::path path = normal_path(given);
  for (const auto& module : modules_) {
    if (module->path == path)
      return true;
  }
  return false;
}

std::vector<std::string> ModuleLoader::names() const {
  std::vector<std::string> out;
  for (const auto& module : modules_)
    out.push_back(module->name);
  return out;
}

}  // namespace platform::cad
