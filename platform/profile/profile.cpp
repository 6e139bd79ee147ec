#include "platform/profile/profile.h"

#include <limits>

#include "platform/profile/atomic_file.h"
#include "platform/profile/ini_document.h"
#include "platform/profile/profile_document.h"
#include "platform/profile/read_batch.h"
#include "platform/text/encoding.h"

namespace platform::profile {
namespace {

using detail::IniDocument;

// get_int reads the whole value: the digits wrap modulo 2^32 however many there are.
constexpr std::size_t kIntReadChars = std::numeric_limits<std::size_t>::max();

bool is_high_surrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// One pair of enclosing double or single quotes comes off ("\"\"x\"\"" gives "\"x\"").
std::string_view strip_quotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Windows drops the default's trailing spaces but keeps its first character.
std::string_view trim_default(std::string_view value) {
  size_t end = value.size();
  while (end > 1 && value[end - 1] == ' ')
    --end;
  return value.substr(0, end);
}

// RtlUnicodeStringToInteger with base 0, which GetPrivateProfileInt uses.
std::uint32_t parse_windows_integer(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && static_cast<unsigned char>(text[at]) <= ' ')
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  unsigned base = 10;
  if (at + 1 < text.size() && text[at] == '0') {
    switch (text[at + 1]) {
      case 'b':
        base = 2;
        break;
      case 'o':
        base = 8;
        break;
      case 'x':
        base = 16;
        break;
      default:
        break;
    }
    if (base != 10)
      at += 2;
  }
  std::uint32_t total = 0;
  for (; at < text.size(); ++at) {
    char c = text[at];
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      break;
    if (digit >= base)
      break;
    total = total * base + digit;
  }
  return negative ? 0u - total : total;
}

}  // namespace

ProfileString read_string(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view default_value,
                          std::size_t buffer_chars) {
  if (buffer_chars == 0)
    return {};
  std::optional<std::string> found;
  std::optional<IniDocument> scratch;
  int error = 0;
  Result<const IniDocument*> document = detail::document_for_read(file, scratch);
  if (!document.ok()) {
    error = document.error().code;
  } else if (document.value()) {
    if (std::optional<std::string> value = document.value()->value(section, key))
      found = std::string(strip_quotes(*value));
  }
  std::string text = found ? std::move(*found) : std::string(trim_default(default_value));
  // The caller's buffer is a C string: it ends at the first NUL.
  if (size_t nul = text.find('\0'); nul != std::string::npos)
    text.resize(nul);

  std::u16string units = text::utf8_to_utf16(text);
  const size_t limit = buffer_chars - 1;
  if (units.size() > limit) {
    units.resize(limit);
    if (!units.empty() && is_high_surrogate(units.back()))
      units.pop_back();
    text = text::utf16_to_utf8(units);
  }
  return {std::move(text), static_cast<std::uint32_t>(units.size()), error};
}

std::string get_string(const std::filesystem::path& file, std::string_view section,
                       std::string_view key, std::string_view default_value,
                       std::size_t buffer_chars) {
  return read_string(file, section, key, default_value, buffer_chars).text;
}

int get_int(const std::filesystem::path& file, std::string_view section, std::string_view key,
            int default_value) {
  std::string value = read_string(file, section, key, "", kIntReadChars).text;
  if (value.empty())
    return default_value;
  return static_cast<int>(parse_windows_integer(value));
}

namespace {

// Replaces `file` with what `edit` makes of its document, under the folder lock. `edit`
// gives whether the document changed; an existing file that did not change is left alone.
template <class Edit>
Result<void> rewrite(const std::filesystem::path& file, Edit edit) {
  if (file.empty())
    return Error{fs::ERROR_ACCESS_DENIED, "没有指定INI文件。"};
  Result<fs::LockFile> lock = detail::lock_folder(file.parent_path());
  if (!lock.ok())
    return lock.error();
  // The file stays open as Windows keeps it while it writes: an open that refuses sharing
  // fails this write before anything changes (a read-only file too, also for root), and
  // one made after it finds this open in its way until the new file is in place.
  ATELION_ASSIGN_OR_RETURN(std::optional<fs::File> opened,
                           detail::open_existing(file, fs::GENERIC_READ | fs::GENERIC_WRITE));
  const bool exists = opened.has_value();
  ProfileDocument document;
  if (exists) {
    ATELION_ASSIGN_OR_RETURN(const std::string bytes, detail::read_all(*opened));
    document = ProfileDocument::parse(bytes);
  }
  ATELION_ASSIGN_OR_RETURN(const bool changed, edit(document));
  if (!changed && exists)
    return Success{};
  return detail::replace_file(file, document.bytes());
}

}  // namespace

Result<void> write_string(const std::filesystem::path& file, std::string_view section,
                          std::optional<std::string_view> key,
                          std::optional<std::string_view> value) {
  if (file.empty())
    return Error{fs::ERROR_ACCESS_DENIED, "没有指定INI文件。"};
  ATELION_RETURN_IF_ERROR(ProfileDocument::check_arguments(section, key, value));
  return rewrite(
      file, [&](ProfileDocument& document) { return document.write_string(section, key, value); });
}

Result<void> write_profile(const std::filesystem::path& file, const ProfileDocument& document) {
  return rewrite(file, [&](ProfileDocument& old) -> Result<bool> {
    old = document;
    return true;
  });
}

}  // namespace platform::profile
