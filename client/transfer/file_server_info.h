// FileServerInfo: where a file lives, the one value in which a server travels from the
// page's arguments through the transfer facade and the dialogs down to the transports.
// Its texts are plain: what the page sends in base64 is decoded once, where it is read.
// Thread: any (a value).
#pragma once

#include <string>

// FileTransferType.
inline constexpr int kTransferFtp = 1;
inline constexpr int kTransferObjectStorage = 2;
inline constexpr int kTransferHttp = 3;

struct FileServerInfo {
  // Every member has its default, so that a designated initializer may name only some.
  int nTransferType = 0;    // FileTransferType
  std::string strServer{};  // FTP host, object-storage endpoint or base address
  std::string strBucket{};  // object-storage bucket
  // The storage area's display name: the first folder level under the user's work folder.
  std::string strBucketName{};
  std::string strUser{};           // FTP user or access key id
  std::string strPassword{};       // FTP password or access key secret: memory only, never logged
  int nPort = 0;                   // FTP port
  int nServerId = 0;               // the file-server entry of the platform
  std::string strEngineService{};  // base address of the engine operations

  bool operator==(const FileServerInfo&) const = default;
};

// The server of a download by address: a plain HTTP address, no texts, port 80.
inline FileServerInfo HttpAddressServer() {
  FileServerInfo server;
  server.nTransferType = kTransferHttp;
  server.nPort = 80;
  return server;
}
