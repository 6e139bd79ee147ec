/*
 * Finds the AutoCAD installations by following each machine release to the user's current product
 * and back to that product's machine key. Enumerate resets the list and runs one or two passes; a
 * pass drops a candidate at the first missing piece and appends the rest to four parallel vectors,
 * which GetAt reads by a common index. The free functions supply what naming and placing the
 * plug-in files takes: the system's bitness, a release's year and the program folder.
 */
#include "client/handoff/acad_install_list.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <utility>

#include "platform/fs/folders.h"
#include "platform/registry/registry.h"

namespace reg = platform::registry;

namespace {

// A release not listed here has no year and so gets no load entries. The array size must match the
// rows: a larger one would leave null names for AcadReleaseToYear to compare with.
constexpr std::array<std::pair<const char*, int>, 15> kReleaseYears = {{
    {"R16.0", 2004},
    {"R16.1", 2005},
    {"R16.2", 2006},
    {"R17.0", 2007},
    {"R17.1", 2008},
    {"R17.2", 2009},
    {"R18.0", 2010},
    {"R18.1", 2011},
    {"R18.2", 2012},
    {"R19.0", 2013},
    {"R19.1", 2014},
    {"R20.0", 2015},
    {"R20.1", 2016},
    {"R21.0", 2017},
    {"R21.1", 2018},
}};

constexpr size_t kExePathLimitBytes = 4096;

// The file system folder of an AcadLocation text: a drive-letter path lies under
// the machine root, any other text is a native path.
std::filesystem::path InstallFolder(const std::string& strLocation) {
  // The length is tested first so that both characters exist. The cast is needed because isalpha
  // is undefined for negative values, which UTF-8 bytes can be as plain char.
  if (strLocation.size() >= 2 && std::isalpha(static_cast<unsigned char>(strLocation[0])) &&
      strLocation[1] == ':') {
    return platform::fs::from_windows_path(strLocation);
  }
  return strLocation;
}

bool HasAcadExe(const std::string& strLocation) {
  std::error_code error;
  // With the error_code overload a missing or unreadable folder counts as "no program" instead of
  // throwing.
  return std::filesystem::is_regular_file(InstallFolder(strLocation) / "acad.exe", error);
}

// The text value `name`, or "" when the key or value is missing or longer than the limit.
std::string QueryText(const reg::Key& key, const char* name, unsigned nLimitBytes) {
  return key.query_string(name, nLimitBytes).value_or("");
}

}  // namespace

int AcadInstallList::Enumerate() {
  m_nStatus = kAcadStatusOk;
  m_nCount = 0;
  m_arrRelease.clear();
  m_arrProduct.clear();
  m_arrProductName.clear();
  m_arrLocation.clear();
  if (IsWow64System()) {
    // The 64-bit pass has to come first, because the second pass drops folders by looking at what
    // is already listed.
    EnumeratePass(true);
    EnumeratePass(false);
  } else {
    EnumeratePass(false);
  }
  return m_nCount > 0 ? 1 : 0;
}

