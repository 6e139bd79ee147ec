// A container's property bag in memory: the named values it loads a control from and
// saves it into. Thread: the container's apartment thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/com/interfaces.h"

namespace platform::com {

class MemoryPropertyBag final : public PropertyBag {
 public:
  static ComPtr<MemoryPropertyBag> create();

  Result<void*> query_interface(const Guid& iid) override;
  uint32_t add_ref() override;
  uint32_t release() override;
  Result<Variant> read(std::string_view name) override;
  Result<void> write(std::string_view name, const Variant& value) override;

  // The values in the order first written.
  const std::vector<std::pair<std::string, Variant>>& values() const { return values_; }
  // A text value, or nothing when it is missing or of another type.
  std::optional<std::string> text(std::string_view name) const;

 private:
  MemoryPropertyBag();
  ObjectCore core_;
  std::vector<std::pair<std::string, Variant>> values_;
};

}  // namespace platform::com
