// A container's control (CWnd::CreateControl): made by class id as a child window of a
// platform::win window, given its site and its properties, activated in place. The
// container calls it through its dispatch interface, may show its property pages, and
// closes and releases it when the host window goes (or when this object goes, first).
// Thread: the container's apartment thread, which owns the host window.
#pragma once

#include <memory>
#include <string>

#include "platform/com/interfaces.h"

namespace platform::com {

struct ControlParams {
  Guid clsid;
  Hwnd parent = kNoWindow;
  win::Rect rect;  // in the parent's client coordinates
  int id = 0;
  std::string name;                     // the control window's text
  PropertyBag* properties = nullptr;    // loaded when given; else the control starts new
  ServiceProvider* services = nullptr;  // what the site offers (a browser's services)
};

class HostedControl {
 public:
  // Fails with the runtime's result (REGDB_E_CLASSNOTREG for a class not in this view),
  // or the control's own; nothing is left behind then.
  static Result<std::unique_ptr<HostedControl>> create(const ControlParams& params);
  ~HostedControl();
  HostedControl(const HostedControl&) = delete;
  HostedControl& operator=(const HostedControl&) = delete;

  // kNoWindow once closed.
  Hwnd window() const;
  bool closed() const { return ole_.empty(); }
  // InvokeHelper; E_UNEXPECTED once closed.
  Result<Variant> invoke(DispId id, uint16_t flags, std::span<const Variant> args);
  Result<Variant> invoke_by_name(std::string_view name, uint16_t flags,
                                 std::span<const Variant> args);
  // The Properties verb: the control's property pages in a modal frame.
  Result<void> show_properties();
  Result<void> save(PropertyBag& bag);
  // Advise on the control's outgoing interface `iid`.
  Result<uint32_t> connect_events(const Guid& iid, Unknown& sink);
  // Closes the control (its window goes) and releases it; a second call does nothing.
  void close();

 private:
  HostedControl() = default;
  class Site;

  ComPtr<Unknown> control_;
  ComPtr<OleControl> ole_;
  ComPtr<Dispatch> dispatch_;
  ComPtr<Site> site_;
  Hwnd parent_ = kNoWindow;
  // Shared with the host window's hook, which closes the control when the window goes.
  std::shared_ptr<HostedControl*> hook_target_;
};

// OleCreatePropertyFrame: a modal frame owned by `owner` with each page (made by class
// id) on the objects, its own 确定, 取消 and 应用 buttons; OK and Apply apply every page.
Result<void> show_property_frame(Hwnd owner, const std::string& caption,
                                 std::span<const ComPtr<Dispatch>> objects,
                                 std::span<const Guid> pages);

}  // namespace platform::com
