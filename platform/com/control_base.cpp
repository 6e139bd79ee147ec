/*
 * Implements the shared part of a control: its interfaces, its window and the exchange of its
 * stored properties. The container's calls arrive at the interface methods, which hand the
 * specific work to virtual functions and to the dispatch table of the derived control. Window
 * messages go from the nested Window to on_message, and from there through default_message back to
 * the kit window's own handling. Activation makes or moves the window, and close ends the
 * control's use for good, since do_verb refuses every verb afterwards.
 */
#include "platform/com/control_base.h"

#include "platform/com/hosting.h"
#include "platform/win/messages.h"

namespace platform::com {

// The control's window: a kit window whose messages go to the control.
class ControlBase::Window final : public ui::Window {
 public:
  explicit Window(ControlBase& control) : control_(control) {}
  // The qualified call goes past the override below. A virtual call would return to the control's
  // on_message, and its default handling would come back here without end.
  LResult base_proc(Uint message, WParam wparam, LParam lparam) {
    return ui::Window::window_proc(message, wparam, lparam);
  }
  void on_paint(ui::Canvas& canvas) override { control_.on_draw(canvas, client_rect()); }

 protected:
  LResult window_proc(Uint message, WParam wparam, LParam lparam) override {
    return control_.on_message(message, wparam, lparam);
  }

 private:
  ControlBase& control_;
};

void PropExchange::exchange_version(uint32_t* version, uint32_t current) {
  if (!loading_) {
    *version = current;
    // The cast to a signed value and back while loading keeps all 32 bits, so versions with the
    // top bit set survive.
    if (bag_)
      result_ = bag_->write("_Version", Variant::i4(static_cast<int32_t>(current)));
    return;
  }
  *version = current;
  if (!bag_)
    return;
  Result<Variant> stored = bag_->read("_Version");
  // A value that is missing or of another type leaves the current version in place and is not
  // reported as a failure.
  if (stored.ok() && stored.value().type() == VarType::kI4)
    *version = static_cast<uint32_t>(stored.value().as_i4());
}

void PropExchange::exchange_string(std::string_view name, std::string& value,
                                   std::string_view fallback) {
  if (!loading_) {
    // After a failed write the later strings are skipped, so result_ keeps that failure instead of
    // a later success.
    if (bag_ && result_.ok())
      result_ = bag_->write(name, Variant::bstr(value));
    return;
  }
  // The fallback goes in first, so a missing bag, a missing value and one of another type all end
  // with it. Loading a string leaves result_ untouched.
  value = std::string(fallback);
  if (!bag_)
    return;
  Result<Variant> stored = bag_->read(name);
  if (stored.ok() && stored.value().type() == VarType::kBstr)
    value = stored.value().as_bstr();
}

ControlBase::ControlBase(ModuleUsage& usage) : core_(usage) {}

ControlBase::~ControlBase() {
  // The derived part is already destroyed here, so messages sent now reach ControlBase's own
  // on_message. A control that must handle WM_DESTROY itself has to lose its window earlier, as
  // close does.
  destroy_window();
}

Result<void*> ControlBase::query_interface(const Guid& iid) {
  // Each base sits at its own address inside the object, so the cast must name the very interface
  // asked for before the pointer becomes void*. Unknown is answered through Dispatch because COM
  // identifies an object by one constant Unknown pointer.
  void* found = nullptr;
  if (iid == Unknown::kIid || iid == Dispatch::kIid)
    found = static_cast<Dispatch*>(this);
  else if (iid == OleControl::kIid)
    found = static_cast<OleControl*>(this);
  else if (iid == PersistPropertyBag::kIid)
    found = static_cast<PersistPropertyBag*>(this);
  else if (iid == ConnectionPointContainer::kIid)
    found = static_cast<ConnectionPointContainer*>(this);
  else if (iid == SpecifyPropertyPages::kIid)
    found = static_cast<SpecifyPropertyPages*>(this);
  if (!found)
    return no_interface(iid);
  // This reference belongs to the caller, who gives it back with release.
  add_ref();
  return found;
}

uint32_t ControlBase::release() {
  // The destructor is protected: only the last release deletes.
  const uint32_t left = core_.release();
  if (left == 0)
    delete this;
  return left;
}

Result<const TypeInterface*> ControlBase::get_type_info(uint32_t locale) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  TypeLibCache* cache = get_type_lib_cache();
  if (cache == nullptr)
    return com_error(kENotImpl, "the control offers no type information");
  const TypeLibrary* library = cache->lookup(locale);
  // On a miss the library is loaded and cached for later calls. A failed load returns before the
  // cache is touched, so the next call tries again.
  if (library == nullptr) {
    ATELION_ASSIGN_OR_RETURN(library, get_type_lib(locale));
    cache->cache(locale, library);
  }
  for (const TypeInterface& type : library->interfaces) {
    // The answer points into the library's own list, so it is valid only while that library stays
    // loaded and its list unchanged.
    if (!type.events)
      return &type;
  }
  return com_error(kTypeElementNotFound,
                   "type library " + library->name + " has no dispatch interface");
}

