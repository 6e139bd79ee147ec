// What every automation object of the host shares: the object's one call (invoke), the
// values it takes and answers (VARIANTs), how a member is called, and the automation
// errors. The objects themselves are in automation.h and plotting/plot_automation.h.
// Thread: the host's UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace platform::cad::automation {

class Object;
using ObjectPtr = std::shared_ptr<Object>;
// A VARIANT: empty, boolean, 32-bit integer, real, text, an object or a one-dimensional
// array of reals (a point's coordinates, a paper size, a scale's two numbers).
using Value = std::variant<std::monostate, bool, std::int32_t, double, std::string, ObjectPtr,
                           std::vector<double>>;

// How a member is invoked (DISPATCH_ flags).
inline constexpr int kMethod = 1;
inline constexpr int kPropertyGet = 2;
inline constexpr int kPropertyPut = 4;

// Automation errors (HRESULT values).
enum DispatchError : int {
  kDispException = static_cast<int>(0x80020009u),  // with a description
  kDispMemberNotFound = static_cast<int>(0x80020003u),
  kDispTypeMismatch = static_cast<int>(0x80020005u),
  kDispBadParamCount = static_cast<int>(0x8002000Eu),
};
constexpr ErrorDomain error_domain_of(DispatchError) {
  return ErrorDomain::kHresult;
}

class Object {
 public:
  virtual ~Object() = default;
  // IDispatch::Invoke: the member `id` called as `kind` with `args` in their order.
  [[nodiscard]] virtual Result<Value> invoke(std::int32_t id, int kind,
                                             const std::vector<Value>& args) = 0;
};

}  // namespace platform::cad::automation
