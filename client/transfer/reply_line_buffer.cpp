#include "client/transfer/reply_line_buffer.h"

namespace nsFTP {

void CReplyLineBuffer::Append(std::string_view bytes) {
  for (char c : bytes)
    if (c != '\0')
      m_strBytes += c;
}

bool CReplyLineBuffer::TakeLine(std::string& line) {
  size_t lf = m_strBytes.find('\n');
  if (lf == std::string::npos) {
    if (m_strBytes.size() < kMaxReplyLineBytes)
      return false;
    line = m_strBytes.substr(0, kMaxReplyLineBytes);
    m_strBytes.erase(0, kMaxReplyLineBytes);
    return true;
  }
  size_t end = (lf > 0 && m_strBytes[lf - 1] == '\r') ? lf - 1 : lf;
  line = m_strBytes.substr(0, end);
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
  return true;
}

}  // namespace nsFTP
