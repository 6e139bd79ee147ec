/*
 * Keeps platform ids in a map; registering, erasing and finding all pass the path through Key, so
 * spellings that differ only in case share one entry.
 */
#include "cadplugin/core/base/opened_files.h"

#include "platform/text/case.h"

namespace {

std::string Key(std::string_view path) {
  return platform::text::to_lower(path);
}

}  // namespace

void COpenedFiles::RegisterOpenedFile(std::string_view path, std::int32_t fileId,
                                      std::int32_t prjId, std::int32_t dirId) {
  // COpenedFile is filled in member order, so dirId comes before prjId here, unlike in the
  // parameters.
  files_.try_emplace(Key(path), COpenedFile{fileId, dirId, prjId});
}

void COpenedFiles::UnregisterOpenedFile(std::string_view path) {
  files_.erase(Key(path));
}

std::optional<COpenedFile> COpenedFiles::FindOpenedFile(std::string_view path) const {
  const auto it = files_.find(Key(path));
  if (it == files_.end())
    return std::nullopt;
  return it->second;
}
