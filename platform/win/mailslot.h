// Mailslots: one-way datagram channels by name ("\\.\mailslot\<name>"), as a program
// uses them to tell another that something is done. The server end (CreateMailslot)
// receives; any process of the desktop writes whole messages to it by name.
//
// Here a mailslot is a Unix-domain datagram socket under the desktop folder
// (<desktop>/mailslots/<name>), so every process of one desktop reaches it and tests
// keep theirs apart. Names compare without regard to case. A message written while no
// server end exists is lost, as on Windows: the writer gets ERROR_FILE_NOT_FOUND.
// Thread: a Mailslot belongs to one thread at a time; write_mailslot from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/win/unique_fd.h"

namespace platform::win {

// Read time-out that waits for ever (MAILSLOT_WAIT_FOREVER).
inline constexpr std::uint32_t MAILSLOT_WAIT_FOREVER = 0xFFFFFFFF;
// The largest message a mailslot carries here (0 as the maximum of create means this).
inline constexpr std::uint32_t kMaxMailslotMessageBytes = 64 * 1024;

// Errors (Windows numbers).
enum MailslotError : int {
  kErrorMailslotNotFound = 2,          // ERROR_FILE_NOT_FOUND: no server end
  kErrorMailslotTimeout = 121,         // ERROR_SEM_TIMEOUT: no message in time
  kErrorMailslotBufferTooSmall = 122,  // ERROR_INSUFFICIENT_BUFFER
  kErrorMailslotBadName = 123,         // ERROR_INVALID_NAME
  kErrorMailslotExists = 183,          // ERROR_ALREADY_EXISTS
  kErrorMailslotIo = 1117,             // ERROR_IO_DEVICE: the socket failed
};
constexpr ErrorDomain error_domain_of(MailslotError) {
  return ErrorDomain::kWindows;
}

// The server end of a mailslot. Move-only; closing it removes the name.
class Mailslot {
 public:
  // CreateMailslot. `max_message_bytes` 0 takes any message up to
  // kMaxMailslotMessageBytes; longer messages are dropped unread. Fails with
  // kErrorMailslotBadName or kErrorMailslotExists (another live server end).
  static Result<Mailslot> create(std::string_view name, std::uint32_t max_message_bytes,
                                 std::uint32_t read_timeout_ms);
  Mailslot() = default;
  Mailslot(Mailslot&& other) noexcept = default;
  Mailslot& operator=(Mailslot&& other) noexcept;
  Mailslot(const Mailslot&) = delete;
  Mailslot& operator=(const Mailslot&) = delete;
  ~Mailslot();

  // ReadFile: the next message, waiting up to the read time-out
  // (kErrorMailslotTimeout). A message longer than `buffer_bytes` stays queued and the
  // read fails with kErrorMailslotBufferTooSmall.
  Result<std::string> read(std::size_t buffer_bytes);
  // SetMailslotInfo.
  void set_read_timeout(std::uint32_t read_timeout_ms) { timeout_ms_ = read_timeout_ms; }
  bool is_open() const { return fd_.valid(); }

 private:
  void close();

  UniqueFd fd_;
  std::filesystem::path path_;
  std::uint32_t max_bytes_ = 0;
  std::uint32_t timeout_ms_ = 0;
};

// CreateFile on the mailslot's name and one WriteFile: sends `message` as one datagram.
// kErrorMailslotNotFound when no server end exists, kErrorMailslotBadName,
// kErrorMailslotIo (a message over kMaxMailslotMessageBytes, a full queue).
Result<void> write_mailslot(std::string_view name, std::string_view message);

namespace detail {
// Where the socket of a mailslot name lies; an error for a name that is no mailslot name.
Result<std::filesystem::path> mailslot_socket_path(std::string_view name);
}  // namespace detail

}  // namespace platform::win
