#include "client/transfer/reply_line_buffer.h"

namespace nsFTP {

void CReplyLineBuffer::Append(std::string_view bytes) {
  for (char c : bytes)
    if (c != '\0')
      m_strBytes += c;
}

bool CReplyLineBuffer::TakeLine(std::string& line) {
  const size_t lf = m_strBytes.find('\n');
  // The bytes of the line known so far: up to its CR LF, or all but a CR that may start one.
  size_t known = lf == std::string::npos ? m_strBytes.size() : lf;
  if (known > 0 && m_strBytes[known - 1] == '\r')
    --known;
  // A long line comes in pieces however its bytes arrive, whether its LF came with them or not.
  if (known > kMaxReplyLineBytes) {
    line = m_strBytes.substr(0, kMaxReplyLineBytes);
    m_strBytes.erase(0, kMaxReplyLineBytes);
    return true;
  }
  if (lf == std::string::npos)
    return false;
  line = m_strBytes.substr(0, known);
  m_strBytes.erase(0, lf + 1);
  return true;
}

bool CReplyLineBuffer::TakeRest(std::string& line) {
  if (TakeLine(line))
    return true;
  if (m_strBytes.empty())
    return false;
  line.swap(m_strBytes);
  m_strBytes.clear();
  if (line.back() == '\r')
    line.pop_back();
  return true;
}

}  // namespace nsFTP
