// Addresses of the platform's web API, built from a base address (the home URL) or from
// the engine-service address that the pages hand over in ClientParam.
// Thread: any.
#pragma once

#include <string>

// The server-version query on `strBaseUrl`: the base, a "/" when it does not end in one,
// then "TLWeb/api/DesignTemplate/GetServerPlatVersion".
std::string GetServerVersionUrl(const std::string& strBaseUrl);

// The address of an engine operation: "<engine address>/<operation>" for the seven
// operations the client calls (names compared exactly), "" for any other name. No "/"
// is added to or removed from the engine address beyond that one.
std::string BuildEngineUrl(const std::string& strOperation, const std::string& strEngineService);
