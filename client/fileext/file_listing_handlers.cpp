// FileV8Handler: the page's look into the local copy of a cloud folder, GetLocalFiles
// (the files the filter admits, with their times and read-only state) and
// GetLocalFileInfo (one entry's time). The only file functions that answer with a value
// of their own.
#include <filesystem>
#include <string>
#include <system_error>

#include "client/app/atelion_app.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "client/webapi/json_text.h"
#include "platform/fs/attributes.h"
#include "platform/text/case.h"

namespace fileext {
namespace {

namespace web = platform::web;

constexpr const char* kGetLocalFilesName = "GetLocalFiles";
constexpr const char* kGetLocalFileInfoName = "GetLocalFileInfo";
// A filter holding this admits every file.
constexpr const char* kAllFilesFilter = "|*.*||";

// The folder description: refused when empty or "{}" as it came, then prepared and read.
bool ReadFolderDescription(const web::Value& argument, Json::Value& value) {
  std::string text = argument.as_string();
  if (IsMissingObjectText(text))
    return false;
  FixJsonArgumentText(text);
  value = ParseArgumentObject(text);
  return true;
}

// The filter description: as a server description, and a JSON object.
bool ReadFilterDescription(const web::Value& argument, Json::Value& value) {
  const std::string text = ReplaceJsonNulls(argument.as_string());
  if (IsMissingServerText(text))
    return false;
  return ParseJsonText(text, value) && value.isObject();
}

// The name from its last "." on; a name without one is its own extension.
std::string ListingExtensionOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot);
}

bool FilterAdmits(const std::string& lowerFilter, const std::string& name) {
  if (lowerFilter.find(kAllFilesFilter) != std::string::npos)
    return true;
  const std::string pattern = "*" + platform::text::to_lower(ListingExtensionOf(name));
  return lowerFilter.find(pattern) != std::string::npos;
}

// The text to the page: "" for none, else the compact JSON with its line feed.
web::Value ListingReply(const Json::Value& files) {
  if (files.empty())
    return web::Value::string("");
  std::string text;
  WriteJsonText(files, text);
  return web::Value::string(text);
}

}  // namespace

bool FileV8Handler::HandleGetLocalFiles(const Args& arguments, web::Value* retval) {
  Json::Value dirInfo, serverInfo, filter;
  if (!ReadFolderDescription(arguments[0], dirInfo) ||
      !ReadServerArgument(arguments[1], serverInfo) || !ReadFilterDescription(arguments[2], filter))
    return ShowArgumentError(kGetLocalFilesName, arguments);
  m_app.m_strAllowFiles = GetJsonString(filter, "AllowFiles");
  const std::string folder = m_app.GetLocalFolderPath(GetJsonString(serverInfo, "FileBucketCHName"),
                                                      GetJsonString(dirInfo, "DisplayPath"));
  if (folder.empty())
    return false;
  const std::string lowerFilter = platform::text::to_lower(m_app.m_strAllowFiles.get());

  Json::Value files(Json::arrayValue);
  std::error_code ec;
  // A folder that does not exist (or cannot be read) lists nothing.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError))
      continue;
    const std::string name = it->path().filename().string();
    if (!FilterAdmits(lowerFilter, name))
      continue;
    const std::string path = it->path().string();
    Json::Value file(Json::objectValue);
    file["N"] = name;
    file["T"] = GetFileModifyTime(path);
    file["R"] = platform::fs::is_read_only(path);
    files.append(std::move(file));
  }
  *retval = ListingReply(files);
  return true;
}

bool FileV8Handler::HandleGetLocalFileInfo(const Args& arguments, web::Value* retval) {
  Json::Value serverInfo, dirInfo;
  if (!ReadServerArgument(arguments[0], serverInfo) ||
      !ReadFolderDescription(arguments[1], dirInfo))
    return ShowArgumentError(kGetLocalFileInfoName, arguments);
  const std::string fileName = arguments[2].as_string();
  // The name is joined to the folder: a "..\" in it would look outside.
  if (IsMissingServerText(fileName) || !LocalName::IsValid(fileName))
    return ShowArgumentError(kGetLocalFileInfoName, arguments);
  const std::string folder = m_app.GetLocalFolderPath(GetJsonString(serverInfo, "FileBucketCHName"),
                                                      GetJsonString(dirInfo, "DisplayPath"));
  if (folder.empty())
    return false;
  const std::string path = JoinPath(folder, fileName);
  *retval = web::Value::string(FileExists(path) ? GetFileModifyTime(path) : std::string());
  return true;
}

}  // namespace fileext
