// The sinks of one outgoing dispatch interface of an object (its connection point), and
// the connection point object a container finds through ConnectionPointContainer.
// Thread: the owning object's apartment thread.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "platform/com/interfaces.h"

namespace platform::com {

class EventSource {
 public:
  explicit EventSource(const Guid& iid) : iid_(iid) {}
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  const Guid& iid() const { return iid_; }
  // The sink must answer IDispatch: CONNECT_E_CANNOTCONNECT otherwise.
  Result<uint32_t> advise(Unknown& sink);
  Result<void> unadvise(uint32_t cookie);
  // Calls the event on every sink as a method; their answers are not read.
  void fire(DispId id, std::span<const Variant> args = {});
  // Lets go of every sink (when the object closes).
  void clear() { sinks_.clear(); }
  size_t sink_count() const { return sinks_.size(); }

 private:
  Guid iid_;
  uint32_t next_cookie_ = 1;
  std::vector<std::pair<uint32_t, ComPtr<Dispatch>>> sinks_;
};

// A connection point over `source` that holds a reference to `owner` (the object the
// source belongs to), so the source lives as long as the point does.
ComPtr<ConnectionPoint> make_connection_point(Unknown& owner, EventSource& source);

}  // namespace platform::com
