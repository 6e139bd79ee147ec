#include "cadplugin/core/base/listed_paths.h"

#include "cadplugin/core/base/module_state.h"
#include "platform/profile/profile.h"

namespace {

// Long enough for any path a file system takes.
constexpr std::size_t kToldPathChars = 32768;

}  // namespace

std::optional<std::string> ReadListedPath(const std::filesystem::path& file,
                                          std::string_view section, std::string_view key,
                                          std::string_view refusal, platform::cad::Host* host) {
  // One character more than fits: a value that fills it would have been cut.
  platform::profile::ProfileString listed =
      platform::profile::read_string(file, section, key, "", kListedPathChars + 1);
  if (listed.length < kListedPathChars)
    return std::move(listed.text);
  if (host == nullptr && Acorel() != nullptr)
    host = &Acorel()->host;
  if (host != nullptr) {
    // The person is told the path as the client listed it, not its cut head.
    const std::string whole = platform::profile::get_string(file, section, key, "", kToldPathChars);
    host->print("\n==错误：图纸路径超过" + std::to_string(kListedPathChars - 1) + "个字符，" +
                std::string(refusal) + "：" + whole + "\n");
  }
  return std::nullopt;
}
