// The six parallel lists an upload hands to the sync dialog, one entry per file: local
// path, remote path, folder id, version, register flag and reference text.
// Thread: the calling handler's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFileClient;

namespace fileext {

struct UploadLists {
  std::vector<std::string> localPaths;
  std::vector<std::string> remotePaths;
  std::vector<std::uint32_t> dirIds;
  std::vector<std::uint32_t> versions;
  std::vector<std::uint32_t> registerFlags;
  std::vector<std::string> xrefTexts;

  // One file with version 1 and no reference text.
  void Add(const std::string& local, const std::string& remote, int dirId,
           std::uint32_t registerFlag);
  // After the import into the local folder `copies` holds, in order and under their
  // sources' names, the copies that arrived whole (or the sources themselves when the copy
  // failed): every list keeps the entries of those files only, with the copies as local
  // paths, so each file keeps its own remote path.
  void KeepImported(const std::vector<std::string>& copies);
  // The sync dialog's result over the client's file server.
  int UploadWith(CFileClient& client, int fileAttrId, int last) const;
};

}  // namespace fileext
