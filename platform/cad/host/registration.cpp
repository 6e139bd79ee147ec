/*
 * Sets up the host's installation on disk and in the registry, and reads back what hangs from it.
 * register_host writes the launcher and the shipped files first, then the machine key, CurVer and
 * the profile. The readers start from CurVer and give empty results while it is missing. The
 * profile reader and writer both go through current_profile_key, so they agree on which profile is
 * meant.
 */
#include "platform/cad/host/registration.h"

#include <cctype>
#include <fstream>
#include <system_error>

#include "platform/cad/host/host_api.h"
#include "platform/cad/host/host_errors.h"
#include "platform/cad/host/installed_files.h"
#include "platform/cad/plot/plot_validator.h"
#include "platform/fs/folders.h"
#include "platform/registry/registry.h"

namespace platform::cad {

namespace reg = platform::registry;

namespace {

constexpr const char* kAutoCadKey = "Software\\Autodesk\\AutoCAD";
// Full access in the 64-bit view. registered_install_folder must name the same view when it reads,
// or it could look in another branch than the one written here.
constexpr std::uint32_t kNativeView = reg::kKeyAllAccess | reg::kKeyWow64_64Key;

std::string release_key() {
  return std::string(kAutoCadKey) + "\\" + kHostRelease;
}

// A missing release key and a missing CurVer both give "", which callers take as "no product
// registered".
std::string current_product() {
  Result<reg::Key> release = reg::open_key(reg::Hive::kCurrentUser, release_key());
  if (!release.ok())
    return "";
  return release.value().query_string("CurVer").value_or("");
}

// A drive-letter path lies under the machine root; any other text is a native path.
std::filesystem::path native_path(const std::string& text) {
  // "C:\cad" is mapped, "/opt/cad" stays as it is. The cast keeps isalpha defined for bytes above
  // 127, as UTF-8 names hold them.
  if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':')
    return fs::from_windows_path(text);
  return text;
}

// Walks from CurVer to the Profiles key and then to one profile. A step that finds nothing gives
// "", so callers need a single test before they append "\General".
std::string current_profile_key() {
  const std::string product = current_product();
  if (product.empty())
    return "";
  const std::string profiles = release_key() + "\\" + product + "\\Profiles";
  Result<reg::Key> key = reg::open_key(reg::Hive::kCurrentUser, profiles);
  if (!key.ok())
    return "";
  // The empty value name reads the key's default value.
  std::string profile = key.value().query_string("").value_or("");
  if (profile.empty()) {
    // No current profile named: the first one, as the host would make it current.
    profile = key.value().enum_key(0).value_or("");
  }
  return profile.empty() ? "" : profiles + "\\" + profile;
}

// A value that exists is kept whatever its type or text, even when it is empty.
Result<void> set_if_missing(const reg::Key& key, const char* name, const std::string& value) {
  if (key.value_info(name).ok())
    return Success{};
  return key.set_string(name, value, reg::ValueType::kExpandSz);
}

Result<void> write_launcher(const std::filesystem::path& folder,
                            const std::filesystem::path& program) {
  std::error_code error;
  // The error is not looked at here: without the folder the stream below cannot open, and that is
  // reported.
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path launcher = folder / "acad.exe";
  {
    // The stream lives in its own block, so the script is flushed and closed before it is made
    // executable.
    std::ofstream out(launcher, std::ios::binary | std::ios::trunc);
    // Single quotes keep the program path as one word whatever it holds.
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so each one closes the word, adds an
    // escaped quote and opens it again: /a/it's becomes '/a/it'\''s'.
    for (char c : program.string())
      quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // exec replaces the shell, so the program runs under the launcher's process id; "$@" passes
    // each argument on whole, spaces included.
    out << "#!/bin/sh\nexec " << quoted << " \"$@\"\n";
    if (!out)
      return Error{kHostFileFailed, "cannot write " + launcher.string()};
  }
  // Mode 0755, set outright so that it does not depend on the umask the file was created with.
  std::filesystem::permissions(
      launcher,
      std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
          std::filesystem::perms::others_exec,
      error);
  if (error)
    return Error{kHostFileFailed, "cannot make " + launcher.string() + " executable"};
  return Success{};
}

}  // namespace

