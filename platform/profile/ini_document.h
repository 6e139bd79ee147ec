// One INI file held as its lines, edited the way Windows' profile functions edit it.
//
// Every line keeps its own bytes and line end, so whatever a change does not touch
// (comments, blank lines, unknown lines, text before the first section, bytes that are
// not valid in the file's code page) is written back exactly as it was read. Only new
// or changed lines are encoded, in the file's encoding, and they end with CR LF.
//
// A file that starts with FF FE is UTF-16LE (the mark is kept); any other file is in
// code page 936. Lines end at CR LF, LF or a lone CR. Names compare without regard to
// case, trimmed, in the form the file holds them (see as_stored); the first section of
// a name and its first key of a name count.
// Internal to platform/profile. Thread: any (no shared state).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::profile::detail {

enum class IniEncoding {
  kAnsi,     // code page 936, no byte-order mark
  kUtf16Le,  // UTF-16LE after the mark FF FE
};

// Blanks that surround names and values (Windows also counts ^Z, the old end-of-file mark).
inline constexpr std::string_view kIniBlanks = " \t\n\v\f\r\x1a";

std::string_view trim_blanks(std::string_view text);

class IniDocument {
 public:
  // An empty document of a new file.
  explicit IniDocument(IniEncoding encoding = IniEncoding::kAnsi) : encoding_(encoding) {}

  // The document of a file's bytes (which may be empty).
  static IniDocument parse(std::string_view bytes);

  IniEncoding encoding() const { return encoding_; }

  // The file's bytes.
  std::string bytes() const;

  // The trimmed value of `key` in `section` as UTF-8 (quotes not yet stripped);
  // nothing when the section or the key is missing.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;

  // Replaces the key's line in place, or adds "key=value" after the last line of the
  // section that is not blank, or adds the section with the key at the end of the file.
  // Returns whether the bytes changed.
  bool set(std::string_view section, std::string_view key, std::string_view value);

  // Removes the key's line; returns whether it was there.
  bool erase_key(std::string_view section, std::string_view key);

  // Removes the section's header and every line up to the next header.
  bool erase_section(std::string_view section);

 private:
  struct Line {
    std::string raw;   // the line's bytes in the file's encoding, without its line end
    std::string end;   // its line end in the file's encoding; empty for an unended last line
    std::string text;  // `raw` as UTF-8
  };

  Line make_line(std::string_view text) const;
  std::string encode(std::string_view text) const;
  // Gives the line at `index` a CR LF when it is the last line and has no line end.
  void end_line(std::size_t index);

  // A name as the file can hold it: trimmed and, in code page 936, with what the code
  // page lacks turned into '?' as a write turns it (in either encoding, bytes that are no
  // UTF-8 as the replacement character). So a name that the file cannot hold finds the
  // line that an earlier write made of it, and repeated writes replace that line instead
  // of adding one each time.
  std::string as_stored(std::string_view name) const;
  std::optional<std::size_t> find_section(std::string_view name) const;
  // The index of the next section header after `header`, or the number of lines.
  std::size_t section_end(std::size_t header) const;
  std::optional<std::size_t> find_key(std::size_t header, std::string_view key) const;

  // Where each section and key name lies, so that a series of lookups (a reader of
  // thousands of keys) takes linear time; made at the first lookup after a change.
  struct Index;
  const Index& index() const;
  // Takes the line just appended at the end into the index, or drops the index when a
  // copy of the document shares it.
  void index_appended_line();

  IniEncoding encoding_;
  std::vector<Line> lines_;
  mutable std::shared_ptr<Index> index_;  // null after a change it could not follow
};

}  // namespace platform::profile::detail
