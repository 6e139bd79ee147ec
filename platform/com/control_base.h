// What a control of a module builds on (the framework's control class): the object
// with its dispatch, embedding, persistence, property-page and connection-point
// interfaces, its window made at in-place activation, and the property exchange with a
// bag. A control derives from it and supplies its dispatch table, its window's
// messages, its properties and its pages.
//
// Life: made by its module's factory; the container sets the site, loads or starts the
// properties, activates it in place (the window is made: on_create), calls it, closes it
// (the window goes: on_destroy, then on_close) and releases it.
// Thread: the apartment thread that made it; every interface call from another thread
// answers RPC_E_WRONG_THREAD.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/event_source.h"
#include "platform/com/interfaces.h"
#include "platform/com/type_library.h"
#include "platform/ui/windows/window.h"

namespace platform::com {

class PropertyBag;

// One exchange of persisted properties with a bag (DoPropExchange): loading fills the
// members (a missing value gives the default), saving writes them.
class PropExchange {
 public:
  // `bag` nullptr while loading: every member takes its default (a new control).
  PropExchange(PropertyBag* bag, bool loading) : bag_(bag), loading_(loading) {}
  bool loading() const { return loading_; }
  // "_Version": major in the high word, minor in the low (65536 is 1.0). While loading,
  // *version gets the stored one (the current one when none is stored).
  void exchange_version(uint32_t* version, uint32_t current);
  void exchange_string(std::string_view name, std::string& value, std::string_view fallback);
  // The first failure of the exchange.
  Result<void> result() const { return result_; }

 private:
  PropertyBag* bag_;
  bool loading_;
  Result<void> result_ = Success{};
};

class ControlBase : public Dispatch,
                    public OleControl,
                    public PersistPropertyBag,
                    public ConnectionPointContainer,
                    public SpecifyPropertyPages {
 public:
  explicit ControlBase(ModuleUsage& usage);

  // Unknown
  Result<void*> query_interface(const Guid& iid) override;
  uint32_t add_ref() override { return core_.add_ref(); }
  uint32_t release() override;
  // Dispatch
  Result<DispId> get_id_of_name(std::string_view name) override;
  Result<Variant> invoke(DispId id, uint16_t flags, std::span<const Variant> args,
                         unsigned* arg_error) override;
  // The description of the control's dispatch interface (the library's first interface
  // that is not an event interface): from the control's type-library cache when it holds
  // the locale's library, else loaded by get_type_lib and cached.
  Result<const TypeInterface*> get_type_info(uint32_t locale) override;
  // OleControl
  Result<void> set_client_site(ClientSite* site) override;
  Result<void> do_verb(int verb, const InPlacePlacement& placement) override;
  Result<void> close(SaveOption option) override;
  Hwnd window() override;
  // PersistPropertyBag
  Result<void> init_new() override;
  Result<void> load(PropertyBag& bag) override;
  Result<void> save(PropertyBag& bag, bool clear_dirty, bool save_all) override;
  // ConnectionPointContainer
  Result<ComPtr<ConnectionPoint>> find_connection_point(const Guid& iid) override;
  // SpecifyPropertyPages: none unless the control names some.
  std::vector<Guid> pages() override { return {}; }

  ClientSite* client_site() const { return site_.get(); }
  // The control's window as a kit window (nullptr without one).
  ui::Window* control_window() const;
  // The stock Text property's value.
  std::string& stock_text() { return stock_text_; }
  // Makes the window now as `placement` says (also used by a control that needs its
  // window before activation); a window that exists already moves into the placement's
  // parent at its place. Answers whether the window exists afterwards.
  bool create_window(const InPlacePlacement& placement);
  void destroy_window();

 protected:
  ~ControlBase() override;

  virtual const DispatchTable& dispatch_table() const = 0;
  // The framework's type-library pair (GetTypeLibCache, GetTypeLib): the cache of the
  // control's module, and the load of its library for a locale. Without a cache the
  // control offers no type information (E_NOTIMPL).
  virtual TypeLibCache* get_type_lib_cache() { return nullptr; }
  virtual Result<const TypeLibrary*> get_type_lib(uint32_t locale);
  // The outgoing interface `iid`, or nullptr.
  virtual EventSource* event_source(const Guid& iid) {
    (void)iid;
    return nullptr;
  }
  virtual void do_prop_exchange(PropExchange& px) { (void)px; }
  virtual void on_set_client_site(ClientSite* site) { (void)site; }
  // The window's messages; the default gives them to the kit window's own handling.
  // WM_CREATE answering -1 cancels the window.
  virtual LResult on_message(Uint message, WParam wparam, LParam lparam);
  LResult default_message(Uint message, WParam wparam, LParam lparam);
  virtual void on_draw(ui::Canvas& canvas, const win::Rect& bounds) {
    (void)canvas;
    (void)bounds;
  }
  // After the window went, before the site is let go.
  virtual void on_close(SaveOption option) { (void)option; }
  // The property frame's caption.
  virtual std::string properties_caption() const { return "属性"; }

 private:
  class Window;
  void place_window(const InPlacePlacement& placement);
  ObjectCore core_;
  ComPtr<ClientSite> site_;
  std::unique_ptr<Window> window_;
  std::string stock_text_;
  bool closed_ = false;
  bool destroying_ = false;
};

// The stock Text property (DISPID_TEXT) as a member of a dispatch table.
inline constexpr DispId kDispIdText = -517;
inline constexpr DispId kDispIdAboutBox = -552;
DispatchMember stock_text_member(ControlBase& control);

}  // namespace platform::com
