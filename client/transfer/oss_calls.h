// The client's three object-storage calls: the plain interface through which the
// transfer dialogs reach the object-storage layer with zero-terminated 8-bit texts.
//
// Texts are referred to, not copied: they must stay valid as long as the options are
// used. Object names are UTF-8. The caller creates the pool and the options and
// destroys the pool at the end, which frees everything made here; the HTTP layer must
// have been started (platform::objstore::http_io_initialize). The calls show nothing:
// the callers put the status or the missing address into their own messages.
// Thread: the transfer dialog's; the options and their pool belong to one dialog run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/transfer/file_server_info.h"

#include "platform/objstore/multipart.h"
#include "platform/objstore/options.h"

// Fills `options` with a new, cleared configuration (endpoint, access key id and
// secret, CNAME flag; no security token) and a new HTTP controller, both made in the
// options' pool. Returns the controller, which is also stored in the options.
platform::objstore::HttpController* InitOssRequestOptions(
    platform::objstore::RequestOptions* options, const char* endpoint, const char* accessKeyId,
    const char* accessKeySecret, int isCname);

// Starts a multipart upload of `objectName` in `bucket`. On success `uploadId` holds
// the upload's id (in the pool) for the parts and the completion; `respHeaders`
// receives the reply's headers. Returns the layer's status.
platform::objstore::Status InitOssMultipartUpload(platform::objstore::RequestOptions* options,
                                                  const char* bucket, const char* objectName,
                                                  std::string_view* uploadId,
                                                  platform::objstore::Table** respHeaders);

// The time-limited signed GET address of `objectName` in `bucket`, valid until
// `expires` (seconds since 1970-01-01 UTC), as a text in the options' pool; `request`
// receives the object's address. Null when the address cannot be signed.
const char* GenerateOssSignedUrl(platform::objstore::RequestOptions* options, const char* bucket,
                                 const char* objectName, std::int64_t expires,
                                 platform::objstore::HttpRequest* request);

// A signed GET address stays valid this long.
inline constexpr std::int64_t kSignedUrlLifetimeSeconds = 3600;

// The signed GET address of `objectName` in the server's bucket, with its endpoint, key id
// and secret, valid for kSignedUrlLifetimeSeconds from now; empty when it cannot be signed.
// Makes and frees its own pool and options.
std::string SignedObjectGetUrl(const FileServerInfo& server, const std::string& objectName);
