/*
 * Prepares object-storage requests, starts multipart uploads and signs GET addresses. The
 * configuration, controller, header table and expiry text are allocated from the pool in the
 * request options, so they live as long as that pool. Options must be filled by
 * InitOssRequestOptions before the other calls use them; SignedObjectGetUrl runs the whole
 * sequence with a pool of its own.
 */
#include "client/transfer/oss_calls.h"

#include <ctime>

#include "platform/objstore/address.h"
#include "platform/objstore/pool.h"
#include "platform/objstore/sign.h"
#include "platform/text/format.h"

namespace objstore = platform::objstore;

namespace {

// The header table of the multipart start has room for this many entries.
constexpr int kMultipartHeaderCount = 5;

// A counted view of a zero-terminated text; a null text counts as empty.
std::string_view CountedText(const char* text) {
  // Building a string_view from a null pointer is undefined, hence the test.
  return text ? std::string_view(text) : std::string_view();
}

}  // namespace

objstore::HttpController* InitOssRequestOptions(objstore::RequestOptions* options,
                                                const char* endpoint, const char* accessKeyId,
                                                const char* accessKeySecret, int isCname) {
  objstore::Config* config = objstore::config_create(*options->pool);
  config->endpoint = CountedText(endpoint);
  config->access_key_id = CountedText(accessKeyId);
  config->access_key_secret = CountedText(accessKeySecret);
  config->is_cname = isCname;
  options->config = config;
  options->ctl = objstore::http_controller_create(*options->pool);
  return options->ctl;
}

objstore::Status InitOssMultipartUpload(objstore::RequestOptions* options, const char* bucket,
                                        const char* objectName, std::string_view* uploadId,
                                        objstore::Table** respHeaders) {
  objstore::Table* headers = objstore::table_make(*options->pool, kMultipartHeaderCount);
  return objstore::init_multipart_upload(*options, CountedText(bucket), CountedText(objectName),
                                         *uploadId, headers, respHeaders);
}

const char* GenerateOssSignedUrl(objstore::RequestOptions* options, const char* bucket,
                                 const char* objectName, std::int64_t expires,
                                 objstore::HttpRequest* request) {
  // The formatted string is a temporary, so its text is copied into the pool to outlast this
  // statement.
  const char* expiresText = options->pool->strdup(platform::text::format("%I64d", expires));
  if (!objstore::get_object_uri(*options, CountedText(bucket), CountedText(objectName), *request)
           .ok())
    return nullptr;
  // The request must hold the object's address and the method before it is passed on for signing.
  request->method = "GET";
  platform::Result<const char*> url = objstore::gen_signed_url(*options, expiresText, *request);
  return url.ok() ? url.value() : nullptr;
}

std::string SignedObjectGetUrl(const FileServerInfo& server, const std::string& objectName) {
  objstore::Pool pool;
  objstore::RequestOptions* options = objstore::request_options_create(pool);
  // The configuration keeps views of these texts, which works because `server` outlives the local
  // pool and options.
  InitOssRequestOptions(options, server.strServer.c_str(), server.strUser.c_str(),
                        server.strPassword.c_str(), 0);
  objstore::HttpRequest* request = objstore::http_request_create(pool);
  // The expiry is an absolute time, not a duration: at 1700000000 the address is signed to last
  // until 1700003600.
  const char* url = GenerateOssSignedUrl(
      options, server.strBucket.c_str(), objectName.c_str(),
      static_cast<std::int64_t>(std::time(nullptr)) + kSignedUrlLifetimeSeconds, request);
  // The address is copied out before the local pool is destroyed on return; a null result becomes
  // an empty string.
  return url != nullptr ? std::string(url) : std::string();
}
