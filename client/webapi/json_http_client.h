// CJsonHttpClient: carries one request to the platform's web API.
//
// A caller makes one on its stack, adds the request's parameters, calls one of Get,
// GetForm or PostJson with a full address, uses the result and drops the object. The
// parameters are never cleared: a second request sends them again. Each call opens and
// closes its own connection; the scheme of the address alone decides HTTP or TLS.
//
// The requests use the process's default network options (platform::net), which hold
// the time-outs and trusted certificates; the agent is the application's name. Nothing
// is shown to the user; callers show their own messages from the results.
// Thread: any (the main thread and the browser's renderer thread use it); one object is
// used by one thread.
#pragma once

#include <json/json.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/net/session.h"

// The agent name of the requests: the application's name, which the framework's
// Internet session sends.
inline constexpr const char* kJsonHttpAgentName = "Atelion";

// Get reads the reply in blocks of this size.
inline constexpr size_t kJsonHttpReadBlockBytes = 1024;

// The largest Get reply taken (the platform's largest, a file-status list, is far below a
// megabyte): a longer one fails as soon as the limit is passed (ERROR_INSUFFICIENT_BUFFER
// inside), so an endless reply never fills the memory.
inline constexpr size_t kMaxGetReplyBytes = 32 * 1024 * 1024;

// The largest GetForm reply taken. The reply is read as it arrives, up to its announced
// Content-Length; the announced length alone never sizes a buffer. A longer reply is
// dropped as unusable (the lists it carries are far smaller).
inline constexpr size_t kMaxFormReplyBytes = 32 * 1024 * 1024;

// The HTTP status of a request the server took.
inline constexpr int kHttpStatusOk = 200;

// The texts PostJson gives.
inline constexpr const char* kPostUrlErrorText = "URL解析错误";
inline constexpr const char* kPostBadDataText = "提交数据错误";
inline constexpr const char* kPostFailureText = "异常错误";
// Any other status than 200 and 400, with the status.
inline constexpr const char* kPostRefusedFormat = "服务器拒绝了提交的数据（HTTP %d）";
inline constexpr const char* kPostTimeoutText = "服务器响应超时";
inline constexpr const char* kPostStoppedText = "提交已取消";

// How the last request of a client ended when it brought no usable reply.
enum class EWebCallFailure {
  kNone,      // a reply came
  kNoAnswer,  // no connection, no reply, or one that could not be read
  kTimedOut,  // the request passed its limit (or no byte came for the stall limit)
  kStopped,   // the session's end or the caller's keep-waiting ended it
};

class CJsonHttpClient {
 public:
  CJsonHttpClient();
  // The longest the request may take as a whole (the session's default otherwise).
  void SetRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }
  // Called while a request waits for the server (platform::net::SessionOptions::
  // keep_waiting): a thread with windows pumps them here, and false ends the request.
  void SetKeepWaiting(std::function<bool()> keepWaiting) { m_keepWaiting = std::move(keepWaiting); }
  // How the last Get, GetForm or PostJson ended when it brought no usable reply.
  EWebCallFailure LastFailure() const { return m_lastFailure; }
  virtual ~CJsonHttpClient();

  CJsonHttpClient(const CJsonHttpClient&) = delete;
  CJsonHttpClient& operator=(const CJsonHttpClient&) = delete;

  // Appends "name=value" to the query ("&" between pairs), without percent-encoding:
  // callers encode what needs it. Also sets the body member `strName` to the text.
  void AddParam(const std::string& strName, const std::string& strValue);
  // Sets the body member `strName` to the text; the query is unchanged.
  void AddJsonString(const std::string& strName, const std::string& strValue);
  // Sets the body member `strName` to the integer; the query is unchanged.
  void AddJsonInt(const std::string& strName, int32_t nValue);
  // As AddJsonInt for sizes past 32 bits (the same text for those that fit).
  void AddJsonInt64(const std::string& strName, int64_t nValue);
  // Sets the body member `strName` to the unsigned integer (written without a sign).
  void AddJsonUInt(const std::string& strName, uint32_t nValue);
  // Sets the body member `strName` to true or false.
  void AddJsonBool(const std::string& strName, bool bValue);
  // Sets the body member `strName` to a whole JSON value (an array, an object, null).
  void AddJsonValue(const std::string& strName, const Json::Value& value);
  // Replaces the whole body (a record the caller built); the query is unchanged.
  void SetJsonBody(const Json::Value& body) { m_jsonBody = body; }

  // GET of the address, "?" and the query (the "?" also when the query is empty),
  // following redirects. The body of a reply of any status, as UTF-8 text; "" when the
  // address cannot be opened or reading fails.
  std::string Get(const std::string& strUrl);

  // HTTP/1.0 GET of the address, "?" and the query, with a form content type. False when
  // the address cannot be split or no reply came; true otherwise. `strReply` is set only
  // from a 200 reply with a non-zero Content-Length and a body.
  bool GetForm(const std::string& strUrl, std::string& strReply);

  // HTTP/1.0 POST of the body as compact JSON text in UTF-8 followed by one zero byte,
  // without following redirects; the query is not sent. The HTTP status, 0 when none
  // came. `strMessage` is emptied, then set to kPostUrlErrorText (status 0),
  // kPostBadDataText (400), kPostRefusedFormat (any other status but 200),
  // kPostTimeoutText or kPostStoppedText (0), or kPostFailureText (no reply, 0): every
  // status the callers take for a refusal says so.
  int PostJson(const std::string& strUrl, std::string& strMessage);

 private:
  std::string m_strQuery;  // name=value pairs joined by "&", in the order added
  Json::Value m_jsonBody;  // null until a member is set
  std::optional<std::chrono::milliseconds> m_requestTimeout;
  std::function<bool()> m_keepWaiting;
  EWebCallFailure m_lastFailure = EWebCallFailure::kNone;

  platform::net::Session MakeSession() const;
  // Records how a request that brought nothing ended.
  void Failed(const platform::Error& error);
};
