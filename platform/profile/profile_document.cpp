/*
 * Checks and applies edits to an INI document held in memory. An edit passes the argument check
 * first, then goes to one of three document operations, chosen by which of key and value is
 * missing. The check keeps no state and needs no document, so a caller can run it alone before it
 * opens a file.
 */
#include "platform/profile/profile_document.h"

#include "platform/fs/win_error.h"

namespace platform::profile {
namespace {

// What write_string refuses: texts that would make lines of their own in the file.
std::optional<Error> refused_argument(std::string_view section, std::optional<std::string_view> key,
                                      std::optional<std::string_view> value) {
  // The length 3 is given because a view built from the literal alone would end before the NUL.
  constexpr std::string_view kLineBreaking("\r\n\0", 3);
  auto breaks_line = [&](std::string_view text) {
    return text.find_first_of(kLineBreaking) != std::string_view::npos;
  };
  if (breaks_line(section))
    return Error{fs::ERROR_INVALID_PARAMETER, "INI文件的节名中含有换行符或空字符，无法写入。"};
  if (key) {
    // The name is judged as trimmed, so "  " is refused as empty and " [T]" as opening a section.
    std::string_view name = detail::trim_blanks(*key);
    if (breaks_line(*key) || name.empty() || name.find('=') != std::string_view::npos ||
        name.front() == '[')
      return Error{fs::ERROR_INVALID_PARAMETER,
                   "[" + std::string(*key) + "]不能作为INI文件的键名。"};
  }
  if (value && breaks_line(*value))
    return Error{fs::ERROR_INVALID_PARAMETER, "要写入INI文件的值中含有换行符或空字符，无法写入。"};
  return std::nullopt;
}

}  // namespace

ProfileDocument ProfileDocument::parse(std::string_view bytes) {
  return ProfileDocument(detail::IniDocument::parse(bytes));
}

Result<void> ProfileDocument::check_arguments(std::string_view section,
                                              std::optional<std::string_view> key,
                                              std::optional<std::string_view> value) {
  if (std::optional<Error> refused = refused_argument(section, key, value))
    return *refused;
  return Success{};
}

Result<bool> ProfileDocument::write_string(std::string_view section,
                                           std::optional<std::string_view> key,
                                           std::optional<std::string_view> value) {
  ATELION_RETURN_IF_ERROR(check_arguments(section, key, value));
  // The missing key is tested first, so a value given without a key is ignored and the section
  // goes.
  if (!key)
    return document_.erase_section(section);
  if (!value)
    return document_.erase_key(section, *key);
  return document_.set(section, *key, *value);
}

}  // namespace platform::profile
