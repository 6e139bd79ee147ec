/*
 * Builds addresses by plain concatenation, without checking or escaping the base. The version
 * address gets a slash only where one is needed, while an engine operation must first match a
 * fixed table, so callers have to expect an empty string.
 */
#include "client/webapi/server_urls.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view kServerVersionPath = "TLWeb/api/DesignTemplate/GetServerPlatVersion";

// The operations of the engine service; each address is "%s/<name>".
constexpr std::array<std::string_view, 7> kEngineOperations = {
    "GetFileStatus",  "SynFileInfo",      "SynDwgInfo",      "UpdateFileCheckStatus",
    "SaveMarkupFile", "GetFileReference", "SaveDwgFileInfo",
};

}  // namespace

std::string GetServerVersionUrl(const std::string& strBaseUrl) {
  std::string strUrl = strBaseUrl;
  // An empty base is tested first because back() needs a character; it gives a path starting with
  // "/".
  if (strUrl.empty() || strUrl.back() != '/')
    strUrl += '/';
  strUrl += kServerVersionPath;
  return strUrl;
}

std::string BuildEngineUrl(const std::string& strOperation, const std::string& strEngineService) {
  for (std::string_view name : kEngineOperations) {
    if (strOperation == name)
      return strEngineService + "/" + strOperation;
  }
  return {};
}
