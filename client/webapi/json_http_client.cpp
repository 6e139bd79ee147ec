/*
 * Collects parameters and sends them in one of three kinds of web request. AddParam feeds both the
 * query text and the JSON body, the other setters just the body; Get and GetForm send the query,
 * PostJson sends the body. Each sending method opens its own session through MakeSession and
 * passes network errors to Failed, which keeps the reason for LastFailure. Get and GetForm read
 * the reply in blocks under a size limit and clean up its UTF-8 after the last block.
 */
#include "client/webapi/json_http_client.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/json/json_text.h"
#include "platform/net/session.h"
#include "platform/net/url.h"
#include "platform/text/encoding.h"
#include "platform/text/format.h"

namespace {

constexpr const char* kFormContentType = "application/x-www-form-urlencoded;charset=UTF-8";
constexpr const char* kJsonContentType = "application/json";
constexpr int kHttpBadRequest = 400;
// GetForm reads its reply in blocks of this size.
constexpr size_t kFormReadBlockBytes = 16 * 1024;

// A Content-Length value: decimal digits only; nothing for anything else.
std::optional<uint64_t> ParseLength(const std::string& strValue) {
  uint64_t length = 0;
  const char* end = strValue.data() + strValue.size();
  // For an unsigned type from_chars takes no sign or leading space and reports a value past 64
  // bits in ec. It stops at the first non-digit, so "12abc" parses as 12 and is turned down
  // because ptr falls short of end.
  auto result = std::from_chars(strValue.data(), end, length);
  if (strValue.empty() || result.ec != std::errc() || result.ptr != end)
    return std::nullopt;
  return length;
}

}  // namespace

CJsonHttpClient::CJsonHttpClient() = default;
CJsonHttpClient::~CJsonHttpClient() = default;

// Starts from the process defaults as they stand at this call, so a time-out or callback set
// between two requests applies to the next one.
platform::net::Session CJsonHttpClient::MakeSession() const {
  platform::net::SessionOptions options = platform::net::default_session_options();
  options.agent = kJsonHttpAgentName;
  if (m_requestTimeout)
    options.request_timeout = *m_requestTimeout;
  options.keep_waiting = m_keepWaiting;
  return platform::net::Session(options);
}

void CJsonHttpClient::Failed(const platform::Error& error) {
  switch (error.code) {
    case platform::net::kErrorInternetTimeout:
      m_lastFailure = EWebCallFailure::kTimedOut;
      break;
    case platform::net::kErrorInternetOperationCancelled:
      m_lastFailure = EWebCallFailure::kStopped;
      break;
    default:
      m_lastFailure = EWebCallFailure::kNoAnswer;
      break;
  }
}

// A repeated name behaves differently in the two places: adding a=1 and then a=2 gives the query
// "a=1&a=2" but the body {"a":"2"}.
void CJsonHttpClient::AddParam(const std::string& strName, const std::string& strValue) {
  if (!m_strQuery.empty())
    m_strQuery += '&';
  m_strQuery += strName;
  m_strQuery += '=';
  m_strQuery += strValue;
  m_jsonBody[strName] = strValue;
}

// The [] of jsoncpp turns a null body into an object on first use. It needs null or an object, so
// members cannot be added after SetJsonBody was given an array or a plain value.
void CJsonHttpClient::AddJsonString(const std::string& strName, const std::string& strValue) {
  m_jsonBody[strName] = strValue;
}

void CJsonHttpClient::AddJsonInt(const std::string& strName, int32_t nValue) {
  m_jsonBody[strName] = nValue;
}

void CJsonHttpClient::AddJsonInt64(const std::string& strName, int64_t nValue) {
  m_jsonBody[strName] = Json::Int64(nValue);
}

void CJsonHttpClient::AddJsonUInt(const std::string& strName, uint32_t nValue) {
  m_jsonBody[strName] = Json::UInt(nValue);
}

void CJsonHttpClient::AddJsonBool(const std::string& strName, bool bValue) {
  m_jsonBody[strName] = bValue;
}

void CJsonHttpClient::AddJsonValue(const std::string& strName, const Json::Value& value) {
  m_jsonBody[strName] = value;
}

