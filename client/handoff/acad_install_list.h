// The AutoCAD installations of this machine, as the registry lists them.
//
// Releases are the subkeys of HKLM "Software\Autodesk\AutoCAD"; the user's current
// product of a release is the "CurVer" value of the same key under HKCU; the product
// key under HKLM holds the installation folder ("AcadLocation") and the product name.
// On 64-bit Windows both registry views are searched, the 64-bit one first.
//
// Thread: any; each list belongs to the thread that made it.
#pragma once

#include <string>
#include <vector>

// Registry limits of the texts read here, in bytes with the terminating zero.
inline constexpr unsigned kAcadCurVerLimitBytes = 256;
inline constexpr unsigned kAcadLocationLimitBytes = 1024;
inline constexpr unsigned kAcadProductNameLimitBytes = 260;

inline constexpr const char* kAcadRegistryKey = "Software\\Autodesk\\AutoCAD";

// Values of AcadInstallList::m_nStatus.
inline constexpr int kAcadStatusOk = 0;
inline constexpr int kAcadStatusUserRootFailed = 1;        // HKCU "Software\Autodesk\AutoCAD"
inline constexpr int kAcadStatusUserReleaseFailed = 2;     // an HKCU release key
inline constexpr int kAcadStatusMachineReleaseFailed = 3;  // an HKLM release key

class AcadInstallList {
 public:
  // Empties the list and fills it from the registry. An installation is kept when
  // its release, product, folder and product name are all set and the folder holds
  // "acad.exe"; the second pass (the 32-bit view) skips folders already listed.
  // Answers 1 when at least one installation was found, else 0.
  int Enumerate();

  // The installation `nIndex`: the four texts are emptied first; false when the
  // index is negative or not below the count.
  bool GetAt(int nIndex, std::string& strProductName, std::string& strRelease,
             std::string& strProduct, std::string& strLocation) const;

  int m_nStatus = kAcadStatusOk;
  int m_nCount = 0;
  std::vector<std::string> m_arrRelease;      // "R19.1"
  std::vector<std::string> m_arrProduct;      // the release's CurVer, "ACAD-D001:804"
  std::vector<std::string> m_arrProductName;  // ProductName
  std::vector<std::string> m_arrLocation;     // AcadLocation

 private:
  void EnumeratePass(bool bNativeView);
};

// True on 64-bit Windows (AMD64 or IA64): what the registry stand-in was told the
// system is. This machine counts as 64-bit unless a test says otherwise.
bool IsWow64System();

// The AutoCAD year of a release key, by exact comparison ("R19.1" 2014); -1 for any
// other text.
int AcadReleaseToYear(const std::string& strRelease);

// The folder of the client's program file, with its trailing separator.
std::string GetProgramFolder();
