// Cuts the bytes of the control connection into reply lines. A piece without LF stays
// in the buffer until the rest of its line arrives, so a line split across two receives
// is still one line. Thread: the client's.
#pragma once

#include <string>
#include <string_view>

namespace nsFTP {

// A line longer than this is handed out in pieces of this size, so that a server that
// never sends LF cannot make the buffer grow without end.
inline constexpr size_t kMaxReplyLineBytes = 8192;

class CReplyLineBuffer {
 public:
  // Adds received bytes; NUL bytes, which no reply contains, are dropped.
  void Append(std::string_view bytes);
  // The next complete line without its CR LF (or LF); false when none is complete.
  bool TakeLine(std::string& line);
  // At the end of the connection: what is left, as a last line; false when nothing is.
  bool TakeRest(std::string& line);
  void Clear() { m_strBytes.clear(); }

 private:
  std::string m_strBytes;
};

}  // namespace nsFTP
