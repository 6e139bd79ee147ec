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
#include "platform/text/case.h"
#include "platform/text/format.h"
#include "platform/text/trim.h"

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

// ETags as the store writes them, in its headers quoted, in a listing maybe not.
bool SameETag(std::string_view a, std::string_view b) {
  const auto bare = [](std::string_view tag) { return platform::text::trim(tag, "\""); };
  return platform::text::equals_ignore_case(bare(a), bare(b));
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

void CSyncTransport::BeginFile(const std::string& local) {
  m_bChanged = false;
  m_sent.reset();
  if (auto stamp = platform::fs::get_file_stamp(local); stamp.ok())
    m_sent = stamp.value();
}

bool CSyncTransport::StillAsSent(const std::string& local, std::int64_t sentBytes) {
  auto now = platform::fs::get_file_stamp(local);
  m_bChanged = !m_sent || !now.ok() || now.value() != *m_sent ||
               sentBytes != static_cast<std::int64_t>(m_sent->size);
  return !m_bChanged;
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
  BeginFile(item.m_strLocalPath);
  objstore::Pool pool;
  objstore::RequestOptions* options = objstore::request_options_create(pool);
  InitOssRequestOptions(options, m_server.strServer.c_str(), m_server.strUser.c_str(),
                        m_server.strPassword.c_str(), 0);
  // A file that cannot be looked at fails at its first part.
  const std::int64_t fileBytes = m_sent ? static_cast<std::int64_t>(m_sent->size) : item.m_nSize;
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

  // The parts as the store took them: the completion names these, not what a listing says.
  std::vector<objstore::CompletePartContent> sent;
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
    const objstore::Status stored = objstore::upload_part_from_file(
        *options, m_server.strBucket, key, uploadId, part, range, &headers);
    if (stored.code != kObjectStorageOk) {
      // A file cut short under the part is told as the change it is.
      error = StillAsSent(item.m_strLocalPath, fileBytes)
                  ? WithMessage(kOssPartFailedFormat, stored.message())
                  : std::string(kChangedWhileSentText);
      return false;
    }
    const std::string* etag = headers ? headers->get("ETag") : nullptr;
    if (etag == nullptr || etag->empty()) {
      error = platform::text::format(kOssNoETagFormat, part);
      return false;
    }
    sent.push_back({std::to_string(part), *etag});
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
  // Bytes of a file that changed meanwhile are no version of it: nothing is completed.
  if (!StillAsSent(item.m_strLocalPath, fileBytes)) {
    error = kChangedWhileSentText;
    return false;
  }
  if (!ListingAgrees(pool, *options, key, uploadId, sent, error))
    return false;
  const objstore::Status completed = objstore::complete_multipart_upload(
      *options, m_server.strBucket, key, uploadId, sent, nullptr, &headers);
  if (completed.code != kObjectStorageOk) {
    error = platform::text::format(kOssCompleteFailedFormat, completed.error_code.c_str(),
                                   std::string(completed.message()).c_str());
    return false;
  }
  row.SetProgress(100);
  Pump();
  return true;
}

bool CSyncTransport::ListingAgrees(objstore::Pool& pool, const objstore::RequestOptions& options,
                                   const std::string& key, std::string_view uploadId,
                                   const std::vector<objstore::CompletePartContent>& sent,
                                   std::string& error) {
  std::vector<objstore::ListPartContent> listed;
  std::string marker;
  for (int page = 1;; ++page) {
    objstore::ListUploadPartParams* params = objstore::create_list_upload_part_params(pool);
    params->part_number_marker = marker;
    objstore::Table* headers = nullptr;
    const objstore::Status listing =
        objstore::list_upload_part(options, m_server.strBucket, key, uploadId, *params, &headers);
    if (listing.code != kObjectStorageOk) {
      error = std::string(listing.message());
      return false;
    }
    listed.insert(listed.end(), params->part_list.begin(), params->part_list.end());
    if (!params->truncated)
      break;
    // More pages must move on, and the parts of one upload fill no more than these.
    if (params->next_part_number_marker.empty() || params->next_part_number_marker == marker ||
        page >= kMaxPartListingPages) {
      error = kOssListingEndlessText;
      return false;
    }
    marker = params->next_part_number_marker;
  }
  for (std::size_t i = 0; i < std::max(listed.size(), sent.size()); ++i) {
    if (i < listed.size() && i < sent.size() && listed[i].part_number == sent[i].part_number &&
        SameETag(listed[i].etag, sent[i].etag))
      continue;
    const std::string& part = i < sent.size() ? sent[i].part_number : listed[i].part_number;
    error = platform::text::format(kOssPartsDisagreeFormat, part.c_str());
    return false;
  }
  return true;
}
