/*
 * Writes and removes the current user's registry entries that make AutoCAD load two add-ins, and
 * adjusts the profiles of a release. Registering and unregistering both walk the release keys and
 * follow each one's CurVer to the product key, where the Applications entries lie. The year
 * derived from a release's name decides which add-in files are named. Registering returns at the
 * first key it cannot open or write and leaves earlier releases written; unregistering skips such
 * a release and goes on.
 */
#include "client/handoff/acad_apps.h"

#include <string_view>

#include "platform/registry/registry.h"
#include "platform/text/case.h"

namespace reg = platform::registry;

namespace {

constexpr const char* kAcorelKey = "AcadAtelion";
constexpr const char* kSolvaneKey = "AcadSolvane";
constexpr const char* kAcorelDescription = "Tessalane Acorel";
constexpr const char* kSolvaneDescription = "Tessalane Solvane";
constexpr uint32_t kReadWrite = reg::kKeyRead | reg::kKeyWrite;

// A CurVer that cannot be read gives an empty text, which both walks take as a release to pass
// over.
std::string CurVerOf(const reg::Key& release) {
  return release.query_string("CurVer", kAcadCurVerLimitBytes).value_or("");
}

// A path-list entry compared as a folder: without one trailing separator.
std::string_view FolderPart(std::string_view entry) {
  if (!entry.empty() && (entry.back() == '\\' || entry.back() == '/'))
    entry.remove_suffix(1);
  return entry;
}

// Compares entry by entry and without case, so D:\Add does not match inside D:\Addons. For
// "C:\A;D:\Add\" and "d:\add" the second entry matches once its separator is dropped.
bool ListHasFolder(std::string_view list, std::string_view folder) {
  const std::string_view wanted = FolderPart(folder);
  size_t start = 0;
  // `start` may equal the size, so an empty list or the end after a last ";" counts as one empty
  // entry. The next start is then past the end and stops the loop before substr could throw.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string_view::npos)
      end = list.size();
    if (platform::text::equals_ignore_case(FolderPart(list.substr(start, end - start)), wanted))
      return true;
    start = end + 1;
  }
  return false;
}

// Writes one load entry; false when its key cannot be made or a value not written.
bool WriteLoadEntry(const reg::Key& applications, const char* name, const std::string& strLoader,
                    const char* description, uint32_t nLoadCtrls, bool bManaged) {
  platform::Result<reg::Key> entry = applications.create(name, kReadWrite);
  if (!entry.ok())
    return false;
  const reg::Key& key = entry.value();
  // The chain stops at the first value that fails; the key and the values already written stay.
  bool bWritten = key.set_string("LOADER", strLoader).ok() &&
                  key.set_string("DESCRIPTION", description).ok() &&
                  key.set_dword("LOADCTRLS", nLoadCtrls).ok();
  // MANAGED marks the loader as a .NET assembly for AutoCAD, so it is written only for the Solvane
  // entry.
  if (bWritten && bManaged)
    bWritten = key.set_dword("MANAGED", kSolvaneManaged).ok();
  return bWritten;
}

}  // namespace

// Takes the newest build not later than the year, so 2014 gives Acorel2013 and 2018 gives
// Acorel2017. Only names from 2010 on carry the -x64 part. A negative year gives an empty text,
// and the caller skips the release.
std::string GetAcorelFileName(int nYear) {
  if (nYear < 0)
    return "";
  if (nYear < 2007)
    return "Acorel2004.arx";
  if (nYear <= 2009)
    return "Acorel2007.arx";
  const char* base = nYear <= 2012   ? "Acorel2010"
                     : nYear <= 2014 ? "Acorel2013"
                     : nYear <= 2016 ? "Acorel2015"
                                     : "Acorel2017";
  return std::string(base) + (IsWow64System() ? "-x64.arx" : ".arx");
}

std::string GetSolvaneFileName(int nYear) {
  // An empty name makes the caller write the Acorel entry alone.
  if (nYear < 0 || nYear >= 2017)
    return "";
  if (nYear >= 2010 && nYear <= 2012)
    return "Solvane2010.dll";
  return "Solvane2014.dll";
}

