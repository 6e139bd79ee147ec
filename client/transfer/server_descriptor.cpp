/*
 * Reads the page's ServerInfo object into a ServerDescriptor and hands it on in two ways: decoded,
 * as the transfers need it, or still encoded, as a file record keeps it. ReadServerDescriptor
 * decodes nothing itself, so both paths start from the same texts.
 */
#include "client/transfer/server_descriptor.h"

#include "common/encoding/text_encoding.h"
#include "common/json/json_text.h"

ServerDescriptor ReadServerDescriptor(const Json::Value& serverInfo) {
  ServerDescriptor descriptor;
  descriptor.nTransferType = GetJsonInt(serverInfo, "FTPType");
  descriptor.server = platform::text::Base64Text(GetJsonString(serverInfo, "FileServer"));
  descriptor.strBucket = GetJsonString(serverInfo, "FileBucket");
  descriptor.strBucketName = GetJsonString(serverInfo, "FileBucketCHName");
  descriptor.user = platform::text::Base64Text(GetJsonString(serverInfo, "FileUserId"));
  descriptor.password = platform::text::Base64Text(GetJsonString(serverInfo, "FileUserPWD"));
  descriptor.nPort = GetJsonInt(serverInfo, "FileServerPort");
  descriptor.nServerId = GetJsonInt(serverInfo, "Id");
  return descriptor;
}

// The engine-service address is not part of the descriptor, so the caller supplies it.
FileServerInfo DecodedServer(const ServerDescriptor& descriptor, const std::string& engineService) {
  FileServerInfo server;
  server.nTransferType = descriptor.nTransferType;
  server.strServer = DecodeBase64Text(descriptor.server);
  server.strBucket = descriptor.strBucket;
  server.strBucketName = descriptor.strBucketName;
  server.strUser = DecodeBase64Text(descriptor.user);
  server.strPassword = DecodeBase64Text(descriptor.password);
  server.nPort = descriptor.nPort;
  server.nServerId = descriptor.nServerId;
  server.strEngineService = engineService;
  return server;
}

// Sets only the server fields; m_strEngineService keeps its value, and the bucket's display name
// has no place in a record.
void SetRecordServer(const ServerDescriptor& descriptor, OSSFileInfo& record) {
  record.m_nTransferType = descriptor.nTransferType;
  record.m_nServerPort = descriptor.nPort;
  record.m_nServerId = descriptor.nServerId;
  // AsSent records that the text is still encoded, so DecodedServerOf can later get the plain form
  // through plain().
  record.m_strServer = ServerText::AsSent(descriptor.server);
  record.m_strBucket = descriptor.strBucket;
  record.m_strUserId = ServerText::AsSent(descriptor.user);
  record.m_strPassword = ServerText::AsSent(descriptor.password);
}
