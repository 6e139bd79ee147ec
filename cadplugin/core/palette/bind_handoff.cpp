/*
 * Both functions work on the same ini file, one before a binding and one after it. Reading gives
 * the copies that the client listed for a drawing, and writing adds the references that stayed
 * unbound. Neither goes on when the file is absent: the list is then empty and the write counts as
 * done. Numbered keys in the file start at 1, while the vectors start at 0.
 */
#include "cadplugin/core/palette/bind_handoff.h"

#include <system_error>

#include "cadplugin/core/base/listed_counts.h"
#include "cadplugin/core/base/listed_paths.h"
#include "cadplugin/core/base/plugin_folders.h"
#include "cadplugin/core/base/text_helpers.h"
#include "common/handoff/file_names.h"
#include "platform/profile/profile.h"
#include "platform/text/case.h"

namespace profile = platform::profile;

namespace {

constexpr std::size_t kCountChars = 32;
constexpr const char* kNotDeleted = "不予删除";

std::filesystem::path BindHandoffFile() {
  return GetAppDataFolder() / kTmpDwgBindDataIni;
}

}  // namespace

std::vector<std::filesystem::path> ReadDownloadedCopies(const std::string& drawing) {
  const std::filesystem::path file = BindHandoffFile();
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    return {};
  const std::optional<std::string> listed =
      ReadListedPath(file, kCmdDataSection, "DwgFile", kNotDeleted);
  // The file may describe another binding, and the copies it lists may be deleted later, so a list
  // for a different drawing gives nothing.
  if (!listed || !platform::text::equals_ignore_case(*listed, drawing))
    return {};
  // A missing "FileCount" reads as "0". The number comes from text, so it goes through
  // BoundListedCount before it limits the loop.
  const long count = BoundListedCount(
      LeadingInteger(profile::get_string(file, kCmdDataSection, "FileCount", "0", kCountChars)),
      file, "FileCount");
  std::vector<std::filesystem::path> copies;
  for (long i = 1; i <= count; ++i) {
    const std::optional<std::string> copy =
        ReadListedPath(file, kCmdDataSection, "LF" + std::to_string(i), kNotDeleted);
    // A refused or empty entry is skipped and the loop goes on: with "LF1" and "LF3" filled and
    // "LF2" empty, two copies are returned.
    if (copy && !copy->empty())
      copies.emplace_back(*copy);
  }
  return copies;
}

platform::Result<void> WriteUnboundXrefs(const std::vector<UnboundXref>& unbound) {
  const std::filesystem::path file = BindHandoffFile();
  std::error_code error;
  if (!std::filesystem::exists(file, error))
    return platform::Success{};
  // Written for an empty list too, so the client finds "0" and not a missing key.
  ATELION_RETURN_IF_ERROR(
      profile::write_string(file, kCmdDataSection, "UnboundCount", std::to_string(unbound.size())));
  for (std::size_t i = 0; i < unbound.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    ATELION_RETURN_IF_ERROR(
        profile::write_string(file, kCmdDataSection, "UnboundName" + n, unbound[i].name));
    ATELION_RETURN_IF_ERROR(
        profile::write_string(file, kCmdDataSection, "UnboundFile" + n, unbound[i].file.string()));
  }
  return platform::Success{};
}
