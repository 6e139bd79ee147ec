/*
 * Builds a new installation list for each registration or profile change and keeps nothing between
 * calls.
 */
#include "client/handoff/cad_plugins.h"

#include "client/handoff/acad_apps.h"
#include "client/handoff/acad_install_list.h"

void RegisterCadPlugins() {
  AcadInstallList list;
  if (list.Enumerate() == 1)
    RegisterAcadApps(list);
}

void UnregisterCadPlugins() {
  // The removal walks the per-user keys by itself; no installation list is needed.
  UnregisterAcadApps();
}

void AddAcadProfilePath(const std::string& strFolder, const std::string& strValueName) {
  AcadInstallList list;
  list.Enumerate();
  std::string strProductName, strRelease, strProduct, strLocation;
  // GetAt ends the loop by returning false, so a list without installations changes no profile.
  for (int i = 0; list.GetAt(i, strProductName, strRelease, strProduct, strLocation); ++i) {
    SetAcadProfileValue(strRelease, strProduct, strValueName, strFolder, true);
  }
}
