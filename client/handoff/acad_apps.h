// AutoCAD's per-user load entries for the client's plug-in Acorel and the makers'
// ribbon add-in Solvane, and the path lists of the AutoCAD profiles.
//
// Below HKCU "Software\Autodesk\AutoCAD\<release>\<product>" (product = the
// release's CurVer):
//   Applications\AcadAtelion  LOADER (program folder + plug-in file), DESCRIPTION
//                             "Tessalane Acorel", LOADCTRLS 2
//   Applications\AcadSolvane  LOADER (program folder + add-in file), DESCRIPTION
//                             "Tessalane Solvane", LOADCTRLS 14, MANAGED 1
//   Profiles\<p>\General      the path lists ("ACAD", "PrinterStyleSheetDir")
//   Profiles\<p>\Drawing Window  SDIMode
// Texts are stored as the registry stand-in stores them (UTF-8 with the zero).
//
// Thread: any; nothing is locked (AutoCAD reads these keys when it starts).
#pragma once

#include <string>

#include "client/handoff/acad_install_list.h"

inline constexpr unsigned kAcadLoaderLimitBytes = 260;
inline constexpr unsigned kAcadProfileValueLimitBytes = 4096;
inline constexpr unsigned kAcorelLoadCtrls = 2;
inline constexpr unsigned kSolvaneLoadCtrls = 14;
inline constexpr unsigned kSolvaneManaged = 1;

// The plug-in file of an AutoCAD year ("Acorel2013-x64.arx" on 64-bit Windows); ""
// for a year the release table does not know (-1): no file fits such a release.
std::string GetAcorelFileName(int nYear);
// The ribbon add-in file of a year; "" for 2017 and later and for -1, which no
// add-in file serves.
std::string GetSolvaneFileName(int nYear);

// Writes both entries under every HKCU release that has a CurVer and whose
// AcadAtelion LOADER is not already the expected one. A release of an unknown year
// gets nothing; a year without an add-in file gets only AcadAtelion. Answers 1 when
// at least one release was registered, else 0 (and 0 at the first key that cannot
// be made); failures to open HKCU keys set list.m_nStatus (1 or 2).
int RegisterAcadApps(AcadInstallList& list);

// Deletes Applications\AcadAtelion and Applications\AcadSolvane under every HKCU
// release and its CurVer product; a release that cannot be opened and an entry that
// cannot be deleted are passed over, and the walk goes on. False only when the AutoCAD
// key cannot be opened.
bool UnregisterAcadApps();

// In every profile of the release and product: when the General value `strValueName`
// exists (up to 4,096 bytes) and none of its ";"-separated entries is `strFolder`
// (ignoring case and a trailing separator), writes it back as REG_EXPAND_SZ with the
// folder in front ("folder;old", bFront) or at the end ("old;folder"); a missing
// value is not made. Sets "Drawing Window" SDIMode to 0 in every profile. Answers 1.
int SetAcadProfileValue(const std::string& strRelease, const std::string& strProduct,
                        const std::string& strValueName, const std::string& strFolder, bool bFront);
