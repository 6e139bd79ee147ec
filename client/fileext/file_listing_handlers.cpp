// FileV8Handler: the page's look into the local copy of a cloud folder, GetLocalFiles
// (the files the filter admits, with their times and read-only state) and
// GetLocalFileInfo (one entry's time). The only file functions that answer with a value
// of their own.
#include <string>

#include "client/app/atelion_app.h"
#include "client/fileext/file_arguments.h"
#include "client/fileext/file_v8_handler.h"
#include "client/fileext/handler_support.h"
#include "client/fileext/local_listing.h"
#include "client/sysutil/local_name.h"
#include "client/sysutil/system_utils.h"
#include "common/json/json_text.h"
#include "platform/text/case.h"

namespace fileext {
namespace {

namespace web = platform::web;

constexpr const char* kGetLocalFilesName = "GetLocalFiles";
constexpr const char* kGetLocalFileInfoName = "GetLocalFileInfo";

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

}  // namespace

bool FileV8Handler::HandleGetLocalFiles(const Args& arguments, web::Value* retval) {
  Json::Value dirInfo, serverInfo, filter;
  if (!ReadFolderDescription(arguments[0], dirInfo) ||
      !ReadServerArgument(arguments[1], serverInfo) || !ReadFilterDescription(arguments[2], filter))
    return ShowArgumentError(kGetLocalFilesName, arguments);
  m_app.m_strAllowFiles = GetJsonString(filter, "AllowFiles");
  const std::string folder =
      PageFolderOrBox(m_app, kGetLocalFilesName, arguments, serverInfo, dirInfo);
  if (folder.empty())
    return false;
  const std::string lowerFilter = platform::text::to_lower(m_app.m_strAllowFiles.get());
  *retval = web::Value::string(LocalListingText(folder, lowerFilter));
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
  const std::string folder =
      PageFolderOrBox(m_app, kGetLocalFileInfoName, arguments, serverInfo, dirInfo);
  if (folder.empty())
    return false;
  const std::string path = JoinPath(folder, fileName);
  *retval = web::Value::string(FileExists(path) ? GetFileModifyTime(path) : std::string());
  return true;
}

}  // namespace fileext
