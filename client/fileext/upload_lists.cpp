/*
 * Keeps an upload's lists in step, so that index i means the same file in each of them until they
 * reach the sync dialog.
 */
#include "client/fileext/upload_lists.h"

#include <utility>

#include "client/fileops/file_client.h"
#include "client/sysutil/path_parts.h"

namespace fileext {

void UploadLists::Add(const std::string& local, const std::string& remote, int dirId,
                      std::uint32_t registerFlag) {
  localPaths.push_back(local);
  remotePaths.push_back(remote);
  dirIds.push_back(static_cast<std::uint32_t>(dirId));
  versions.push_back(1);
  registerFlags.push_back(registerFlag);
  xrefTexts.emplace_back();
}

// Walks the sources once and moves on in the copies only at an equal file name: with sources a, b,
// c and copies a, c, b is passed over and c keeps entry 2. A copy out of order would find no match
// and hold back those after it.
void UploadLists::KeepImported(const std::vector<std::string>& copies) {
  UploadLists kept;
  size_t next = 0;
  for (size_t i = 0; i < localPaths.size() && next < copies.size(); ++i) {
    if (GetFileNameOfPath(copies[next]) != GetFileNameOfPath(localPaths[i]))
      continue;
    kept.localPaths.push_back(copies[next++]);
    kept.remotePaths.push_back(remotePaths[i]);
    kept.dirIds.push_back(dirIds[i]);
    kept.versions.push_back(versions[i]);
    kept.registerFlags.push_back(registerFlags[i]);
    kept.xrefTexts.push_back(xrefTexts[i]);
  }
  *this = std::move(kept);
}

int UploadLists::UploadWith(CFileClient& client, int fileAttrId, int last) const {
  return client.UploadFiles(localPaths, remotePaths, dirIds, versions, registerFlags, xrefTexts,
                            fileAttrId, last);
}

}  // namespace fileext