// Stops at the first failure it checks and undoes nothing, so a failed run can leave files or keys
// behind. A repeated run rewrites the launcher, the product values and CurVer, but keeps the
// profile values that are already there.
Result<void> register_host(const Installation& installation, const std::filesystem::path& program) {
  Result<void> launcher = write_launcher(installation.folder, program);
  if (!launcher.ok())
    return launcher;
  std::error_code ignored;
  // "Plotters/PMP Files": an installation keeps its plot-model parameters there, and a
  // plug-in copies its own beside them.
  for (const char* sub :
       {"Support", "Fonts", "Plot Styles", "Plotters", "Plotters/PMP Files", "Template"})
    std::filesystem::create_directories(installation.folder / sub, ignored);
  // The plot style tables, the new-drawing template and the fonts the host ships.
  if (Result<void> styles = plot::install_default_style_tables(installation.folder / "Plot Styles");
      !styles.ok())
    return styles;
  if (Result<void> shipped = install_shipped_files(installation.folder); !shipped.ok())
    return shipped;

  Result<reg::Key> machine = reg::create_key(
      reg::Hive::kLocalMachine, release_key() + "\\" + installation.product, kNativeView);
  if (!machine.ok())
    return machine.error();
  // The braced list is built before the loop starts, so both values are written even when the
  // first write fails; the loop then returns the first error.
  for (Result<void> r : {machine.value().set_string("AcadLocation", installation.folder.string()),
                         machine.value().set_string("ProductName", installation.product_name)}) {
    if (!r.ok())
      return r;
  }

  Result<reg::Key> user = reg::create_key(reg::Hive::kCurrentUser, release_key());
  if (!user.ok())
    return user.error();
  Result<void> cur_ver = user.value().set_string("CurVer", installation.product);
  if (!cur_ver.ok())
    return cur_ver;

  const std::string profiles = release_key() + "\\" + installation.product + "\\Profiles";
  Result<reg::Key> profiles_key = reg::create_key(reg::Hive::kCurrentUser, profiles);
  if (!profiles_key.ok())
    return profiles_key.error();
  // Only a missing default value is filled in, so a current profile that was already chosen stays
  // current.
  if (!profiles_key.value().value_info("").ok()) {
    Result<void> r = profiles_key.value().set_string("", installation.profile);
    if (!r.ok())
      return r;
  }
  Result<reg::Key> general = reg::create_key(reg::Hive::kCurrentUser,
                                             profiles + "\\" + installation.profile + "\\General");
  if (!general.ok())
    return general.error();
  const std::filesystem::path& f = installation.folder;
  // For the folder /opt/cad, ACAD becomes "/opt/cad/Support;/opt/cad/Fonts", a search list
  // separated by semicolons.
  for (Result<void> r :
       {set_if_missing(general.value(), "ACAD",
                       (f / "Support").string() + ";" + (f / "Fonts").string()),
        set_if_missing(general.value(), "PrinterStyleSheetDir", (f / "Plot Styles").string()),
        set_if_missing(general.value(), "PrinterConfigDir", (f / "Plotters").string())}) {
    if (!r.ok())
      return r;
  }
  return Success{};
}

// Needs both halves of the registration: the user's CurVer names the product, and the machine key
// of that product holds the folder. A missing AcadLocation gives an empty path, like a missing
// key.
std::filesystem::path registered_install_folder() {
  const std::string product = current_product();
  if (product.empty())
    return {};
  Result<reg::Key> machine = reg::open_key(reg::Hive::kLocalMachine, release_key() + "\\" + product,
                                           reg::kKeyRead | reg::kKeyWow64_64Key);
  if (!machine.ok())
    return {};
  return native_path(machine.value().query_string("AcadLocation").value_or(""));
}

std::vector<LoadEntry> read_load_entries() {
  std::vector<LoadEntry> entries;
  const std::string product = current_product();
  if (product.empty())
    return entries;
  Result<reg::Key> applications =
      reg::open_key(reg::Hive::kCurrentUser, release_key() + "\\" + product + "\\Applications");
  if (!applications.ok())
    return entries;
  // The first index that cannot be enumerated ends the list; a subkey that cannot be opened is
  // only skipped.
  for (std::uint32_t i = 0;; ++i) {
    Result<std::string> name = applications.value().enum_key(i);
    if (!name.ok())
      break;
    Result<reg::Key> key = applications.value().open(name.value());
    if (!key.ok())
      continue;
    LoadEntry entry;
    entry.name = name.value();
    // Missing values do not drop the entry: the loader is then an empty path, the load bits are 0,
    // so it is not marked for startup, and it counts as unmanaged.
    entry.loader = native_path(key.value().query_string("LOADER").value_or(""));
    entry.load_ctrls = key.value().query_dword("LOADCTRLS").value_or(0);
    entry.managed = key.value().query_dword("MANAGED").value_or(0) != 0;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Callers cannot tell a missing profile, key or value from an empty text.
std::string read_profile_value(const std::string& name) {
  const std::string profile = current_profile_key();
  if (profile.empty())
    return "";
  Result<reg::Key> general = reg::open_key(reg::Hive::kCurrentUser, profile + "\\General");
  if (!general.ok())
    return "";
  return general.value().query_string(name).value_or("");
}

// Overwrites the value and creates General when it is missing, but does not make up a profile:
// without one it fails with kHostNoProfile.
Result<void> write_profile_value(const std::string& name, const std::string& value) {
  const std::string profile = current_profile_key();
  if (profile.empty())
    return Error{kHostNoProfile, "the host has no current profile"};
  Result<reg::Key> general =
      reg::create_key(reg::Hive::kCurrentUser, profile + "\\General", reg::kKeyAllAccess);
  if (!general.ok())
    return general.error();
  return general.value().set_string(name, value, reg::ValueType::kExpandSz);
}

}  // namespace platform::cad
