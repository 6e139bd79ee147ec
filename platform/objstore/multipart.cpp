/*
 * Builds the four requests of a multipart upload and turns the XML replies into the caller's
 * records. Each call first checks its arguments and returns without sending when one does not
 * hold; then it adds its query, sends, and, where the reply body matters, parses it only after a
 * success status. The upload id from the start call goes into the query of the other three, and
 * the ETags of a listing go back to the service in the completion. Once a request was tried, the
 * reply headers are handed out whatever the status.
 */
#include "platform/objstore/multipart.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "platform/objstore/address.h"
#include "platform/objstore/errors.h"
#include "platform/objstore/transport.h"
#include "platform/objstore/xml.h"

namespace platform::objstore {
namespace {

constexpr const char* kDefaultContentType = "application/octet-stream";
constexpr const char* kXmlContentType = "application/xml";

Status invalid(std::string message) {
  Status status;
  status.code = kStatusInvalidArgument;
  status.error_code = kErrorCodeInvalidArgument;
  status.error_msg = std::move(message);
  return status;
}

Status bad_reply(std::string message) {
  Status status;
  status.code = kStatusBadReply;
  status.error_code = kErrorCodeBadReply;
  status.error_msg = std::move(message);
  return status;
}

// A request for `object` in `bucket` with the given query, or the failure of its address.
std::optional<Status> prepare(const RequestOptions& options, std::string_view bucket,
                              std::string_view object, const char* method, HttpRequest& req) {
  // An empty optional tells the caller to go on; a filled one is the finished failure status,
  // which the caller returns as it is.
  if (bucket.empty() || object.empty())
    return invalid("bucket and object name must not be empty");
  Result<void> address = get_object_uri(options, bucket, object, req);
  if (!address.ok())
    return invalid(address.error().message);
  req.method = method;
  return std::nullopt;
}

void copy_headers(const Table* from, HttpRequest& req) {
  if (from == nullptr)
    return;
  for (const auto& [name, value] : from->entries())
    req.headers.set(name, value);
}

// Moves the headers out of the response, so nothing may read response.headers afterwards. A call
// that returns before sending never gets here and leaves the caller's pointer as it was, so
// callers should start it at null.
void hand_back_headers(const RequestOptions& options, HttpResponse& response,
                       Table** resp_headers) {
  if (resp_headers != nullptr)
    *resp_headers = options.pool->make<Table>(std::move(response.headers));
}

}  // namespace

UploadFile* create_upload_file(Pool& pool) {
  return pool.make<UploadFile>();
}

ListUploadPartParams* create_list_upload_part_params(Pool& pool) {
  return pool.make<ListUploadPartParams>();
}

CompletePartContent* create_complete_part_content(Pool& pool) {
  return pool.make<CompletePartContent>();
}

Status init_multipart_upload(const RequestOptions& options, std::string_view bucket,
                             std::string_view object, std::string_view& upload_id,
                             const Table* headers, Table** resp_headers) {
  // Cleared before the first check, so that no failure leaves an older id with the caller.
  upload_id = {};
  HttpRequest req;
  if (std::optional<Status> failed = prepare(options, bucket, object, "POST", req))
    return *failed;
  req.query.emplace_back("uploads", "");
  copy_headers(headers, req);
  // Tested after the caller's headers are copied, so that a Content-Type given there is kept.
  if (req.headers.get("Content-Type") == nullptr)
    req.headers.set("Content-Type", kDefaultContentType);
  HttpResponse response;
  Status status = send_request(options, req, RequestBody{}, response);
  if (status.is_ok()) {
    std::optional<XmlDocument> document = XmlDocument::parse(response.body);
    std::optional<std::string> id = document ? document->text("UploadId") : std::nullopt;
    // An unreadable body, a missing UploadId and an empty one end alike, because the later calls
    // refuse an empty id. A good id is copied into the pool: `id` is a local string and upload_id
    // only a view.
    if (!id || id->empty())
      status = bad_reply("the reply holds no UploadId");
    else
      upload_id = options.pool->strdup(*id);
  }
  hand_back_headers(options, response, resp_headers);
  return status;
}

Status upload_part_from_file(const RequestOptions& options, std::string_view bucket,
                             std::string_view object, std::string_view upload_id, int part_num,
                             const UploadFile& upload_file, Table** resp_headers) {
  HttpRequest req;
  if (std::optional<Status> failed = prepare(options, bucket, object, "PUT", req))
    return *failed;
  if (upload_id.empty())
    return invalid("no upload id");
  if (part_num < 1 || part_num > kMaxPartNumber)
    return invalid("part number " + std::to_string(part_num) + " is outside 1-10000");
  RequestBody body;
  body.file = std::string(upload_file.filename);
  body.file_pos = upload_file.file_pos;
  body.file_last = upload_file.file_last;
  struct stat info {};
  // Checked before anything is sent. An empty name, a missing file and a folder all give
  // kStatusOpenFileError; past this point st_size is valid for the range check.
  if (body.file.empty() || ::stat(body.file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    Status status;
    status.code = kStatusOpenFileError;
    status.error_code = kErrorCodeOpenFile;
    status.error_msg = "cannot open " + body.file;
    return status;
  }
  // file_last is exclusive and may equal the size: in a file of 1000 bytes 900-1000 passes and
  // 900-1001 does not. A range with equal ends passes too, as an empty part.
  if (body.file_pos < 0 || body.file_last < body.file_pos || body.file_last > info.st_size)
    return invalid("the range " + std::to_string(body.file_pos) + "-" +
                   std::to_string(body.file_last) + " is outside the file of " +
                   std::to_string(info.st_size) + " bytes");
  req.query.emplace_back("partNumber", std::to_string(part_num));
  req.query.emplace_back("uploadId", std::string(upload_id));
  HttpResponse response;
  Status status = send_request(options, req, body, response);
  hand_back_headers(options, response, resp_headers);
  return status;
}

Status list_upload_part(const RequestOptions& options, std::string_view bucket,
                        std::string_view object, std::string_view upload_id,
                        ListUploadPartParams& params, Table** resp_headers) {
  // The results are reset before the checks, so that a refused or failed listing does not show the
  // parts of an earlier one. part_number_marker must not be a view of next_part_number_marker,
  // which is cleared here before the marker goes into the query.
  params.truncated = false;
  params.next_part_number_marker.clear();
  params.part_list.clear();
  HttpRequest req;
  if (std::optional<Status> failed = prepare(options, bucket, object, "GET", req))
    return *failed;
  if (upload_id.empty())
    return invalid("no upload id");
  if (params.max_ret < 1 || params.max_ret > kListPartsMaxCount)
    return invalid("a listing returns 1-1000 parts");
  req.query.emplace_back("uploadId", std::string(upload_id));
  req.query.emplace_back("max-parts", std::to_string(params.max_ret));
  req.query.emplace_back("part-number-marker", std::string(params.part_number_marker));
  HttpResponse response;
  Status status = send_request(options, req, RequestBody{}, response);
  if (status.is_ok()) {
    std::optional<XmlDocument> document = XmlDocument::parse(response.body);
    // Without the test of the root name, any other well-formed document would pass for a complete
    // listing with no parts.
    if (!document || document->root_name() != "ListPartsResult") {
      status = bad_reply("the reply is not a part listing");
    } else {
      // Only the exact text "true" counts; a missing element reads as the end of the listing.
      params.truncated = document->text("IsTruncated").value_or("") == "true";
      params.next_part_number_marker = document->text("NextPartNumberMarker").value_or("");
      for (auto& record :
           document->records("Part", {"PartNumber", "LastModified", "ETag", "Size"})) {
        // Filled by position: the order of the names asked for above must match the order of
        // ListPartContent's members. All four are strings, so a swap would still compile.
        params.part_list.push_back(ListPartContent{std::move(record[0]), std::move(record[1]),
                                                   std::move(record[2]), std::move(record[3])});
      }
    }
  }
  hand_back_headers(options, response, resp_headers);
  return status;
}

Status complete_multipart_upload(const RequestOptions& options, std::string_view bucket,
                                 std::string_view object, std::string_view upload_id,
                                 const std::vector<CompletePartContent>& parts,
                                 const Table* headers, Table** resp_headers) {
  HttpRequest req;
  if (std::optional<Status> failed = prepare(options, bucket, object, "POST", req))
    return *failed;
  if (upload_id.empty())
    return invalid("no upload id");
  req.query.emplace_back("uploadId", std::string(upload_id));
  copy_headers(headers, req);
  if (req.headers.get("Content-Type") == nullptr)
    req.headers.set("Content-Type", kXmlContentType);
  std::vector<std::pair<std::string, std::string>> list;
  list.reserve(parts.size());
  // Numbers and ETags go on in the caller's order; nothing here sorts them or drops duplicates.
  for (const CompletePartContent& part : parts)
    list.emplace_back(part.part_number, part.etag);
  std::string xml = complete_multipart_body(list);
  RequestBody body;
  body.memory = xml;
  HttpResponse response;
  Status status = send_request(options, req, body, response);
  if (status.is_ok()) {
    // A success whose body is the service's error document made no object: it is the
    // failure it names. Any other body is the store's (a callback's reply may stand there).
    std::optional<XmlDocument> document = XmlDocument::parse(response.body);
    if (document && document->root_name() == "Error") {
      // Replaces the 2xx code, so that is_ok() turns false and callers that test nothing else
      // still see the failure.
      status.code = kStatusBadReply;
      status.error_code = document->text("Code").value_or("");
      status.error_msg = document->text("Message");
      // The document's id is taken only when it holds text, so that an empty one does not wipe out
      // a request id already in the status.
      if (std::optional<std::string> id = document->text("RequestId"); id && !id->empty())
        status.req_id = *id;
    }
  }
  hand_back_headers(options, response, resp_headers);
  return status;
}

}  // namespace platform::objstore
