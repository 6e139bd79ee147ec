// Type libraries as static descriptions kept by their modules, registered in HKCR:
//   TypeLib\{libid}\<major.minor>         (default) help text
//     0\win64 (win32 in the 32-bit view)  (default) module path
//     FLAGS                               (default) "0"
//     HELPDIR                             (default) the module's folder
//   Interface\{iid}                       (default) interface name
//     ProxyStubClsid32                    (default) the dispatch marshaller's class
//     TypeLib                             (default) {libid}, value Version "1.0"
// A description is loaded (LoadRegTypeLib) only while it is registered; every load is
// journaled for tests. TypeLibCache is the framework's cache of one loaded library.
// Thread: any, but a TypeLibCache is used on its objects' apartment thread alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace platform::com {

struct TypeMember {
  std::string name;
  DispId id = 0;
};

struct TypeInterface {
  Guid iid;
  std::string name;
  std::string help_text;
  bool events = false;  // the source interface of a coclass
  std::vector<TypeMember> members;
};

struct TypeCoclass {
  Guid clsid;
  std::string name;
  std::string help_text;
};

struct TypeLibrary {
  Guid libid;
  std::string name;  // "VistrelX64Lib"
  uint16_t major = 1;
  uint16_t minor = 0;
  uint32_t locale = 0;
  std::string help_file;
  std::string help_text;
  std::vector<TypeInterface> interfaces;
  std::vector<TypeCoclass> coclasses;

  // The member `name` (case ignored) of interface `iid`, or nullptr.
  const TypeMember* find_member(const Guid& iid, std::string_view name) const;
};

// RegisterTypeLib for `module`'s library; TYPE_E_REGISTRYACCESS-like failures carry the
// registry's error as an HRESULT.
Result<void> register_type_library(const TypeLibrary& library, const std::filesystem::path& module);
// UnRegisterTypeLib: TYPE_E_LIBNOTREGISTERED when this version is not registered.
Result<void> unregister_type_library(const TypeLibrary& library);
// LoadRegTypeLib(libid, major, minor, locale): the description when its version is
// registered, for any locale (the system falls back to the locale the library was
// registered for), else TYPE_E_LIBNOTREGISTERED.
Result<const TypeLibrary*> load_registered_type_library(const TypeLibrary& library,
                                                        uint32_t locale);

// CTypeLibCache: the library a module loaded last, for the locale it was loaded for.
class TypeLibCache {
 public:
  // The cached library when it was loaded for `locale`, else nullptr.
  const TypeLibrary* lookup(uint32_t locale) const;
  void cache(uint32_t locale, const TypeLibrary* library);

 private:
  uint32_t locale_ = 0;
  const TypeLibrary* library_ = nullptr;
};

namespace testing {
// Makes every type library registration fail with REGDB_E_WRITEREGDB until cleared, as a
// registry that refuses the TypeLib keys would.
void set_type_library_writes_fail(bool fail);

// The loads asked of load_registered_type_library since the last clear, in order,
// refused ones included.
struct TypeLibraryLoad {
  Guid libid;
  uint16_t major = 0;
  uint16_t minor = 0;
  uint32_t locale = 0;
  bool operator==(const TypeLibraryLoad&) const = default;
};
std::vector<TypeLibraryLoad> type_library_loads();
void clear_type_library_loads();
}  // namespace testing

}  // namespace platform::com
