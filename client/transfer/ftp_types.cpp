#include "client/transfer/ftp_types.h"

namespace nsFTP {

CReplyCode::CReplyCode(std::string_view text) {
  if (text.size() >= 3 && text[0] >= '1' && text[0] <= '5' && text[1] >= '0' && text[1] <= '5')
    m_strCode = text.substr(0, 3);
}

}  // namespace nsFTP
