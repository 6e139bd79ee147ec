// The opened-drawing registry: the platform ids of the drawings the plug-in opened, by
// full path without regard to case. The first registration of a path keeps its ids.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

struct COpenedFile {
  std::int32_t m_nFileId = -1;
  std::int32_t m_nDirId = -1;
  std::int32_t m_nPrjId = -1;
};

class COpenedFiles {
 public:
  // A path registered already keeps the ids it was first given.
  void RegisterOpenedFile(std::string_view path, std::int32_t fileId, std::int32_t prjId,
                          std::int32_t dirId);
  void UnregisterOpenedFile(std::string_view path);
  std::optional<COpenedFile> FindOpenedFile(std::string_view path) const;
  void ClearOpenedFiles() { files_.clear(); }
  size_t size() const { return files_.size(); }

 private:
  std::map<std::string, COpenedFile, std::less<>> files_;  // by lower-cased path
};
