// The object-storage transport of the sync dialog and what both transports share.
#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "client/handoff/pump_messages.h"
#include "client/transfer/oss_calls.h"
#include "client/upload/sync_transport.h"
#include "platform/objstore/multipart.h"
#include "platform/objstore/pool.h"
#include "platform/text/format.h"

namespace objstore = platform::objstore;

namespace {

constexpr int kObjectStorageOk = 200;

std::string WithMessage(const char* format, std::string_view message) {
  return platform::text::format(format, std::string(message).c_str());
}

// True when the text, with its terminating zero, fits the transport's path buffers.
bool FitsPathBuffer(const std::string& text) {
  return text.size() + 1 <= kUploadPathBufferBytes;
}

int Percent(std::int64_t done, std::int64_t total) {
  if (total <= 0)
    return 100;
  return static_cast<int>(std::min<std::int64_t>(100, done * 100 / total));
}

}  // namespace

std::int64_t UploadPartBytes(std::int64_t fileBytes, int partUnitKiB) {
  return static_cast<std::int64_t>(partUnitKiB) * 1024 * (fileBytes / kPartStepBytes + 1);
}

CSyncTransport::~CSyncTransport() = default;

void CSyncTransport::SetTransportServer(const FileServerInfo& server, int uploadPartUnitKiB) {
  m_server = server;
  m_nUploadPartUnit = uploadPartUnitKiB;
}

void CSyncTransport::Pump() {
  PumpMessages();
}

bool CSyncTransport::UploadObjectStorage(CUploadRowView& row, UploadItem& item,
                                         std::string& error) {
  // Texts are UTF-8 already; the key is the remote path without its leading '/'.
  const std::string key = item.m_strRemotePath.empty() ? "" : item.m_strRemotePath.substr(1);
  for (const std::string* path :
       std::initializer_list<const std::string*>{&key, &item.m_strLocalPath}) {
    if (!FitsPathBuffer(*path)) {
      error = WithMessage(kPathTooLongFormat, *path);
      return false;
    }
  }
  objstore::Pool pool;
  objstore::RequestOptions* options = objstore::request_options_create(pool);
  InitOssRequestOptions(options, m_server.strServer.c_str(), m_server.strUser.c_str(),
                        m_server.strPassword.c_str(), 0);
  const std::int64_t fileBytes = item.m_nSize;
  const std::int64_t partBytes = UploadPartBytes(fileBytes, m_nUploadPartUnit);

  std::string_view uploadId;
  objstore::Table* headers = nullptr;
  const objstore::Status started =
      InitOssMultipartUpload(options, m_server.strBucket.c_str(), key.c_str(), &uploadId, &headers);
  if (started.code != kObjectStorageOk) {
    error = WithMessage(kOssConnectFailedFormat, started.message());
    return false;
  }
  Pump();
  row.SetStatusText(kUploadingText);

  std::int64_t start = 0;
  std::int64_t end = 0;
  for (int part = 1;; ++part) {
    end += partBytes;
    // The part that reaches the file's end is the last: a size that is a multiple of
    // the part size sends no empty part after it.
    const bool last = end >= fileBytes;
    if (last)
      end = fileBytes;
    const objstore::UploadFile range{item.m_strLocalPath, start, end};
    const objstore::Status sent = objstore::upload_part_from_file(*options, m_server.strBucket, key,
                                                                  uploadId, part, range, &headers);
    if (sent.code != kObjectStorageOk) {
      error = WithMessage(kOssPartFailedFormat, sent.message());
      return false;
    }
    row.SetProgress(Percent(end, fileBytes));
    Pump();
    if (m_bCancel) {
      // The upload stays unfinished on the server: no object appears.
      error = kSyncCancelledText;
      return false;
    }
    if (last)
      break;
    start = end;
  }

  objstore::ListUploadPartParams* listed = objstore::create_list_upload_part_params(pool);
  const objstore::Status listing =
      objstore::list_upload_part(*options, m_server.strBucket, key, uploadId, *listed, &headers);
  if (listing.code != kObjectStorageOk) {
    error = std::string(listing.message());
    return false;
  }
  std::vector<objstore::CompletePartContent> parts;
  parts.reserve(listed->part_list.size());
  for (const objstore::ListPartContent& p : listed->part_list)
    parts.push_back({p.part_number, p.etag});
  const objstore::Status completed = objstore::complete_multipart_upload(
      *options, m_server.strBucket, key, uploadId, parts, nullptr, &headers);
  if (completed.code != kObjectStorageOk) {
    error = std::string(completed.message());
    return false;
  }
  row.SetProgress(100);
  Pump();
  return true;
}
