// Multipart upload: start, part upload from a range of a local file, part listing and
// completion from the listed parts, as the SDK offers them.
//
// Each call returns the SDK's status: 2xx (the transfer dialogs check for 200) or the
// service's error status with its code and message, or a negative code of errors.h.
// Records and out-texts are made in the options' pool. The HTTP layer must have been
// started (http_io.h). Thread: the caller's; calls block within the controller's
// time-outs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/objstore/options.h"

namespace platform::objstore {

// The store's limits: part numbers 1-10000; a listing returns at most 1000 parts.
inline constexpr int kMaxPartNumber = 10'000;
inline constexpr int kListPartsMaxCount = 1000;

// The bytes [file_pos, file_last) of a local file (path in UTF-8), sent as one part.
struct UploadFile {
  std::string_view filename;
  std::int64_t file_pos = 0;
  std::int64_t file_last = 0;
};

// One listed part.
struct ListPartContent {
  std::string part_number;
  std::string last_modified;
  std::string etag;
  std::string size;
};

// What a listing asks for (the marker after which it starts, how many at most) and
// what it got.
struct ListUploadPartParams {
  std::string_view part_number_marker;
  int max_ret = kListPartsMaxCount;
  bool truncated = false;
  std::string next_part_number_marker;
  std::vector<ListPartContent> part_list;
};

// One part of the completion: its number and the ETag the store gave for it.
struct CompletePartContent {
  std::string part_number;
  std::string etag;
};

UploadFile* create_upload_file(Pool& pool);
// Empty marker, at most kListPartsMaxCount parts.
ListUploadPartParams* create_list_upload_part_params(Pool& pool);
CompletePartContent* create_complete_part_content(Pool& pool);

// POST /object?uploads. On success `upload_id` holds the new upload's id (in the pool).
// `headers` (may be null) go with the request; `resp_headers` (may be null) receives
// the reply's headers.
Status init_multipart_upload(const RequestOptions& options, std::string_view bucket,
                             std::string_view object, std::string_view& upload_id,
                             const Table* headers, Table** resp_headers);

// PUT /object?partNumber=n&uploadId=id with the file range as body; the part's ETag
// comes back in the reply's headers.
Status upload_part_from_file(const RequestOptions& options, std::string_view bucket,
                             std::string_view object, std::string_view upload_id, int part_num,
                             const UploadFile& upload_file, Table** resp_headers);

// GET /object?uploadId=id&max-parts=n&part-number-marker=m; fills `params` with the
// listed parts in the order of the reply and whether more follow.
Status list_upload_part(const RequestOptions& options, std::string_view bucket,
                        std::string_view object, std::string_view upload_id,
                        ListUploadPartParams& params, Table** resp_headers);

// POST /object?uploadId=id with the parts' numbers and ETags as XML: the object then
// consists of the parts in that order. A 2xx reply whose body is an <Error> document is
// that error (kStatusBadReply with its code and message): no object was made.
Status complete_multipart_upload(const RequestOptions& options, std::string_view bucket,
                                 std::string_view object, std::string_view upload_id,
                                 const std::vector<CompletePartContent>& parts,
                                 const Table* headers, Table** resp_headers);

}  // namespace platform::objstore