// One pass over the releases. The native pass asks for the 64-bit view on every
// open (a handle does not carry its view to its children) and falls back to the
// default view where that fails; the other pass uses the default view, which for
// the 32-bit client is the 32-bit one.
void AcadInstallList::EnumeratePass(bool bNativeView) {
  const uint32_t nNativeAccess = reg::kKeyRead | reg::kKeyWow64_64Key;
  uint32_t nAccess = bNativeView ? nNativeAccess : reg::kKeyRead;
  platform::Result<reg::Key> autocad =
      reg::open_key(reg::Hive::kLocalMachine, kAcadRegistryKey, nAccess);
  if (!autocad.ok() && bNativeView) {
    // The fallback also holds for the release keys opened below; product keys try the 64-bit view
    // again one by one.
    nAccess = reg::kKeyRead;
    autocad = reg::open_key(reg::Hive::kLocalMachine, kAcadRegistryKey, nAccess);
  }
  if (!autocad.ok())
    return;
  // Marks where this pass begins: only folders found before it count as duplicates, so two
  // releases of one pass may share a folder.
  const size_t nFirstOfPass = m_arrLocation.size();
  for (uint32_t i = 0;; ++i) {
    platform::Result<std::string> release = autocad.value().enum_key(i);
    if (!release.ok())
      break;
    const std::string& strRelease = release.value();
    // Opened only as a test. A failure is noted in the status and the walk goes on, so a filled
    // list can still carry status 3.
    if (!autocad.value().open(strRelease, nAccess).ok()) {
      m_nStatus = kAcadStatusMachineReleaseFailed;
      continue;
    }
    platform::Result<reg::Key> userRelease = reg::open_key(
        reg::Hive::kCurrentUser, std::string(kAcadRegistryKey) + "\\" + strRelease, reg::kKeyRead);
    if (!userRelease.ok())
      continue;
    const std::string strProduct = QueryText(userRelease.value(), "CurVer", kAcadCurVerLimitBytes);
    if (strProduct.empty())
      continue;

    const std::string strProductKey =
        std::string(kAcadRegistryKey) + "\\" + strRelease + "\\" + strProduct;
    platform::Result<reg::Key> product =
        reg::open_key(reg::Hive::kLocalMachine, strProductKey,
                      bNativeView ? nNativeAccess | reg::kKeyQueryValue : reg::kKeyQueryValue);
    if (!product.ok() && bNativeView) {
      product = reg::open_key(reg::Hive::kLocalMachine, strProductKey, reg::kKeyQueryValue);
    }
    if (!product.ok())
      continue;
    const std::string strLocation =
        QueryText(product.value(), "AcadLocation", kAcadLocationLimitBytes);
    const std::string strProductName =
        QueryText(product.value(), "ProductName", kAcadProductNameLimitBytes);
    if (strLocation.empty() || strProductName.empty())
      continue;
    if (!bNativeView) {
      bool bListed = false;
      for (size_t k = 0; k < nFirstOfPass; ++k)
        bListed = bListed || m_arrLocation[k] == strLocation;
      if (bListed)
        continue;
    }
    if (!HasAcadExe(strLocation))
      continue;
    // The four vectors and m_nCount must grow together, since GetAt checks its index against the
    // count alone.
    m_arrRelease.push_back(strRelease);
    m_arrProduct.push_back(strProduct);
    m_arrProductName.push_back(strProductName);
    m_arrLocation.push_back(strLocation);
    ++m_nCount;
  }
}

bool AcadInstallList::GetAt(int nIndex, std::string& strProductName, std::string& strRelease,
                            std::string& strProduct, std::string& strLocation) const {
  strProductName.clear();
  strRelease.clear();
  strProduct.clear();
  strLocation.clear();
  if (nIndex < 0 || nIndex >= m_nCount)
    return false;
  const size_t i = static_cast<size_t>(nIndex);
  strProductName = m_arrProductName[i];
  strRelease = m_arrRelease[i];
  strProduct = m_arrProduct[i];
  strLocation = m_arrLocation[i];
  return true;
}

bool IsWow64System() {
  // Asks about the system, not the process, so a 64-bit client on 64-bit Windows makes both passes
  // too.
  return reg::system_bitness() == reg::Bitness::k64;
}

int AcadReleaseToYear(const std::string& strRelease) {
  for (const auto& [release, year] : kReleaseYears) {
    if (strRelease == release)
      return year;
  }
  return -1;
}

std::string GetProgramFolder() {
  char buffer[kExePathLimitBytes];
  // readlink writes no terminating zero; the text is built from the returned length.
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0)
    return "";
  std::filesystem::path exe(std::string(buffer, static_cast<size_t>(length)));
  std::string folder = exe.parent_path().string();
  // Callers append a file name directly: "/opt/app/client" gives "/opt/app/".
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder;
}
