// The four functions every in-process server exports, with C linkage:
//   Hresult DllGetClassObject(const Guid* clsid, const Guid* iid, void** out);
//   Hresult DllCanUnloadNow();      // S_OK when no object or lock of the module lives
//   Hresult DllRegisterServer();
//   Hresult DllUnregisterServer();
// A server defines them with ATELION_COM_EXPORT in front.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#define ATELION_COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform::com {

using DllGetClassObjectFunction = Hresult (*)(const Guid* clsid, const Guid* iid, void** out);
using DllCanUnloadNowFunction = Hresult (*)();
using DllRegisterServerFunction = Hresult (*)();
using DllUnregisterServerFunction = Hresult (*)();

}  // namespace platform::com
