/*
 * Keeps the sinks of one outgoing interface under numbered cookies and calls them when an event
 * fires. A container reaches that list through a connection point object, which checks the
 * apartment and then passes advise and unadvise on to the source. The list holds a counted
 * reference to a sink until it is unadvised or the list is cleared.
 */
#include "platform/com/event_source.h"

namespace platform::com {
namespace {

// The runtime's own objects; a module's objects count in the module's usage.
ModuleUsage g_runtime_usage;

// Holds the source by plain reference, which stays valid only because owner_ keeps the object that
// contains the source alive.
class PointObject final : public ConnectionPoint {
 public:
  PointObject(Unknown& owner, EventSource& source)
      : core_(g_runtime_usage), owner_(ComPtr<Unknown>::share(&owner)), source_(source) {}

  Result<void*> query_interface(const Guid& iid) override {
    if (iid != Unknown::kIid && iid != ConnectionPoint::kIid)
      return no_interface(iid);
    // The caller receives a counted pointer and must release it.
    add_ref();
    return static_cast<void*>(static_cast<ConnectionPoint*>(this));
  }
  uint32_t add_ref() override { return core_.add_ref(); }
  uint32_t release() override { return release_object(this, core_); }
  Guid interface_id() override { return source_.iid(); }
  Result<uint32_t> advise(Unknown& sink) override {
    ATELION_RETURN_IF_ERROR(core_.check_apartment());
    return source_.advise(sink);
  }
  Result<void> unadvise(uint32_t cookie) override {
    ATELION_RETURN_IF_ERROR(core_.check_apartment());
    return source_.unadvise(cookie);
  }

 private:
  ObjectCore core_;
  ComPtr<Unknown> owner_;
  EventSource& source_;
};

}  // namespace

Result<uint32_t> EventSource::advise(Unknown& sink) {
  Result<void*> dispatch = sink.query_interface(Dispatch::kIid);
  if (!dispatch.ok())
    return com_error(kConnectCannotConnect, "the sink answers no dispatch interface");
  // Numbers go up from 1 and an unadvised one is not handed out again, so a stale cookie does not
  // hit a later sink.
  const uint32_t cookie = next_cookie_++;
  // query_interface already counted this reference, so it is adopted; sharing it would leave one
  // count too many.
  sinks_.emplace_back(cookie, ComPtr<Dispatch>::adopt(static_cast<Dispatch*>(dispatch.value())));
  return cookie;
}

Result<void> EventSource::unadvise(uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      sinks_.erase(it);
      return Success{};
    }
  }
  return com_error(kConnectNoConnection, "no connection " + std::to_string(cookie));
}

void EventSource::fire(DispId id, std::span<const Variant> args) {
  // A sink may unadvise while it hears the event: call a copy of the list.
  std::vector<ComPtr<Dispatch>> sinks;
  for (const auto& entry : sinks_)
    sinks.push_back(entry.second);
  // A sink removed during this round is still called, since the copy holds its own reference; one
  // added during it waits for the next event.
  for (const ComPtr<Dispatch>& sink : sinks) {
    Result<Variant> heard = sink->invoke(id, kDispatchMethod, args);
    (void)heard.ok();  // events answer nothing the source reads
  }
}

ComPtr<ConnectionPoint> make_connection_point(Unknown& owner, EventSource& source) {
  return ComPtr<ConnectionPoint>::adopt(new PointObject(owner, source));
}

}  // namespace platform::com