// Returns 1 when at least one release was written. 0 covers failures and also the case where
// nothing needed writing; m_nStatus is set only when the root or a release key cannot be opened.
int RegisterAcadApps(AcadInstallList& list) {
  platform::Result<reg::Key> autocad =
      reg::open_key(reg::Hive::kCurrentUser, kAcadRegistryKey, kReadWrite);
  if (!autocad.ok()) {
    list.m_nStatus = kAcadStatusUserRootFailed;
    return 0;
  }
  const std::string strProgramFolder = GetProgramFolder();
  int nRegistered = 0;
  for (uint32_t i = 0;; ++i) {
    platform::Result<std::string> name = autocad.value().enum_key(i);
    if (!name.ok())
      break;
    platform::Result<reg::Key> release = autocad.value().open(name.value(), kReadWrite);
    if (!release.ok()) {
      list.m_nStatus = kAcadStatusUserReleaseFailed;
      return 0;
    }
    const std::string strProduct = CurVerOf(release.value());
    if (strProduct.empty())
      continue;
    const int nYear = AcadReleaseToYear(name.value());
    const std::string strAcorel = GetAcorelFileName(nYear);
    if (strAcorel.empty())
      continue;

    const std::string strLoader = strProgramFolder + strAcorel;
    platform::Result<reg::Key> current =
        release.value().open(strProduct + "\\Applications\\" + kAcorelKey, reg::kKeyQueryValue);
    // A LOADER that already names this path skips the release, so a repeated call writes nothing,
    // while a changed program folder has the entries written again. A missing value reads as empty
    // and cannot match, as the loader path is not empty here.
    if (current.ok() &&
        current.value().query_string("LOADER", kAcadLoaderLimitBytes).value_or("") == strLoader)
      continue;

    platform::Result<reg::Key> applications =
        release.value().create(strProduct + "\\Applications", kReadWrite);
    if (!applications.ok())
      return 0;
    if (!WriteLoadEntry(applications.value(), kAcorelKey, strLoader, kAcorelDescription,
                        kAcorelLoadCtrls, false))
      return 0;
    const std::string strSolvane = GetSolvaneFileName(nYear);
    if (!strSolvane.empty() &&
        !WriteLoadEntry(applications.value(), kSolvaneKey, strProgramFolder + strSolvane,
                        kSolvaneDescription, kSolvaneLoadCtrls, true))
      return 0;
    ++nRegistered;
  }
  return nRegistered > 0 ? 1 : 0;
}

// False only when the AutoCAD key itself cannot be opened; true does not say that an entry was
// found or deleted.
bool UnregisterAcadApps() {
  platform::Result<reg::Key> autocad =
      reg::open_key(reg::Hive::kCurrentUser, kAcadRegistryKey, kReadWrite);
  if (!autocad.ok())
    return false;
  for (uint32_t i = 0;; ++i) {
    platform::Result<std::string> name = autocad.value().enum_key(i);
    if (!name.ok())
      break;
    // A release that cannot be opened, or an entry that cannot go, must not keep the
    // later releases loading the plug-in: every release is visited.
    platform::Result<reg::Key> release = autocad.value().open(name.value(), kReadWrite);
    if (!release.ok())
      continue;
    const std::string strProduct = CurVerOf(release.value());
    if (strProduct.empty())
      continue;
    platform::Result<reg::Key> applications =
        release.value().open(strProduct + "\\Applications", kReadWrite);
    if (!applications.ok())
      continue;
    // The deletes happen below Applications, so the index over the release keys does not shift.
    for (const char* entry : {kAcorelKey, kSolvaneKey})
      // Often absent (no add-in for the year); failures of the registry are not told.
      (void)applications.value().delete_key(entry);
  }
  return true;
}

// Makes two independent changes in each profile of one product: the folder joins a path list, and
// the window mode is set. The result is 1 on every path, so it tells the caller nothing about
// failures.
int SetAcadProfileValue(const std::string& strRelease, const std::string& strProduct,
                        const std::string& strValueName, const std::string& strFolder,
                        bool bFront) {
  platform::Result<reg::Key> profiles = reg::open_key(
      reg::Hive::kCurrentUser,
      std::string(kAcadRegistryKey) + "\\" + strRelease + "\\" + strProduct + "\\Profiles",
      reg::kKeyRead);
  if (!profiles.ok())
    return 1;
  for (uint32_t i = 0;; ++i) {
    platform::Result<std::string> profile = profiles.value().enum_key(i);
    if (!profile.ok())
      break;
    platform::Result<reg::Key> general =
        profiles.value().open(profile.value() + "\\General", kReadWrite);
    if (general.ok()) {
      // A value longer than the limit is left alone: writing back a cut list would
      // lose its tail.
      platform::Result<std::string> current =
          general.value().query_string(strValueName, kAcadProfileValueLimitBytes);
      // A value that cannot be read is not created. With "C:\A" stored and D:\B to add, the front
      // gives "D:\B;C:\A" and the back "C:\A;D:\B"; a second call finds the folder and leaves the
      // list alone.
      if (current.ok() && !ListHasFolder(current.value(), strFolder)) {
        const std::string strNew =
            bFront ? strFolder + ";" + current.value() : current.value() + ";" + strFolder;
        // A profile that cannot be written keeps its old list; AutoCAD starts with it.
        (void)general.value().set_string(strValueName, strNew, reg::ValueType::kExpandSz);
      }
    }
    // Done whether or not the list was changed. SDIMode 0 lets AutoCAD open several drawings in
    // one window.
    platform::Result<reg::Key> window =
        profiles.value().open(profile.value() + "\\Drawing Window", kReadWrite);
    if (window.ok())
      // A profile that cannot be written keeps its window mode; AutoCAD starts with it.
      (void)window.value().set_dword("SDIMode", 0);
  }
  return 1;
}
