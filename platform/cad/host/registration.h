// The host's place in the registry, as release R19.1 (AutoCAD 2014), and what it reads
// there when it starts: the support paths of its current profile and the plug-ins to load.
//
//   HKLM (64-bit view) Software\Autodesk\AutoCAD\R19.1\<product>  AcadLocation, ProductName
//   HKCU Software\Autodesk\AutoCAD\R19.1                         CurVer = <product>
//   HKCU ...\R19.1\<product>\Profiles                            "" = the current profile
//   HKCU ...\<product>\Profiles\<profile>\General                 ACAD, PrinterStyleSheetDir,
//                                                                PrinterConfigDir
//   HKCU ...\<product>\Applications\<name>                       LOADER, LOADCTRLS, MANAGED
//
// Thread: any.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/result.h"

namespace platform::cad {

inline constexpr const char* kHostProduct = "ACAD-D001:804";
inline constexpr const char* kHostProductName = "AutoCAD 2014 - 简体中文 (Simplified Chinese)";
inline constexpr const char* kDefaultProfile = "<<未命名配置>>";
// LOADCTRLS bit: load the application when the host starts.
inline constexpr std::uint32_t kLoadOnStartup = 0x2;

struct Installation {
  std::filesystem::path folder;  // holds "acad.exe"; AcadLocation
  std::string product = kHostProduct;
  std::string product_name = kHostProductName;
  std::string profile = kDefaultProfile;
};

// Writes the keys above (the profile's path values only where they are missing, so what
// the client put there stays), "<folder>/acad.exe", a script that starts `program` with its
// arguments as given (the drawing path arrives quoted, as one argument), and what the
// installation ships (plot styles, the template "acad.dwt", the fonts: installed_files.h).
[[nodiscard]] Result<void> register_host(const Installation& installation,
                                         const std::filesystem::path& program);

// The installation folder registered for the user's CurVer; empty when none.
std::filesystem::path registered_install_folder();

struct LoadEntry {
  std::string name;              // the Applications subkey
  std::filesystem::path loader;  // LOADER, a drive-letter path mapped under the root
  std::uint32_t load_ctrls = 0;  // LOADCTRLS
  bool managed = false;          // MANAGED 1: a .NET assembly, which this host cannot run
};

// The Applications entries of the user's current product, in key order.
std::vector<LoadEntry> read_load_entries();

// A General value of the current profile ("ACAD", "PrinterStyleSheetDir"); "" when none.
std::string read_profile_value(const std::string& name);
// Writes a General value of the current profile (REG_EXPAND_SZ).
[[nodiscard]] Result<void> write_profile_value(const std::string& name, const std::string& value);

}  // namespace platform::cad