Result<const TypeLibrary*> ControlBase::get_type_lib(uint32_t locale) {
  (void)locale;
  return com_error(kENotImpl, "the control has no type library");
}

Result<DispId> ControlBase::get_id_of_name(std::string_view name) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  return dispatch_table().id_of_name(name);
}

Result<Variant> ControlBase::invoke(DispId id, uint16_t flags, std::span<const Variant> args,
                                    unsigned* arg_error) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  // The call may release the container's last other reference (a close from a handler).
  ComPtr<Dispatch> keep = ComPtr<Dispatch>::share(this);
  return dispatch_table().invoke(id, flags, args, arg_error);
}

Result<void> ControlBase::set_client_site(ClientSite* site) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  site_ = ComPtr<ClientSite>::share(site);
  // Setting nullptr lets the site go without calling the hook, so a control never receives a null
  // site there.
  if (site)
    on_set_client_site(site);
  return Success{};
}

bool ControlBase::create_window(const InPlacePlacement& placement) {
  if (window_) {
    place_window(placement);
    return true;
  }
  window_ = std::make_unique<Window>(*this);
  win::CreateParams params;
  params.class_name = "AfxOleControl";
  params.title = placement.name;
  params.style = placement.style;
  params.parent = placement.parent;
  params.rect = placement.rect;
  // WM_CREATE comes inside create(): window_ is set, so the control sees its window.
  Result<void> made = window_->create(params, placement.id);
  if (!made.ok()) {
    // Dropping the object makes window_ empty again, so a later activation can start afresh.
    window_.reset();
    return false;
  }
  // A new window hears its size, as one made by the system does after WM_CREATE.
  window_->send(win::WM_SIZE, 0,
                ui::make_point_lparam(placement.rect.width(), placement.rect.height()));
  return true;
}

void ControlBase::place_window(const InPlacePlacement& placement) {
  const Hwnd self = window_->hwnd();
  // Without a new parent nothing is changed: activating again in the same host leaves the window's
  // position and size alone, whatever rectangle the placement holds.
  if (placement.parent == kNoWindow || win::get_parent(self) == placement.parent)
    return;
  // A window made before activation (on the desktop) moves into the host that activates
  // it, as a child at the host's place, so that it is the host's from then on.
  (void)win::set_style(self, win::get_style(self) & ~win::WS_POPUP).ok();  // our own window
  if (!win::set_parent(self, placement.parent).ok())
    return;
  // Follows set_parent so that the rectangle is applied under the new host.
  window_->move(placement.rect);
  // Shown only when the placement asks for it; a window made hidden otherwise stays hidden.
  if (placement.style & win::WS_VISIBLE)
    win::show_window(self, win::SW_SHOW);
}

