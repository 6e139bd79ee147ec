/*
 * Writes a class's registry keys from a ClassRegistration and removes them again. Registration
 * fills the class key first and then, for a class with a program id, a second key that points back
 * to the class. Unregistration reads that back link to decide whether the program id still belongs
 * to the class. The functions keep no state between calls.
 */
#include "platform/com/class_registration.h"

#include "platform/com/registry_entries.h"
#include "platform/registry/registry.h"
#include "platform/text/case.h"

namespace platform::com {
namespace {

using detail::set_default;

namespace reg = platform::registry;

// Deletes `subkey` of HKCR with everything below it; a missing key is no failure.
Result<void> delete_if_present(std::string_view subkey) {
  Result<reg::Key> key = reg::open_key(reg::Hive::kClassesRoot, subkey, reg::kKeyRead);
  if (!key.ok())
    return Success{};
  return reg::Key::root(reg::Hive::kClassesRoot).delete_tree(subkey);
}

}  // namespace

// Each step returns on failure without undoing the earlier ones, so a failed call can leave part
// of the keys written.
Result<void> register_class(const ClassRegistration& r) {
  const std::string clsid = to_text(r.clsid);
  ATELION_ASSIGN_OR_RETURN(reg::Key key,
                           reg::create_key(reg::Hive::kClassesRoot, "CLSID\\" + clsid));
  ATELION_RETURN_IF_ERROR(key.set_string("", r.type_name));
  {
    ATELION_ASSIGN_OR_RETURN(reg::Key server, key.create("InprocServer32"));
    ATELION_RETURN_IF_ERROR(server.set_string("", r.module.string()));
    ATELION_RETURN_IF_ERROR(server.set_string("ThreadingModel", r.threading_model));
  }
  if (!r.prog_id.empty())
    ATELION_RETURN_IF_ERROR(set_default(key, "ProgID", r.prog_id));
  if (r.control)
    ATELION_RETURN_IF_ERROR(key.create("Control"));
  // Tests whether a status was given, not its value: a status of 0 is still written, as the
  // decimal text "0" under subkey "1".
  if (r.misc_status) {
    ATELION_RETURN_IF_ERROR(set_default(key, "MiscStatus", "0"));
    ATELION_RETURN_IF_ERROR(set_default(key, "MiscStatus\\1", std::to_string(*r.misc_status)));
  }
  if (r.type_library)
    ATELION_RETURN_IF_ERROR(set_default(key, "TypeLib", to_text(*r.type_library)));
  if (!r.version.empty())
    ATELION_RETURN_IF_ERROR(set_default(key, "Version", r.version));
  if (!r.prog_id.empty()) {
    ATELION_ASSIGN_OR_RETURN(reg::Key prog, reg::create_key(reg::Hive::kClassesRoot, r.prog_id));
    ATELION_RETURN_IF_ERROR(prog.set_string("", r.type_name));
    // unregister_class compares this value with the class id before it deletes the program id's
    // key.
    ATELION_RETURN_IF_ERROR(set_default(prog, "CLSID", clsid));
  }
  return Success{};
}

Result<void> unregister_class(const Guid& clsid, const std::string& prog_id) {
  ATELION_RETURN_IF_ERROR(delete_if_present("CLSID\\" + to_text(clsid)));
  // An empty program id must stop here: the paths below would become "\CLSID" and then an empty
  // subkey, which in the Windows registry means the root key itself.
  if (prog_id.empty())
    return Success{};
  Result<reg::Key> named =
      reg::open_key(reg::Hive::kClassesRoot, prog_id + "\\CLSID", reg::kKeyRead);
  if (!named.ok())
    return Success{};
  Result<std::string> text = named.value().query_string("");
  // The hexadecimal digits of a class id may be stored in either case, so case is ignored. When
  // the link cannot be read, the key stays too.
  if (!text.ok() || !text::equals_ignore_case(text.value(), to_text(clsid)))
    return Success{};  // another class took the program id: it stays
  return delete_if_present(prog_id);
}

}  // namespace platform::com
