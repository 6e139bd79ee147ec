// The results of the COM stand-in: Windows HRESULT numbers, which hosts and modules pass
// across the module boundary and tests compare. Errors carry ErrorDomain::kHresult.
// Thread: any.
#pragma once

#include <cstdint>
#include <string>

#include "platform/result.h"

namespace platform::com {

using Hresult = int32_t;

// Each value is its Windows number (as an unsigned 32-bit pattern); never renumbered.
enum ComError : int32_t {
  kSOk = 0,                                                  // S_OK
  kSFalse = 1,                                               // S_FALSE
  kENotImpl = static_cast<int32_t>(0x80004001),              // E_NOTIMPL
  kENoInterface = static_cast<int32_t>(0x80004002),          // E_NOINTERFACE
  kEPointer = static_cast<int32_t>(0x80004003),              // E_POINTER
  kEFail = static_cast<int32_t>(0x80004005),                 // E_FAIL
  kEUnexpected = static_cast<int32_t>(0x8000FFFF),           // E_UNEXPECTED
  kEInvalidArg = static_cast<int32_t>(0x80070057),           // E_INVALIDARG
  kDispUnknownInterface = static_cast<int32_t>(0x80020001),  // DISP_E_UNKNOWNINTERFACE
  kDispMemberNotFound = static_cast<int32_t>(0x80020003),    // DISP_E_MEMBERNOTFOUND
  kDispTypeMismatch = static_cast<int32_t>(0x80020005),      // DISP_E_TYPEMISMATCH
  kDispUnknownName = static_cast<int32_t>(0x80020006),       // DISP_E_UNKNOWNNAME
  kDispException = static_cast<int32_t>(0x80020009),         // DISP_E_EXCEPTION
  kDispBadParamCount = static_cast<int32_t>(0x8002000E),     // DISP_E_BADPARAMCOUNT
  kTypeLibNotRegistered = static_cast<int32_t>(0x8002801D),  // TYPE_E_LIBNOTREGISTERED
  kTypeElementNotFound = static_cast<int32_t>(0x8002802B),   // TYPE_E_ELEMENTNOTFOUND
  kRpcWrongThread = static_cast<int32_t>(0x8001010E),        // RPC_E_WRONG_THREAD
  kConnectNoConnection = static_cast<int32_t>(0x80040200),   // CONNECT_E_NOCONNECTION
  kSelfRegTypeLib = static_cast<int32_t>(0x80040200),        // SELFREG_E_TYPELIB
  kSelfRegClass = static_cast<int32_t>(0x80040201),          // SELFREG_E_CLASS
  kConnectCannotConnect = static_cast<int32_t>(0x80040202),  // CONNECT_E_CANNOTCONNECT
  kClassNoAggregation = static_cast<int32_t>(0x80040110),    // CLASS_E_NOAGGREGATION
  kClassNotAvailable = static_cast<int32_t>(0x80040111),     // CLASS_E_CLASSNOTAVAILABLE
  kRegdbWriteRegdb = static_cast<int32_t>(0x80040151),       // REGDB_E_WRITEREGDB
  kRegdbClassNotReg = static_cast<int32_t>(0x80040154),      // REGDB_E_CLASSNOTREG
  kCoNotInitialized = static_cast<int32_t>(0x800401F0),      // CO_E_NOTINITIALIZED
  kCoClassString = static_cast<int32_t>(0x800401F3),         // CO_E_CLASSSTRING
  kCoDllNotFound = static_cast<int32_t>(0x800401F8),         // CO_E_DLLNOTFOUND
  kCoErrorInDll = static_cast<int32_t>(0x800401F9),          // CO_E_ERRORINDLL
};
constexpr ErrorDomain error_domain_of(ComError) {
  return ErrorDomain::kHresult;
}

inline bool succeeded(Hresult hr) {
  return hr >= 0;
}
// HRESULT_FROM_WIN32: a Windows error code (the registry's) as a result.
inline Hresult hresult_from_win32(int code) {
  return code <= 0 ? code
                   : static_cast<Hresult>((static_cast<uint32_t>(code) & 0xFFFF) | 0x80070000u);
}
// "0x80040154": how results are written in messages.
std::string hresult_text(Hresult hr);
// A failure with this HRESULT.
Error com_error(Hresult hr, std::string reason);
// The HRESULT a failure stands for: its code when it is one, E_FAIL for other lists, the
// Windows code of a registry failure as HRESULT_FROM_WIN32.
Hresult hresult_of(const Error& error);
// The Result of a module's HRESULT (S_FALSE counts as success).
Result<void> check_hresult(Hresult hr, std::string_view what);

}  // namespace platform::com
