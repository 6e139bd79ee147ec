// Filling the cloud file record OSSFileInfo from the JSON the pages hand the client: the
// file-server descriptor (ServerInfo), the client parameters (ClientParam, for the
// engine-service address) and one file object. The server, user and password texts go
// into the record as the page sent them (base64).
// Thread: the caller's (the browser's renderer thread).
#pragma once

#include <json/json.h>

#include <string>

#include "client/transfer/file_server_info.h"
#include "platform/text/base64_text.h"

class OSSFileInfo;

// The file server of the page's ServerInfo, its server, user and password base64-decoded,
// with the given engine-service address (ClientParam's). Missing keys give "" and 0.
FileServerInfo ReadFileServerInfo(const Json::Value& serverInfo,
                                  const std::string& strEngineService = std::string());
// A text member that the page sends in base64, as it stands.
platform::text::Base64Text GetJsonBase64Text(const Json::Value& jsonValue,
                                             const std::string& strKey);

// Fills the record and makes the local folder of the file under the work folder (the
// storage area's display name, then the file's DisplayPath). False, the record left as
// it was, when there is no work folder, when a name or path from the page would lead out
// of the work folder, or when the folder cannot be made (its message is shown).
bool FillFileInfoFromJson(const Json::Value& serverInfo, const Json::Value& fileObject,
                          const std::string& strEngineService, OSSFileInfo& info);

// FillFileInfoFromJson with the engine-service address of ClientParam.
bool FillFileInfo(const Json::Value& clientParam, const Json::Value& serverInfo,
                  const Json::Value& fileObject, OSSFileInfo& info);

// As FillFileInfoFromJson, with the version and project id 0 and no owner (the
// standard-document list carries none).
bool FillStandardFileInfo(const Json::Value& serverInfo, const Json::Value& fileObject,
                          const std::string& strEngineService, OSSFileInfo& info);

// The download form: server, remote path, file name (from the remote path when the page
// gives none) and directory name; no local folder. Always true.
bool FillDownloadFileInfo(const Json::Value& clientParam, const Json::Value& serverInfo,
                          const Json::Value& fileObject, OSSFileInfo& info);

// The reference form: the edit time is the version's release time, a non-empty
// `strLocalFolder` is the folder as it stands, and the copy is made read-only after its
// download unless the file says otherwise; no owner, no local folder stored.
bool FillReferenceFileInfo(const Json::Value& serverInfo, const Json::Value& fileObject,
                           const std::string& strEngineService, const std::string& strLocalFolder,
                           OSSFileInfo& info);

// A server's date-time text as the client keeps it: "T" becomes a blank and a fraction
// of seconds is cut off.
std::string NormaliseEditTime(std::string text);
