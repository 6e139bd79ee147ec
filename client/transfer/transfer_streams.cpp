/*
 * Moves the bytes of a transfer in blocks: ReceiveBlock puts them into a stdio file, a pending
 * file or a memory string, and SupplyBlock reads them back from a stdio file. The two file classes
 * need Open first and keep their last error for ErrorText until the next Open clears it. A pending
 * file needs Commit as its last step, or the target keeps its old content. Listing text is
 * collected whole, then split into lines that are decoded one by one.
 */
#include "client/transfer/transfer_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/fs/regular_file.h"
#include "platform/fs/win_error.h"
#include "platform/text/encoding.h"

namespace nsFTP {

std::string DecodeServerText(std::string_view bytes) {
  if (platform::text::is_valid_utf8(bytes))
    return std::string(bytes);
  return platform::text::ansi_to_utf8(bytes).text;
}

// Reads errno, so it has to run straight after the call that failed, before another library call
// can change the value.
void CFile::Fail() {
  m_LastError = platform::fs::error_from_errno(errno, m_path);
}

namespace {

// open(2)'s flags of a stdio mode ("rb", "wb", "ab", each with "+" for both ways).
int OpenFlagsOfMode(std::string_view mode) {
  // The letter b plays no part here: "rb+" gives O_RDWR, "ab" gives O_WRONLY, O_CREAT and
  // O_APPEND. An empty mode counts as reading.
  const bool both = mode.find('+') != std::string_view::npos;
  switch (mode.empty() ? 'r' : mode[0]) {
    case 'w':
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return both ? O_RDWR : O_RDONLY;
  }
}

}  // namespace

bool CFile::Open(const std::filesystem::path& path, const char* mode) {
  Close();
  m_path = path;
  m_LastError.reset();
  // Only a regular file: a FIFO under the copy's name would hold the transfer for good.
  const int fd = platform::fs::open_regular_file(path, OpenFlagsOfMode(mode));
  if (fd < 0) {
    Fail();
    return false;
  }
  m_pFile = ::fdopen(fd, mode);
  if (m_pFile == nullptr) {
    // Before the close below, which could overwrite errno.
    Fail();
    ::close(fd);
    return false;
  }
  if (!m_apBuffer)
    m_apBuffer = std::make_unique<char[]>(kFileBufferBytes);
  // setvbuf has to come before the first read or write on the stream. The buffer is kept for later
  // opens and is freed only after the destructor body has closed the file.
  std::setvbuf(m_pFile, m_apBuffer.get(), _IOFBF, kFileBufferBytes);
  return true;
}

bool CFile::Close() {
  if (m_pFile == nullptr)
    return true;
  // fclose writes out what is still buffered, so a full disk may show up only here. The pointer is
  // dropped even on failure, since a FILE must not be used after fclose.
  bool ok = std::fclose(m_pFile) == 0;
  m_pFile = nullptr;
  if (!ok)
    Fail();
  return ok;
}

bool CFile::SeekToEnd() {
  return m_pFile != nullptr && std::fseek(m_pFile, 0, SEEK_END) == 0;
}

std::int64_t CFile::Tell() const {
  return m_pFile == nullptr ? 0 : static_cast<std::int64_t>(ftello(m_pFile));
}

std::int64_t CFile::Length() const {
  if (m_pFile == nullptr)
    return 0;
  off_t here = ftello(m_pFile);
  fseeko(m_pFile, 0, SEEK_END);
  off_t end = ftello(m_pFile);
  fseeko(m_pFile, here, SEEK_SET);
  return static_cast<std::int64_t>(end);
}

bool CFile::ReceiveBlock(const char* buffer, int count) {
  if (m_pFile == nullptr ||
      std::fwrite(buffer, 1, static_cast<size_t>(count), m_pFile) != static_cast<size_t>(count)) {
    Fail();
    return false;
  }
  return true;
}

int CFile::SupplyBlock(char* buffer, int size) {
  if (m_pFile == nullptr)
    return 0;
  size_t n = std::fread(buffer, 1, static_cast<size_t>(size), m_pFile);
  if (n == 0 && std::ferror(m_pFile)) {
    Fail();
    return -1;
  }
  return static_cast<int>(n);
}

std::string CFile::ErrorText() const {
  return m_LastError ? m_LastError->message : std::string();
}

bool CPendingFileSink::Open(const std::filesystem::path& target) {
  m_file.reset();
  m_nWritten = 0;
  m_LastError.reset();
  platform::fs::PendingFileOptions options;
  options.write_buffer_bytes = kFileBufferBytes;
  platform::Result<platform::fs::PendingFile> made =
      platform::fs::PendingFile::create_beside(target, options);
  if (!made.ok()) {
    m_LastError = made.error();
    return false;
  }
  m_file.emplace(std::move(made).value());
  return true;
}

bool CPendingFileSink::Commit() {
  if (!m_file)
    return false;
  platform::Result<void> committed = m_file->commit(/*replace=*/true);
  // Dropped on success and failure alike: a second Commit, or a block after this one, returns
  // false.
  m_file.reset();
  if (!committed.ok()) {
    m_LastError = committed.error();
    return false;
  }
  return true;
}

bool CPendingFileSink::ReceiveBlock(const char* buffer, int count) {
  if (!m_file)
    return false;
  platform::Result<void> written =
      m_file->write(std::string_view(buffer, static_cast<size_t>(count)));
  if (!written.ok()) {
    m_LastError = written.error();
    return false;
  }
  m_nWritten += count;
  return true;
}

std::string CPendingFileSink::ErrorText() const {
  return m_LastError ? m_LastError->message : std::string();
}

bool COutputStream::ReceiveBlock(const char* buffer, int count) {
  m_strBuffer.append(buffer, static_cast<size_t>(count));
  return true;
}

// The listing must be complete before the first call, as text without an LF is handed out as a
// line too. With "a\r\nb" the first call finds the LF at 2, returns "a" and moves to 3; the second
// returns "b" and moves to 4, the size; the third returns false.
bool COutputStream::GetNextLine(std::string& line) {
  if (m_nPosition >= m_strBuffer.size())
    return false;
  size_t end = m_strBuffer.find('\n', m_nPosition);
  size_t next = end == std::string::npos ? m_strBuffer.size() : end + 1;
  if (end == std::string::npos)
    end = m_strBuffer.size();
  std::string_view raw(m_strBuffer.data() + m_nPosition, end - m_nPosition);
  if (!raw.empty() && raw.back() == '\r')
    raw.remove_suffix(1);
  line = DecodeServerText(raw);
  m_nPosition = next;
  return true;
}

}  // namespace nsFTP
