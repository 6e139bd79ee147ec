// ServerDescriptor: the page's description of a file server (a "ServerInfo" object), read
// in this one place. The host, user and password come base64-encoded: the records made
// from the page's file objects keep them as sent, and the transfers take them decoded
// (DecodedServer).
// Missing keys give "" and 0. Thread: any (values).
#pragma once

#include <json/json.h>

#include <string>

#include "client/transfer/file_server_info.h"
#include "client/transfer/oss_file_info.h"
#include "platform/text/base64_text.h"

struct ServerDescriptor {
  int nTransferType = 0;                // "FTPType": FileTransferType
  platform::text::Base64Text server;    // "FileServer"
  std::string strBucket;                // "FileBucket"
  std::string strBucketName;            // "FileBucketCHName": the storage area's name
  platform::text::Base64Text user;      // "FileUserId"
  platform::text::Base64Text password;  // "FileUserPWD"
  int nPort = 0;                        // "FileServerPort"
  int nServerId = 0;                    // "Id"
};

ServerDescriptor ReadServerDescriptor(const Json::Value& serverInfo);

// The server the transfers take, its texts decoded, with the engine-service address.
FileServerInfo DecodedServer(const ServerDescriptor& descriptor,
                             const std::string& engineService = std::string());

// A record's server: transfer type, port, id, bucket and the three texts as sent.
void SetRecordServer(const ServerDescriptor& descriptor, OSSFileInfo& record);
