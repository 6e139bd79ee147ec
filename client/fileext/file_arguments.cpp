/*
 * Turns the texts and engine values a page passes into plain C++ values, with empty, null or 0 in
 * place of an error. The text repairs work on the raw JSON, so they have an effect only when
 * applied before parsing. The parsers then give Json values, from which the server and file
 * readers fill their structs. The functions share no state beyond constants.
 */
#include "client/fileext/file_arguments.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

#include "client/app/file_info_fillers.h"
#include "client/sysutil/local_name.h"
#include "common/json/json_text.h"

namespace fileext {
namespace {

constexpr std::string_view kJsonNull = "null";
constexpr std::string_view kEmptyJsonText = "\"\"";
constexpr std::string_view kBullet = "\xE2\x80\xA2";  // U+2022 in UTF-8

}  // namespace

// Walks the text once, tracking whether it is inside a quoted string, so that null is replaced
// only outside one: {"A":null} becomes {"A":""}.
std::string ReplaceJsonNulls(std::string_view text) {
  std::string out;
  // Enough for the whole result, as each replacement turns four bytes into two.
  out.reserve(text.size());
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      out.push_back(c);
      // An escaped character is copied together with its backslash, so \" does not end the string,
      // while in "back\\" the quote after the pair does. A backslash at the very end of the text
      // is copied alone.
      if (c == '\\' && i + 1 < text.size())
        out.push_back(text[++i]);
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      out.push_back(c);
    } else if (text.substr(i, kJsonNull.size()) == kJsonNull) {
      out += kEmptyJsonText;
      // Skips three of the four letters; the loop's own step skips the last.
      i += kJsonNull.size() - 1;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void FixJsonArgumentText(std::string& text) {
  // Copied rather than replaced in place: one pass however many bullets the text holds.
  const std::string fixed = ReplaceJsonNulls(text);
  std::string out;
  out.reserve(fixed.size());
  for (size_t at = 0; at < fixed.size();) {
    // The match cannot start in the middle of another character: the first byte, E2, only ever
    // begins a character in UTF-8.
    if (std::string_view(fixed).substr(at, kBullet.size()) == kBullet) {
      out.push_back('.');
      at += kBullet.size();
    } else {
      out.push_back(fixed[at++]);
    }
  }
  text = std::move(out);
}

bool IsMissingServerText(const std::string& text) {
  return text.empty() || text == kEmptyJsonText;
}

bool IsMissingObjectText(const std::string& text) {
  return text.empty() || text == "{}";
}

Json::Value ParseArgumentObject(const std::string& text) {
  Json::Value value;
  // A text that does not parse is not told apart: its members read as empty.
  (void)ParseJsonText(text, value);
  return value;
}

bool ParseNonEmptyArray(const std::string& text, Json::Value& array) {
  array = ParseArgumentArray(text);
  if (array.empty()) {
    // An empty array and a text that is no array look alike to the caller: both leave null, with
    // nothing of the earlier contents.
    array = Json::Value();
    return false;
  }
  return true;
}

Json::Value ParseArgumentArray(const std::string& text) {
  Json::Value value;
  try {
    Json::Reader reader;
    // A failed parse may have filled part of the value, so it is returned only after success;
    // other cases get the fresh empty array below.
    if (reader.parse(text, value, false) && value.isArray())
      return value;
  } catch (const std::exception&) {
    // Nesting deeper than the reader's stack limit: no usable list.
  }
  return Json::Value(Json::arrayValue);
}

int IntArgument(const platform::web::Value& value) {
  if (value.is_bool())
    return value.as_bool() ? 1 : 0;
  if (value.is_int())
    return value.as_int();
  if (value.is_double()) {
    // Truncated before the range check, so 2147483647.9 still counts as 2147483647, and -2.9 gives
    // -2.
    const double d = std::trunc(value.as_double());
    // Converting a NaN or an out-of-range double to int is undefined, so these give 0 before the
    // cast; 1e12 is one such value.
    if (!std::isfinite(d) || d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::int32_t>::max())
      return 0;
    return static_cast<int>(d);
  }
  return 0;
}

bool BoolArgument(const platform::web::Value& value) {
  if (value.is_bool())
    return value.as_bool();
  if (value.is_double())
    return value.as_double() != 0;
  return false;
}

bool LocalFolderNamesHold(std::string_view bucketName, std::string_view displayPath) {
  // Only one slash is dropped: "//etc" goes on to the folder check as "/etc".
  if (!displayPath.empty() && displayPath.front() == '/')
    displayPath.remove_prefix(1);
  return (bucketName.empty() || LocalName::IsValid(bucketName)) &&
         LocalName::IsValidFolderPath(displayPath);
}

bool LocalPathNamesHold(std::string_view bucketName, std::string_view displayPath,
                        std::string_view fileName) {
  return LocalFolderNamesHold(bucketName, displayPath) && LocalName::IsValid(fileName);
}

FileServer ReadFileServer(const Json::Value& serverInfo) {
  FileServer server;
  server.sent = ReadServerDescriptor(serverInfo);
  server.info = DecodedServer(server.sent);
  return server;
}

// Takes the decoded values, not the texts as sent, and leaves the record's other fields untouched.
void SetRecordServer(const FileServer& server, OSSFileInfo& record) {
  const FileServerInfo& info = server.info;
  record.m_nTransferType = info.nTransferType;
  record.m_nServerPort = info.nPort;
  record.m_nServerId = info.nServerId;
  record.m_strServer = ServerText::Plain(info.strServer);
  record.m_strBucket = info.strBucket;
  record.m_strUserId = ServerText::Plain(info.strUser);
  record.m_strPassword = ServerText::Plain(info.strPassword);
}

PageFile ReadPageFile(const Json::Value& fileInfo) {
  PageFile file;
  file.strDisplayPath = GetJsonString(fileInfo, "DisplayPath");
  file.nId = GetJsonInt(fileInfo, "Id");
  file.nDirId = GetJsonInt(fileInfo, "DirId");
  file.nPMId = GetJsonInt(fileInfo, "PMId");
  file.nSpecialId = GetJsonInt(fileInfo, "SpecialId");
  file.nNewVer = GetJsonInt(fileInfo, "NewVer");
  file.strSpecialName = GetJsonString(fileInfo, "SpecialName");
  file.strFTPPath = GetJsonString(fileInfo, "FTPPath");
  file.strOwnerUserId = GetJsonString(fileInfo, "OwnerUserId");
  file.strFileName = GetJsonString(fileInfo, "FileName");
  // Brought to one form, for example "2024-05-01T10:00:00.123" to "2024-05-01 10:00:00".
  file.strServerTime = NormaliseEditTime(GetJsonString(fileInfo, "LastEditTime"));
  return file;
}

}  // namespace fileext