std::string CJsonHttpClient::Get(const std::string& strUrl) {
  m_lastFailure = EWebCallFailure::kNone;
  auto response = MakeSession().open_url(strUrl + "?" + m_strQuery);
  if (!response.ok()) {
    Failed(response.error());
    return {};
  }
  std::string strBytes;
  char block[kJsonHttpReadBlockBytes];
  while (true) {
    auto count = response.value().read(block, sizeof block);
    if (!count.ok()) {
      Failed(count.error());
      return {};
    }
    if (count.value() == 0)
      break;
    // Tested before the append, so the text never grows past the limit: exactly 32 MiB (32768 full
    // blocks) is still taken, one byte more fails.
    if (strBytes.size() + count.value() > kMaxGetReplyBytes) {
      // ERROR_INSUFFICIENT_BUFFER: too long to be an answer of the platform
      m_lastFailure = EWebCallFailure::kNoAnswer;
      return {};
    }
    strBytes.append(block, count.value());
  }
  // Cleaned as a whole, since a multi-byte character may be split between two blocks.
  return platform::text::sanitize_utf8(strBytes).text;
}

bool CJsonHttpClient::GetForm(const std::string& strUrl, std::string& strReply) {
  std::string strAddress = strUrl + "?" + m_strQuery;
  if (!platform::net::crack_url(strAddress))
    return false;
  platform::net::Request request;
  request.url = strAddress;
  request.version = platform::net::HttpVersion::kHttp10;
  request.headers = {{"Content-Type", kFormContentType}};
  m_lastFailure = EWebCallFailure::kNone;
  auto response = MakeSession().open(request);
  if (!response.ok()) {
    Failed(response.error());
    return false;
  }
  if (response.value().status() != kHttpStatusOk)
    return true;
  // A missing header becomes "", which ParseLength refuses, so it ends like a malformed length.
  auto announced = ParseLength(response.value().header("Content-Length").value_or(""));
  if (!announced || *announced == 0)
    return true;
  // What arrives, up to the announced length: a reply that ends early keeps what came.
  std::string strBytes;
  char block[kFormReadBlockBytes];
  while (strBytes.size() < *announced) {
    // The minimum is taken in 64 bits and is at most the block size, so the cast loses nothing.
    // With 20000 announced, the first read asks for 16384 bytes and the second for 3616.
    size_t want =
        static_cast<size_t>(std::min<uint64_t>(sizeof block, *announced - strBytes.size()));
    auto count = response.value().read(block, want);
    if (!count.ok()) {
      // The failure is recorded, yet the method still returns true and hands over the bytes read
      // before it.
      Failed(count.error());
      break;
    }
    if (count.value() == 0)
      break;
    if (strBytes.size() + count.value() > kMaxFormReplyBytes)
      return true;
    strBytes.append(block, count.value());
  }
  if (!strBytes.empty())
    strReply = platform::text::sanitize_utf8(strBytes).text;
  return true;
}

int CJsonHttpClient::PostJson(const std::string& strUrl, std::string& strMessage) {
  strMessage.clear();
  std::string strBody;
  WriteJsonText(m_jsonBody, strBody);
  if (!platform::net::crack_url(strUrl)) {
    strMessage = kPostUrlErrorText;
    return 0;
  }
  platform::net::Request request;
  request.method = "POST";
  request.url = strUrl;
  request.version = platform::net::HttpVersion::kHttp10;
  request.headers = {{"Content-Type", kJsonContentType}};
  // The platform's server expects the text's terminating zero byte as part of the body.
  request.body = strBody + '\0';
  request.follow_redirects = false;
  m_lastFailure = EWebCallFailure::kNone;
  auto response = MakeSession().open(request);
  if (!response.ok()) {
    Failed(response.error());
    // Depends on Failed having just set m_lastFailure.
    strMessage = m_lastFailure == EWebCallFailure::kTimedOut  ? kPostTimeoutText
                 : m_lastFailure == EWebCallFailure::kStopped ? kPostStoppedText
                                                              : kPostFailureText;
    return 0;
  }
  int nStatus = response.value().status();
  if (nStatus == kHttpBadRequest)
    strMessage = kPostBadDataText;
  else if (nStatus != kHttpStatusOk)
    strMessage = platform::text::format(kPostRefusedFormat, nStatus);
  return nStatus;
}
