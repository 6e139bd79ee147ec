/*
 * Creates a control by class id, gives it a site, loads its properties and activates it inside a
 * host window. The wrapper then forwards calls, saving and event connections to the control
 * through the interfaces it queries. Closing can start from the owner, the destructor or the host
 * window's destruction, and all three end in the same close. An empty ole_ marks the closed state,
 * which the forwarding methods check before they touch the control.
 */
#include "platform/com/hosting.h"

#include "platform/com/runtime.h"
#include "platform/win/windows.h"

namespace platform::com {
namespace {
ModuleUsage g_site_usage;
}  // namespace

// The site the container gives its control: the host window, and the container's
// services when it has any.
class HostedControl::Site final : public ClientSite, public ServiceProvider {
 public:
  Site(Hwnd window, ServiceProvider* services)
      : core_(g_site_usage), window_(window), services_(ComPtr<ServiceProvider>::share(services)) {}

  Result<void*> query_interface(const Guid& iid) override {
    void* found = nullptr;
    // ServiceProvider is answered only when the container gave services, so query_service can use
    // services_ without checking it.
    if (iid == Unknown::kIid || iid == ClientSite::kIid)
      found = static_cast<ClientSite*>(this);
    else if (iid == ServiceProvider::kIid && !services_.empty())
      found = static_cast<ServiceProvider*>(this);
    if (!found)
      return no_interface(iid);
    add_ref();
    return found;
  }
  uint32_t add_ref() override { return core_.add_ref(); }
  uint32_t release() override { return release_object(this, core_); }
  Hwnd container_window() override { return window_; }
  Result<void*> query_service(const Guid& service, const Guid& iid) override {
    ATELION_RETURN_IF_ERROR(core_.check_apartment());
    return services_->query_service(service, iid);
  }

 private:
  ObjectCore core_;
  Hwnd window_;
  ComPtr<ServiceProvider> services_;
};

// The steps run in a fixed order: the control has its site before it loads properties, and its
// properties before it activates. A failure at any step returns early and destroys the half-built
// object, whose close copes with members that are still empty.
Result<std::unique_ptr<HostedControl>> HostedControl::create(const ControlParams& params) {
  std::unique_ptr<HostedControl> hosted(new HostedControl());
  ATELION_ASSIGN_OR_RETURN(hosted->ole_, create_instance_as<OleControl>(params.clsid));
  // From here on a failure closes what was made (the destructor closes).
  ATELION_ASSIGN_OR_RETURN(hosted->dispatch_, hosted->ole_.query<Dispatch>());
  ATELION_ASSIGN_OR_RETURN(hosted->control_, hosted->ole_.query<Unknown>());
  hosted->parent_ = params.parent;
  hosted->site_ = ComPtr<Site>::adopt(new Site(params.parent, params.services));
  ATELION_RETURN_IF_ERROR(hosted->ole_->set_client_site(hosted->site_.get()));
  // Persistence is optional: a control without this interface goes on to activation, and any given
  // properties are not used.
  if (Result<ComPtr<PersistPropertyBag>> persist = hosted->ole_.query<PersistPropertyBag>();
      persist.ok()) {
    if (params.properties)
      ATELION_RETURN_IF_ERROR(persist.value()->load(*params.properties));
    else
      ATELION_RETURN_IF_ERROR(persist.value()->init_new());
  }
  InPlacePlacement placement;
  placement.parent = params.parent;
  placement.rect = params.rect;
  placement.id = params.id;
  placement.name = params.name;
  ATELION_RETURN_IF_ERROR(hosted->ole_->do_verb(kVerbInPlaceActivate, placement));

  // The host window's end closes the control, before the window's children go.
  hosted->hook_target_ = std::make_shared<HostedControl*>(hosted.get());
  Result<win::WindowProc> previous = win::get_window_proc(params.parent);
  if (previous.ok()) {
    // The hook stays on the window after this object is gone, so it must not keep the target alive
    // or rely on it. A dead or nulled target means the message is simply passed on.
    std::weak_ptr<HostedControl*> target = hosted->hook_target_;
    // With several controls on one window, each hook wraps the one before it, so WM_DESTROY
    // reaches them from the newest to the oldest.
    win::WindowProc chained = previous.value();
    Result<void> hooked = win::set_window_proc(
        params.parent, [target, chained](Hwnd hwnd, Uint message, WParam wparam, LParam lparam) {
          if (message == win::WM_DESTROY) {
            if (std::shared_ptr<HostedControl*> alive = target.lock(); alive && *alive)
              (*alive)->close();
          }
          return chained(hwnd, message, wparam, lparam);
        });
    (void)hooked.ok();  // the window is this thread's: it was just found
  }
  return hosted;
}

HostedControl::~HostedControl() {
  close();
}

Hwnd HostedControl::window() const {
  return ole_.empty() ? kNoWindow : ole_->window();
}

Result<Variant> HostedControl::invoke(DispId id, uint16_t flags, std::span<const Variant> args) {
  if (dispatch_.empty())
    return com_error(kEUnexpected, "the control is closed");
  return invoke_helper(*dispatch_.get(), id, flags, args);
}

Result<Variant> HostedControl::invoke_by_name(std::string_view name, uint16_t flags,
                                              std::span<const Variant> args) {
  if (dispatch_.empty())
    return com_error(kEUnexpected, "the control is closed");
  // The qualifier is needed: the member of the same name hides the namespace's function.
  return com::invoke_by_name(*dispatch_.get(), name, flags, args);
}

Result<void> HostedControl::show_properties() {
  if (ole_.empty())
    return com_error(kEUnexpected, "the control is closed");
  InPlacePlacement placement;
  placement.parent = parent_;
  return ole_->do_verb(kVerbProperties, placement);
}

Result<void> HostedControl::save(PropertyBag& bag) {
  if (ole_.empty())
    return com_error(kEUnexpected, "the control is closed");
  ATELION_ASSIGN_OR_RETURN(ComPtr<PersistPropertyBag> persist, ole_.query<PersistPropertyBag>());
  return persist->save(bag, true, true);
}

Result<uint32_t> HostedControl::connect_events(const Guid& iid, Unknown& sink) {
  if (ole_.empty())
    return com_error(kEUnexpected, "the control is closed");
  ATELION_ASSIGN_OR_RETURN(ComPtr<ConnectionPointContainer> container,
                           ole_.query<ConnectionPointContainer>());
  ATELION_ASSIGN_OR_RETURN(ComPtr<ConnectionPoint> point, container->find_connection_point(iid));
  return point->advise(sink);
}

// Safe to repeat: the first call leaves ole_ empty, so a second one skips the control and resets
// members that are already empty.
void HostedControl::close() {
  // Disarms the window hook first, so that a host window destroyed from here on does not call back
  // into this object.
  if (hook_target_)
    *hook_target_ = nullptr;
  if (!ole_.empty()) {
    Result<void> closed = ole_->close(SaveOption::kNoSave);
    (void)closed.ok();  // a control that fails to close is released all the same
    // The control is told to drop its site while both are still held here; the references below go
    // only afterwards.
    Result<void> unsited = ole_->set_client_site(nullptr);
    (void)unsited.ok();  // one that keeps its site is released all the same
  }
  dispatch_.reset();
  control_.reset();
  ole_.reset();
  site_.reset();
}

}  // namespace platform::com
