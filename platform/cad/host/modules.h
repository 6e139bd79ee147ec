// Plug-ins loaded into the host: shared objects opened with dlopen, whatever their file
// is called, driven through their acrxEntryPoint.
//
// Loaded modules are unloaded in the reverse order of loading. The loader itself only
// opens, calls and closes; the host tells it what to do around the calls (which module
// is running, and cleaning up after an unload).
// Thread: the host's UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::cad {

// Errors of loading; the message is the reason alone (the host names the file).
enum ModuleError : int {
  kModuleNotFound = 1,    // no such file
  kModuleOpenFailed = 2,  // dlopen refused it (the message has dlerror)
  kModuleNoEntry = 3,     // no acrxEntryPoint
  kModuleInitFailed = 4,  // the entry point answered other than kRetOK
};
constexpr ErrorDomain error_domain_of(ModuleError) {
  return ErrorDomain::kCadModules;
}

// One opened shared object; closes itself. Move-only.
class ModuleHandle {
 public:
  ModuleHandle() = default;
  explicit ModuleHandle(void* handle) : handle_(handle) {}
  ~ModuleHandle();
  ModuleHandle(ModuleHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  ModuleHandle& operator=(ModuleHandle&& other) noexcept;
  ModuleHandle(const ModuleHandle&) = delete;
  ModuleHandle& operator=(const ModuleHandle&) = delete;
  void* get() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

struct LoadedModule {
  std::filesystem::path path;
  std::string name;  // the file name, which identifies the module's leftovers
  ModuleHandle handle;
  int (*entry)(int, void*) = nullptr;
};

class ModuleLoader {
 public:
  // Called around every entry-point call with the module's name ("" after the call).
  using RunningHook = std::function<void(const std::string& module)>;

  explicit ModuleLoader(void* packet) : packet_(packet) {}
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  void set_running_hook(RunningHook hook) { running_ = std::move(hook); }
  // Called after a module got kUnloadAppMsg, before it is closed.
  void set_unloaded_hook(std::function<void(const std::string&)> hook) {
    unloaded_ = std::move(hook);
  }

  // Opens the module and sends it kInitAppMsg. A module already loaded from the same
  // path answers success without a second init. A failed init closes it again.
  [[nodiscard]] Result<void> load(const std::filesystem::path& path);
  // Sends kUnloadAppMsg and closes the module; false when it is not loaded.
  bool unload(const std::filesystem::path& path);
  // Unloads every module, last loaded first.
  void unload_all();

  bool is_loaded(const std::filesystem::path& path) const;
  std::vector<std::string> names() const;

 private:
  int call(LoadedModule& module, int message);

  void* packet_;
  RunningHook running_;
  std::function<void(const std::string&)> unloaded_;
  std::vector<std::unique_ptr<LoadedModule>> modules_;
};

}  // namespace platform::cad
