// An INI file built or edited in memory with exactly the layout that a sequence of
// WritePrivateProfileString calls gives it, then written at once with write_profile.
// A writer of many keys (the hand-off files) so makes one replacement instead of one per
// key, and a reader never finds the file with only some of its keys.
// Thread: any (a document is one caller's value).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/ini_document.h"
#include "platform/result.h"

namespace platform::profile {

class ProfileDocument {
 public:
  // The document of a new file: code page 936, lines ending in CR LF.
  ProfileDocument() = default;
  // The document of a file's bytes (an FF FE file stays UTF-16LE).
  static ProfileDocument parse(std::string_view bytes);

  // WritePrivateProfileString(section, key, value) on the document, with the same
  // layout and the same refusals (ERROR_INVALID_PARAMETER) as write_string. Gives whether
  // the bytes changed.
  Result<bool> write_string(std::string_view section, std::optional<std::string_view> key,
                            std::optional<std::string_view> value);

  // What write_string refuses before it looks at any file: texts that would make lines
  // of their own (ERROR_INVALID_PARAMETER).
  static Result<void> check_arguments(std::string_view section, std::optional<std::string_view> key,
                                      std::optional<std::string_view> value);

  // The file's bytes.
  std::string bytes() const { return document_.bytes(); }

 private:
  explicit ProfileDocument(detail::IniDocument document) : document_(std::move(document)) {}
  detail::IniDocument document_;
};

// Makes `document` the whole of `file` in one replacement (a missing file is created),
// under the folder lock that write_string takes. Errors as write_string's.
Result<void> write_profile(const std::filesystem::path& file, const ProfileDocument& document);

}  // namespace platform::profile