void ControlBase::destroy_window() {
  // WM_DESTROY handlers may ask again: the first call does it.
  if (!window_ || destroying_)
    return;
  destroying_ = true;
  // The system destroys child windows with their parent, so the handle may be gone already; then
  // only the object is dropped.
  if (win::is_window(window_->hwnd())) {
    Result<void> destroyed = window_->destroy();
    (void)destroyed.ok();  // a window of this thread, alive: it goes
  }
  // Comes after the destruction, because default_message still needs window_ for the messages sent
  // during it.
  window_.reset();
  destroying_ = false;
}

Result<void> ControlBase::do_verb(int verb, const InPlacePlacement& placement) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  if (closed_)
    return com_error(kEUnexpected, "the control is closed");
  switch (verb) {
    case kVerbPrimary:
    case kVerbShow:
    case kVerbInPlaceActivate:
    case kVerbUiActivate:
      if (!create_window(placement))
        return com_error(kEFail, "the control's window could not be made");
      return Success{};
    case kVerbProperties: {
      ComPtr<Dispatch> self = ComPtr<Dispatch>::share(this);
      const ComPtr<Dispatch> objects[] = {self};
      const std::vector<Guid> page_ids = pages();
      // Without a host window the control's own window owns the frame, or none does when the
      // control has no window yet.
      const Hwnd owner = placement.parent != kNoWindow ? placement.parent : window();
      return show_property_frame(owner, properties_caption(), objects, page_ids);
    }
    default:
      return com_error(static_cast<Hresult>(0x80040000), "no verb " + std::to_string(verb));
  }
}

Result<void> ControlBase::close(SaveOption option) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  if (closed_)
    return Success{};
  // Set before any handler runs, so a close called from inside one returns success at once.
  closed_ = true;
  // A handler may release the container's last reference; this one keeps the object alive until
  // the function ends.
  ComPtr<Dispatch> keep = ComPtr<Dispatch>::share(this);
  on_close(option);
  destroy_window();
  return Success{};
}

ui::Window* ControlBase::control_window() const {
  return window_.get();
}

Hwnd ControlBase::window() {
  return window_ ? window_->hwnd() : kNoWindow;
}

LResult ControlBase::on_message(Uint message, WParam wparam, LParam lparam) {
  return default_message(message, wparam, lparam);
}

LResult ControlBase::default_message(Uint message, WParam wparam, LParam lparam) {
  // Answers 0 when there is no window to handle the message.
  return window_ ? window_->base_proc(message, wparam, lparam) : 0;
}

Result<void> ControlBase::init_new() {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  PropExchange px(nullptr, true);
  do_prop_exchange(px);
  return px.result();
}

Result<void> ControlBase::load(PropertyBag& bag) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  PropExchange px(&bag, true);
  do_prop_exchange(px);
  return px.result();
}

Result<void> ControlBase::save(PropertyBag& bag, bool, bool) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  PropExchange px(&bag, false);
  do_prop_exchange(px);
  return px.result();
}

Result<ComPtr<ConnectionPoint>> ControlBase::find_connection_point(const Guid& iid) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  EventSource* source = event_source(iid);
  if (!source)
    return com_error(kConnectNoConnection, "no outgoing interface " + to_text(iid));
  return make_connection_point(*static_cast<Dispatch*>(this), *source);
}

// Both functions hold the control by reference, so a table with this member must not be used after
// the control is gone.
DispatchMember stock_text_member(ControlBase& control) {
  return DispatchMember::make_property(
      "Text", kDispIdText, VarType::kBstr,
      [&control]() -> Result<Variant> { return Variant::bstr(control.stock_text()); },
      [&control](const Variant& value) -> Result<void> {
        // No type check is needed here when the call comes through DispatchTable::invoke, which
        // refuses anything but a kBstr value first.
        control.stock_text() = value.as_bstr();
        return Success{};
      });
}

}  // namespace platform::com
