// The sinks and sources of a transfer: a local file, a download's hidden file that takes
// the local name only when whole, and a memory text (listings).
// Thread: the transfer's thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/transfer/ftp_types.h"
#include "platform/fs/pending_file.h"
#include "platform/result.h"

namespace nsFTP {

// A file's C runtime buffer: large enough that a 2048-byte block rarely costs a system call.
inline constexpr size_t kFileBufferBytes = 256 * 1024;

// One C runtime file; closed when destroyed.
class CFile final : public ITransferNotification {
 public:
  CFile() = default;
  ~CFile() override { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // `mode` is "rb", "wb" or "ab". False when the file did not open (LastError says why).
  bool Open(const std::filesystem::path& path, const char* mode);
  // False when buffered data could not be written out.
  bool Close();
  bool IsOpen() const { return m_pFile != nullptr; }
  bool SeekToEnd();
  std::int64_t Tell() const;
  std::int64_t Length() const;
  // The last failure, with its Windows code and the system's message text; none while
  // nothing has failed since the file was opened.
  const std::optional<platform::Error>& LastError() const { return m_LastError; }

  bool ReceiveBlock(const char* buffer, int count) override;
  int SupplyBlock(char* buffer, int size) override;
  std::string ErrorText() const override;

 private:
  void Fail();

  std::FILE* m_pFile = nullptr;
  std::unique_ptr<char[]> m_apBuffer;  // the file's buffer; outlives the FILE
  std::filesystem::path m_path;
  std::optional<platform::Error> m_LastError;
};

// A download's sink: the bytes go to a hidden file beside the local path, which takes the
// local name, replacing the old copy, only on Commit. Destroyed without it, the hidden
// file goes and the old copy stays; a killed process leaves it for the next download's
// sweep (platform::fs::remove_abandoned_beside).
class CPendingFileSink final : public ITransferNotification {
 public:
  // Makes the hidden file; false when it cannot be made (ErrorText says why).
  bool Open(const std::filesystem::path& target);
  // Gives the whole file the local name; false when that fails (the old copy stays).
  bool Commit();
  std::int64_t Written() const { return m_nWritten; }

  bool ReceiveBlock(const char* buffer, int count) override;
  int SupplyBlock(char*, int) override { return 0; }
  std::string ErrorText() const override;

 private:
  std::optional<platform::fs::PendingFile> m_file;
  std::int64_t m_nWritten = 0;
  std::optional<platform::Error> m_LastError;
};

// Collects a listing's bytes and hands them out line by line.
// Lines end with LF, a CR before it is dropped, and a last line without an end is kept:
// servers differ in their line ends and some leave the last one off.
class COutputStream final : public ITransferNotification {
 public:
  bool ReceiveBlock(const char* buffer, int count) override;
  int SupplyBlock(char*, int) override { return 0; }

  // The next line (UTF-8; bytes that are not UTF-8 are read as code page 936); false at the end.
  bool GetNextLine(std::string& line);

 private:
  std::string m_strBuffer;  // the bytes as received
  size_t m_nPosition = 0;   // start of the next line
};

// Text from the server (a reply, a listing line) as UTF-8 inside: taken as it is when it
// is valid UTF-8, which is what the commands speak, else read as code page 936.
std::string DecodeServerText(std::string_view bytes);

}  // namespace nsFTP
