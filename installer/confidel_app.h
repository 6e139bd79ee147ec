// Confidel: registers the makers' Revit add-in with every installed Revit version, or
// removes that registration. The makers' setup starts it with "/install" or
// "/uninstall"; any other command line only shows the settings dialog. It tells its
// caller nothing but on standard error: that there was no version folder to walk, or
// that the add-ins folder is a link it does not follow; it always ends with 0.
// Thread: the program's one thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The name of the manifest in each version folder, and of the add-in library beside
// this program.
inline constexpr char kAddinManifestName[] = "Dorvane.addin";
inline constexpr char kAddinLibraryName[] = "Dorvane.dll";

// The shared add-ins folder of every Revit version: the all-users application-data
// folder + "Autodesk/Revit/Addins"; empty when that folder cannot be determined.
std::filesystem::path GetRevitAddinsRoot();

// The manifest's bytes (byte-order mark, eleven CR LF lines of UTF-8) for an add-in
// library at `libraryPath`. The path is escaped for XML.
std::string RevitAddinManifest(const std::string& libraryPath);

// Deletes the manifest file of one version folder; every failure is ignored.
void RemoveAddinManifest(const std::filesystem::path& folder);

class CConfidelApp {
 public:
  // Runs one start: "/install" installs, "/uninstall" removes, anything else (compared
  // exactly) shows the settings dialog. Answers FALSE, as the program then ends.
  bool InitInstance(std::string_view commandLine);

  // The folder of this program's own file.
  static std::filesystem::path GetExeFolder();
  // Writes the manifest of one version folder; a folder that cannot take it is skipped.
  static void WriteAddinManifest(const std::filesystem::path& folder);
  static void InstallAddin();
  static void UninstallAddin();
};
