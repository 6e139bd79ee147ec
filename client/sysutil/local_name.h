// Names from a page or a server on their way into a local path. They are Windows file
// names, so a name is taken only when Windows could hold it as one file name: not
// empty, not "." or "..", and none of \ / : * ? " < > | or a control character. Such a
// name can neither lead out of the folder it is joined to nor, handed to a program as
// part of its document's path, split that program's command line.
// Thread: any (values).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

class LocalName {
 public:
  // The characters no Windows file name holds, besides the control characters.
  static constexpr std::string_view kRefusedChars = "\\/:*?\"<>|";

  // The name when Windows could hold it; nothing otherwise.
  static std::optional<LocalName> From(std::string_view text);
  // A name for a file whose name is only a suggestion (a download's): `text` with every
  // character no Windows file name holds, and every character of "." or "..", put as
  // "_"; "_" for an empty text.
  static LocalName Replacing(std::string_view text);
  static bool IsValid(std::string_view text) { return From(text).has_value(); }
  // A relative folder of such names, levels separated by "/" or "\": no leading
  // separator, every level a valid name (an empty level between two separators, or
  // after the last one, adds nothing and passes). Empty is the folder itself.
  static bool IsValidFolderPath(std::string_view text);

  const std::string& str() const { return m_strName; }
  // `folder`, a separator unless it ends with one, and the name.
  std::string In(const std::string& folder) const;

 private:
  explicit LocalName(std::string name) : m_strName(std::move(name)) {}
  std::string m_strName;
};
