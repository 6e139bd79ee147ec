// For tests: an event sink that records the number of every event it hears.
#pragma once

#include <vector>

#include "platform/com/dispatch.h"

namespace platform::com::testing {

class RecordingSink final : public Dispatch {
 public:
  // A new object already counts one reference for its maker, so it is adopted; sharing it would
  // add a second that nobody releases.
  static ComPtr<RecordingSink> create() {
    return ComPtr<RecordingSink>::adopt(new RecordingSink());
  }

  Result<void*> query_interface(const Guid& iid) override {
    if (iid != Unknown::kIid && iid != Dispatch::kIid)
      return no_interface(iid);
    add_ref();
    // Both interfaces are answered with the Dispatch pointer, so the caller's cast back from void*
    // starts from the right type.
    return static_cast<void*>(static_cast<Dispatch*>(this));
  }
  uint32_t add_ref() override { return core_.add_ref(); }
  uint32_t release() override { return release_object(this, core_); }
  Result<DispId> get_id_of_name(std::string_view) override {
    return com_error(kDispUnknownName, "a sink has no names");
  }
  Result<Variant> invoke(DispId id, uint16_t, std::span<const Variant>, unsigned*) override {
    heard.push_back(id);
    return Variant();
  }

  std::vector<DispId> heard;

 private:
  RecordingSink() : core_(usage()) {}
  // Sinks count in a usage of their own, so a living sink never keeps a server module loaded.
  static ModuleUsage& usage() {
    static ModuleUsage sinks;
    return sinks;
  }
  ObjectCore core_;
};

}  // namespace platform::com::testing
