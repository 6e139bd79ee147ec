#include "client/transfer/ftp_types.h"

#include "platform/text/encoding.h"
#include "platform/text/utf8.h"

namespace nsFTP {

CReplyCode::CReplyCode(std::string_view text) {
  if (text.size() >= 3 && text[0] >= '1' && text[0] <= '5' && text[1] >= '0' && text[1] <= '5')
    m_strCode = text.substr(0, 3);
}

std::string CReply::ShownLine() const {
  const size_t lineEnd = m_strValue.rfind('\n');
  const std::string_view last =
      std::string_view(m_strValue).substr(lineEnd == std::string::npos ? 0 : lineEnd + 1);
  // A server's words are outside input: no byte of them may steer what shows them.
  const std::string text = platform::text::sanitize_utf8(last).text;
  std::string clean;
  for (char c : text)
    clean.push_back(static_cast<unsigned char>(c) < 0x20 || c == '\x7F' ? ' ' : c);
  return std::string(platform::text::utf8_prefix(clean, kShownReplyChars));
}

}  // namespace nsFTP
