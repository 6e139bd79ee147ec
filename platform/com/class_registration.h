// The keys a server writes for its classes when it registers itself, in the calling
// process's view of HKCR:
//   CLSID\{clsid}                  (default) type name
//     InprocServer32               (default) module path, ThreadingModel
//     ProgID                       (default) program id
//     Control                      for controls
//     MiscStatus                   (default) "0"; subkey "1" (default) the status number
//     TypeLib                      (default) {libid}
//     Version                      (default) "1.0"
//   <ProgID>                       (default) type name
//     CLSID                        (default) {clsid}
// Thread: any.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/com/guid.h"
#include "platform/result.h"

namespace platform::com {

struct ClassRegistration {
  Guid clsid;
  std::string prog_id;  // "" for none
  std::string type_name;
  std::filesystem::path module;
  std::string threading_model = "Apartment";
  bool control = false;
  std::optional<uint32_t> misc_status;
  std::optional<Guid> type_library;
  std::string version;  // "1.0"; "" for none
};

// Writes the keys above; fails with the registry's error.
Result<void> register_class(const ClassRegistration& registration);
// Removes the class key with everything below it, and the program id's key only while
// it names this class. A class that is not registered is no failure.
Result<void> unregister_class(const Guid& clsid, const std::string& prog_id);

}  // namespace platform::com
