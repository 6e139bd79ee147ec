// What the INI profile fuzzer checks. An input is a section, a key and a value, each ended by
// NUL, then the bytes of an INI file (ANSI or FF FE, any lines); an input with fewer NULs is
// all file, written to with fixed names. With the bytes as a file of the check's own folder:
// reads never change the file, a ReadBatch reads what a lone read does, a cut read is the
// start of the whole text; a write that the arguments allow succeeds and a read then gives
// back what was written (as the file holds it: blanks and one pair of quotes come off, and
// in code page 936 what it lacks is '?'), also inside a batch opened before the write; a key
// that was not there and is written and deleted reads as the default again.
// Returns what was broken, empty when nothing was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/test_folder.h"
#include "platform/profile/ini_document.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_document.h"
#include "platform/text/encoding.h"

namespace platform::profile::fuzz {

// Large enough for any value of an input.
inline constexpr std::size_t kWholeReadChars = 1 << 20;
inline constexpr std::string_view kDefault = "\x01-default";

struct ProfileInput {
  std::string section = "Setting";
  std::string key = "HomeUrl";
  std::string value = "http://127.0.0.1/";
  std::string_view file;
};

inline ProfileInput split_profile_input(std::string_view input) {
  ProfileInput split;
  std::string* fields[] = {&split.section, &split.key, &split.value};
  std::string_view rest = input;
  for (std::string* field : fields) {
    size_t nul = rest.find('\0');
    if (nul == std::string_view::npos) {
      split = ProfileInput{};
      split.file = input;
      return split;
    }
    *field = std::string(rest.substr(0, nul));
    rest.remove_prefix(nul + 1);
  }
  split.file = rest;
  return split;
}

// What a read gives for a value written as `value` into a file of `file_bytes`' encoding.
inline std::string value_as_read(std::string_view value, std::string_view file_bytes) {
  std::string stored = file_bytes.starts_with("\xFF\xFE")
                           ? text::utf16_to_utf8(text::utf8_to_utf16(value))
                           : text::ansi_to_utf8(text::utf8_to_ansi(value).text).text;
  std::string_view trimmed = detail::trim_blanks(stored);
  if (trimmed.size() >= 2 && (trimmed.front() == '"' || trimmed.front() == '\'') &&
      trimmed.back() == trimmed.front())
    trimmed = trimmed.substr(1, trimmed.size() - 2);
  return std::string(trimmed);
}

inline std::string check_reads(const std::filesystem::path& file, const ProfileInput& in,
                               bool& key_was_there) {
  ProfileString whole = read_string(file, in.section, in.key, kDefault, kWholeReadChars);
  key_was_there = whole.text != kDefault;
  if (whole.length != text::utf8_to_utf16(whole.text).size())
    return "a read counts other characters than it gives";
  std::u16string units = text::utf8_to_utf16(whole.text);
  const size_t buffer = 1 + in.file.size() % 9;
  ProfileString cut = read_string(file, in.section, in.key, kDefault, buffer);
  std::u16string cut_units = text::utf8_to_utf16(cut.text);
  if (cut_units.size() > buffer - 1 || units.compare(0, cut_units.size(), cut_units) != 0)
    return "a read into " + std::to_string(buffer) + " characters is no start of the value";
  // Any text may stand where a number is read: only that the read returns is checked.
  (void)get_int(file, in.section, in.key, -1);
  {
    ReadBatch batch;
    if (get_string(file, in.section, in.key, kDefault, kWholeReadChars) != whole.text ||
        get_string(file, in.section, in.key, kDefault, kWholeReadChars) != whole.text)
      return "a read in a batch gives another value";
  }
  if (fs::read_test_file(file) != in.file)
    return "a read changed the file";
  return {};
}

inline std::string check_write(const std::filesystem::path& file, const ProfileInput& in,
                               bool key_was_there) {
  const bool allowed = ProfileDocument::check_arguments(in.section, in.key, in.value).ok();
  ReadBatch batch;  // opened before the write: the write must still be seen
  // Only fills the batch's copy: the reads after the write are what is checked.
  (void)get_string(file, in.section, in.key, kDefault, kWholeReadChars);
  Result<void> written = write_string(file, in.section, in.key, in.value);
  if (!written.ok()) {
    if (allowed)
      return "a write of allowed texts failed: " + written.error().message;
    if (written.error().code != fs::ERROR_INVALID_PARAMETER)
      return "refused texts gave another error than ERROR_INVALID_PARAMETER";
    if (fs::read_test_file(file) != in.file)
      return "a refused write changed the file";
    return {};
  }
  if (!allowed)
    return "a write of refused texts succeeded";
  std::string expected = value_as_read(in.value, in.file);
  if (get_string(file, in.section, in.key, kDefault, kWholeReadChars) != expected)
    return "a write does not read back";
  if (key_was_there)
    return {};
  if (!write_string(file, in.section, in.key, std::nullopt).ok())
    return "a deletion of a written key failed";
  if (get_string(file, in.section, in.key, kDefault, kWholeReadChars) != kDefault)
    return "a deleted key still reads";
  return {};
}

inline std::string check_profile_input(std::string_view input) {
  static fs::ScratchFolder folder("atelion-profile-fuzz");
  const std::filesystem::path file = folder.path() / "fuzz.ini";
  ProfileInput in = split_profile_input(input);
  fs::write_test_file(file, std::string(in.file));
  bool key_was_there = false;
  if (std::string problem = check_reads(file, in, key_was_there); !problem.empty())
    return problem;
  return check_write(file, in, key_was_there);
}

}  // namespace platform::profile::fuzz
