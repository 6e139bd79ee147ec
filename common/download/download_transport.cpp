#include "common/download/download_transport.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/fs/file.h"
#include "platform/fs/pending_file.h"
#include "platform/text/encoding.h"

namespace stdfs = std::filesystem;

namespace {

// The one status of a reply that carries the whole file (the request asks for no range).
constexpr int kWholeFileStatus = 200;

// A Content-Length: decimal digits only; 0 for anything else (no length).
std::int64_t ParseLength(const std::optional<std::string>& value) {
  if (!value || value->empty())
    return 0;
  std::int64_t length = 0;
  const char* end = value->data() + value->size();
  const auto parsed = std::from_chars(value->data(), end, length);
  return parsed.ec == std::errc() && parsed.ptr == end ? length : 0;
}

// A copy another program holds open without write sharing (a drawing open in CAD) is not
// replaced behind its back.
bool CanReplace(const stdfs::path& target) {
  std::error_code ec;
  if (!stdfs::exists(target, ec))
    return true;
  return platform::fs::open_file(target, platform::fs::GENERIC_WRITE, platform::fs::kShareAll,
                                 platform::fs::Disposition::kOpenExisting)
      .ok();
}

}  // namespace

std::optional<std::int64_t> FreeBytes(const stdfs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0)
    return std::nullopt;
  return static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize);
}

bool HasRoomFor(const stdfs::path& folder, std::int64_t bytes) {
  const std::optional<std::int64_t> free = FreeBytes(folder);
  return !free || *free > bytes;
}

bool IsErrorPage(const std::string& firstBlockText) {
  return firstBlockText.find(kErrorPageMark) != std::string::npos ||
         firstBlockText.find(kSharePointErrorMark) != std::string::npos;
}

CDownloadTransport::CDownloadTransport(std::string agent) : m_strAgent(std::move(agent)) {}

CDownloadTransport::~CDownloadTransport() = default;

EDownloadEnd CDownloadTransport::Fail(EDownloadEnd end, std::string reason) {
  m_strReason = std::move(reason);
  m_response.reset();
  return end;
}

bool CDownloadTransport::Open(const std::string& url) {
  m_response.reset();
  m_nLength = 0;
  m_strFirstBlock.clear();
  m_strReason.clear();
  // A download is a streamed transfer: only a stall or the dialog's stop ends it.
  platform::net::SessionOptions options = platform::net::streamed_session_options();
  options.agent = m_strAgent;
  platform::Result<platform::net::Response> opened = platform::net::Session(options).open_url(url);
  if (!opened.ok()) {
    m_strReason = opened.error().message;
    return false;
  }
  // Only a 200 is the whole file: a 404 page saved as the drawing would be no success, and
  // neither would the part a 206 carries, which its length covers.
  const int status = opened.value().status();
  if (status != kWholeFileStatus) {
    m_strReason = url + " answered " + std::to_string(status);
    return false;
  }
  m_nLength = ParseLength(opened.value().header("Content-Length"));
  if (m_nLength <= 0) {
    m_strReason = url + " gave no length";
    return false;
  }
  m_response.emplace(std::move(opened).value());
  return true;
}

EDownloadEnd CDownloadTransport::ReceiveInto(const stdfs::path& target, CDownloadView& view) {
  if (!m_response)
    return Fail(EDownloadEnd::kFetchFailed, "nothing was opened");
  std::error_code ec;
  if (!target.has_filename() || stdfs::is_directory(target, ec))
    return Fail(EDownloadEnd::kCreateFailed, target.string() + " is a folder");
  if (!CanReplace(target))
    return Fail(EDownloadEnd::kCreateFailed, target.string() + " is held open");
  const stdfs::path folder = target.parent_path().empty() ? stdfs::path(".") : target.parent_path();
  // Checked before a byte is written: an impossible length never fills the disk.
  if (!HasRoomFor(folder, m_nLength))
    return Fail(EDownloadEnd::kDiskFull, "no room for " + std::to_string(m_nLength) + " bytes");
  // What a download killed before its rename left beside the target goes first.
  platform::fs::remove_abandoned_beside(target);
  platform::fs::PendingFileOptions pendingOptions;
  pendingOptions.write_buffer_bytes = kDownloadWriteBufferBytes;
  platform::Result<platform::fs::PendingFile> pending =
      platform::fs::PendingFile::create_beside(target, pendingOptions);
  if (!pending.ok())
    return Fail(EDownloadEnd::kCreateFailed, pending.error().message);

  // The body comes as the bytes the transport holds at each look, handed out in place;
  // each such chunk is written at once and then told block by block, the blocks being what
  // reads of kDownloadBlockBytes each would give.
  std::int64_t done = 0;
  for (bool first = true;; first = false) {
    platform::Result<std::string_view> read = m_response->read_buffered(kDownloadChunkBytes);
    // A body that broke off, stalled or ended short of its length is no file either.
    if (!read.ok())
      return Fail(EDownloadEnd::kFetchFailed, read.error().message);
    const std::string_view chunk = read.value();
    if (chunk.empty())
      break;
    if (first) {
      const std::string text =
          platform::text::ansi_to_utf8(chunk.substr(0, kDownloadBlockBytes)).text;
      m_strFirstBlock = text.substr(0, text.find('\0'));
      if (IsErrorPage(m_strFirstBlock))
        return Fail(EDownloadEnd::kErrorPage, "an error page");
    }
    // The blocks that end within the length are kept; the first past it ends the download.
    const std::int64_t room = m_nLength - done;
    const bool overruns = static_cast<std::int64_t>(chunk.size()) > room;
    const std::string_view kept =
        overruns
            ? chunk.substr(0, static_cast<size_t>(room) / kDownloadBlockBytes * kDownloadBlockBytes)
            : chunk;
    if (!kept.empty() && !pending.value().write(kept).ok())
      return Fail(EDownloadEnd::kCreateFailed, "cannot write " + target.string());
    for (size_t at = 0; at < kept.size(); at += kDownloadBlockBytes) {
      done += static_cast<std::int64_t>(std::min(kDownloadBlockBytes, kept.size() - at));
      view.OnBlockWritten(done);
      // Stopped: the hidden file goes with `pending`, and the user's copy stays.
      if (view.IsStopped())
        return Fail(EDownloadEnd::kStopped, "stopped");
    }
    if (overruns)
      return Fail(EDownloadEnd::kFetchFailed, "the body runs past its length");
  }
  if (done < m_nLength)
    return Fail(EDownloadEnd::kFetchFailed, "the body ended short of its length");
  platform::Result<void> committed = pending.value().commit(/*replace=*/true);
  if (!committed.ok())
    return Fail(EDownloadEnd::kCreateFailed, committed.error().message);
  m_response.reset();
  return EDownloadEnd::kComplete;
}
