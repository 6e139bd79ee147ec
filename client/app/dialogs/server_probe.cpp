#include "client/app/dialogs/server_probe.h"

#include <cstdlib>

#include "client/app/atelion_app.h"
#include "client/app/startup_observer.h"
#include "client/sysutil/system_utils.h"
#include "client/webapi/json_http_client.h"
#include "client/webapi/server_urls.h"
#include "common/json/json_text.h"
#include "platform/net/session.h"

namespace {

// The decimal value of a text's leading digits; 0 when there are none.
int LeadingNumber(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    if (value > 0x7FFFFFFF)
      return 0x7FFFFFFF;
  }
  return static_cast<int>(value);
}

}  // namespace

std::string QueryServerVersion(const std::string& strHomeUrl) {
  CJsonHttpClient client;
  client.SetRequestTimeout(kServerProbeTimeoutMs);
  return client.Get(GetServerVersionUrl(strHomeUrl));
}

bool IsServerAnswer(const std::string& strReply) {
  return strReply.find(kServerVersionMark) != std::string::npos ||
         strReply.find(kServerRefusalMark) != std::string::npos;
}

bool ProbeStoppedBySessionEnd() {
  const std::atomic<bool>* stop = platform::net::default_session_options().stop;
  return stop && *stop;
}

bool ApplyServerVersion(CAtelionApp& app, const std::string& strReply,
                        CStartupObserver* pObserver) {
  Json::Value reply;
  const bool versioned =
      ParseJsonText(strReply, reply) && reply.isObject() && reply.isMember("Version");
  // A reply without a version (a refusal, no reply at all) keeps the stored number.
  const int version =
      versioned ? LeadingNumber(GetJsonString(reply, "Version")) : app.m_nWebAppVersion;
  if (!(app.m_nWebAppVersion < version || app.m_bClearCache))
    return false;
  app.m_bClearCache = 0;
  app.m_nWebAppVersion = version;
  // Files in use stay; the new number is saved all the same.
  if (!app.m_strCacheDir.empty()) {
    if (pObserver)
      pObserver->OnBrowserCacheRemoving();
    DeleteFolderRecursive(app.m_strCacheDir);
  }
  // A number not kept empties the cache once more at the next start, and nothing else.
  (void)app.SaveWebAppVersion();
  return true;
}
