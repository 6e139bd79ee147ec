// What the argument decoding's fuzzer checks, over any text a page may pass: the null
// replacement turns each JSON null into an empty text and changes nothing else (names
// holding "null" stay as they are); no reading faults; a name or a folder of names that
// Windows could hold never leads out of the folder it is joined to. Returns what was broken, empty
// when nothing was.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "client/fileext/file_arguments.h"
#include "client/sysutil/local_name.h"
#include "common/json/json_text.h"

namespace fileext::fuzz {

// `after` is `before` with each null turned into an empty text and nothing else changed.
inline bool only_nulls_replaced(const Json::Value& before, const Json::Value& after, int depth) {
  if (depth > 64)
    return true;
  if (before.isNull())
    return after.isString() && after.asString().empty();
  if (before.isArray()) {
    if (!after.isArray() || after.size() != before.size())
      return false;
    for (Json::ArrayIndex i = 0; i < before.size(); ++i)
      if (!only_nulls_replaced(before[i], after[i], depth + 1))
        return false;
    return true;
  }
  if (before.isObject()) {
    if (!after.isObject() || after.getMemberNames() != before.getMemberNames())
      return false;
    for (const std::string& name : before.getMemberNames())
      if (!only_nulls_replaced(before[name], after[name], depth + 1))
        return false;
    return true;
  }
  return before == after;
}

inline bool leaves_folder(const std::string& joined) {
  const std::filesystem::path base("/base/folder");
  const std::filesystem::path path = (base / joined).lexically_normal();
  const auto [end, _] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  return end != base.end() || path == base;
}

inline std::string check_file_arguments(std::string_view bytes) {
  const std::string text(bytes);
  const std::string replaced = ReplaceJsonNulls(text);
  if (ReplaceJsonNulls(replaced) != replaced)
    return "a null is left after the replacement";
  Json::Value before, after;
  if (ParseJsonText(text, before) && !before.isNull()) {
    if (!ParseJsonText(replaced, after))
      return "a JSON object no longer parses after the null replacement";
    if (!only_nulls_replaced(before, after, 0))
      return "the null replacement changed more than the nulls";
  }
  std::string fixed = text;
  FixJsonArgumentText(fixed);
  if (fixed.find("\xE2\x80\xA2") != std::string::npos)
    return "a bullet is left";
  Json::Value list;
  if (ParseNonEmptyArray(text, list) && (!list.isArray() || list.empty()))
    return "an empty list was taken";
  // Any record will do: the readers only must not crash or trip the sanitizers.
  (void)ReadPageFile(ParseArgumentObject(text));
  (void)ReadFileServer(ParseArgumentObject(text));
  if (LocalName::IsValid(text) && leaves_folder(text))
    return "a valid name leads out of its folder";
  if (LocalName::IsValidFolderPath(text)) {
    std::string slashed = text;
    for (char& c : slashed)
      if (c == '\\')
        c = '/';
    if (!slashed.empty() && leaves_folder(slashed + "/x"))
      return "a relative folder leads out of the chosen folder";
  }
  return {};
}

}  // namespace fileext::fuzz
