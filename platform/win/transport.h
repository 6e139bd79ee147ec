// The desktop transport: framed messages over Unix-domain stream sockets, one listening
// socket per thread that takes part in messaging (<desktop>/threads/<thread id>.sock).
//
// A thread sends its own requests (posts and sends) over the connections it opened to
// its peers and gets the replies back on them; requests from peers arrive on the
// connections that its listener accepted. Internal to the window stand-in.
// Thread: a Connection belongs to the thread that made or accepted it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/result.h"
#include "platform/win/types.h"
#include "platform/win/unique_fd.h"

namespace platform::win::detail {

// The largest WM_COPYDATA payload carried across; a larger one is refused by the sender.
inline constexpr std::uint32_t kMaxCopyDataBytes = 64u << 20;
// A frame that announces more than this is taken for a broken peer, which is cut off.
inline constexpr std::uint32_t kMaxFramePayloadBytes = kMaxCopyDataBytes;
// Pending connections a listener keeps before connect() waits.
inline constexpr int kListenBacklog = 64;

struct Frame {
  enum Kind : std::uint32_t { kPost = 1, kSend = 2, kReply = 3 };
  enum Status : std::uint32_t { kHandled = 0, kNoWindow = 1 };
  enum Flags : std::uint32_t { kHasCopyData = 1 };

  std::uint32_t kind = 0;
  std::uint32_t id = 0;
  Hwnd hwnd = kNoWindow;
  Uint message = 0;
  std::uint64_t wparam = 0;
  std::int64_t lparam = 0;
  std::uint64_t dw_data = 0;
  std::int64_t result = 0;
  std::uint32_t status = kHandled;
  std::uint32_t flags = 0;
  ThreadId sender = 0;
  std::string payload;
};

std::string encode_frame(const Frame& frame);

// One end of a stream socket, non-blocking for reads.
class Connection {
 public:
  Connection(UniqueFd fd, ThreadId peer);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() const { return fd_.get(); }
  ThreadId peer() const { return peer_; }
  bool dead() const { return dead_; }

  // Takes what the socket holds into the input buffer; end of stream or an error marks
  // the connection dead (an end that follows data is found by the next call).
  void read_available();
  // The next complete frame of the input buffer; false when none is complete.
  bool next_frame(Frame* out);
  bool has_buffered_frame() const;
  // Writes the whole frame, waiting while the socket is full. Failure marks it dead.
  Result<void> write(const Frame& frame);

  // Replies that arrived for requests other than the one waited for.
  std::map<std::uint32_t, Frame> replies;

 private:
  UniqueFd fd_;
  ThreadId peer_ = 0;
  std::string in_;
  bool dead_ = false;
};

// Counts what threads of this process did that another thread's look at its sockets must
// not miss: frames written and wake-ups. A look that found nothing stays true while the
// count stands (see ThreadQueue::serve).
void note_local_activity();
std::uint64_t local_activity_count();

std::filesystem::path thread_socket_path(const std::filesystem::path& desktop, ThreadId thread);

// A listening socket at `path` (a stale file left there is replaced).
Result<UniqueFd> listen_at(const std::filesystem::path& path);
// A connection to the thread's listener; fails at once when nobody listens there.
Result<UniqueFd> connect_to(const std::filesystem::path& path);

}  // namespace platform::win::detail
