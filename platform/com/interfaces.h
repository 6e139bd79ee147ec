// The interfaces that hosts, controls and their modules speak besides IDispatch: class
// factories, the site and service provider a container gives, the control's object and
// in-place part, persistence in a property bag, property pages, connection points.
// Thread: every call on an object's apartment thread; the header of each interface says
// who calls it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/win/types.h"

namespace platform::com {

using win::Hwnd;
using win::kNoWindow;
using win::LParam;
using win::LResult;
using win::Uint;
using win::WParam;

// What DllGetClassObject gives: makes the objects of one class (IClassFactory).
class ClassFactory : public Unknown {
 public:
  static constexpr Guid kIid{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // CLASS_E_NOAGGREGATION when `outer` is given (no class here aggregates).
  virtual Result<void*> create_instance(Unknown* outer, const Guid& iid) = 0;
  // Keeps the module loaded while locked.
  virtual Result<void> lock_server(bool lock) = 0;
};

// IServiceProvider: services by service id, each as an interface.
class ServiceProvider : public Unknown {
 public:
  static constexpr Guid kIid{
      0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
  virtual Result<void*> query_service(const Guid& service, const Guid& iid) = 0;
};

// Services a browser offers to a control placed in a page (SID_STopLevelBrowser, whose
// IWebBrowserApp marks the page case).
inline constexpr Guid kSidTopLevelBrowser{
    0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
inline constexpr Guid kIidWebBrowserApp{
    0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The container's side of one control (IOleClientSite with its in-place site).
// Called by the control.
class ClientSite : public Unknown {
 public:
  static constexpr Guid kIid{0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The window the control lies in.
  virtual Hwnd container_window() = 0;
};

// OLEIVERB_*.
inline constexpr int kVerbPrimary = 0;
inline constexpr int kVerbShow = -1;
inline constexpr int kVerbInPlaceActivate = -5;
inline constexpr int kVerbUiActivate = -4;
inline constexpr int kVerbProperties = -7;

// OLECLOSE_*.
enum class SaveOption : uint32_t { kSaveIfDirty = 0, kNoSave = 1, kPromptSave = 2 };

// Where and as what a control's window is made when it is activated in place.
struct InPlacePlacement {
  Hwnd parent = kNoWindow;
  win::Rect rect;  // in the parent's client coordinates
  int id = 0;
  std::string name;              // the window's text
  win::Uint style = 0x50000000;  // WS_CHILD | WS_VISIBLE
};

// The control as an embedded object (IOleObject with IOleInPlaceObject). Called by the
// container.
class OleControl : public Unknown {
 public:
  static constexpr Guid kIid{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The site, or nullptr to let go of it.
  virtual Result<void> set_client_site(ClientSite* site) = 0;
  // kVerbInPlaceActivate (and kVerbShow, kVerbUiActivate) make the window as `placement`
  // says when there is none; kVerbProperties shows the property pages owned by
  // placement.parent. OLEOBJ_E_NOVERB (0x80040000) for any other verb.
  virtual Result<void> do_verb(int verb, const InPlacePlacement& placement) = 0;
  // Destroys the window and lets go of the site; a second call does nothing.
  virtual Result<void> close(SaveOption option) = 0;
  // The control's window, or kNoWindow before activation and after close.
  virtual Hwnd window() = 0;
};

// IPropertyBag: named values the container keeps for a control.
class PropertyBag : public Unknown {
 public:
  static constexpr Guid kIid{
      0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  // E_INVALIDARG when the bag holds no value of this name (case ignored).
  virtual Result<Variant> read(std::string_view name) = 0;
  virtual Result<void> write(std::string_view name, const Variant& value) = 0;
};

// IPersistPropertyBag. Called by the container before activation (init_new or load).
class PersistPropertyBag : public Unknown {
 public:
  static constexpr Guid kIid{
      0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  virtual Result<void> init_new() = 0;
  virtual Result<void> load(PropertyBag& bag) = 0;
  virtual Result<void> save(PropertyBag& bag, bool clear_dirty, bool save_all) = 0;
};

// ISpecifyPropertyPages.
class SpecifyPropertyPages : public Unknown {
 public:
  static constexpr Guid kIid{
      0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual std::vector<Guid> pages() = 0;
};

// IPropertyPage: one page of a property frame. Called by the frame in this order:
// set_objects, activate, then apply any number of times, deactivate.
class PropertyPage : public Unknown {
 public:
  static constexpr Guid kIid{
      0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual std::string title() = 0;
  // The page's size in pixels.
  virtual win::Rect page_rect() = 0;
  virtual Result<void> set_objects(std::span<const ComPtr<Dispatch>> objects) = 0;
  // Makes the page's window as a child of `parent` at `rect`, filled from the objects.
  virtual Result<void> activate(Hwnd parent, const win::Rect& rect) = 0;
  // Writes the page's values into the objects.
  virtual Result<void> apply() = 0;
  virtual Result<void> deactivate() = 0;
  virtual Hwnd window() = 0;
};

// IConnectionPoint: the sinks of one outgoing interface.
class ConnectionPoint : public Unknown {
 public:
  static constexpr Guid kIid{
      0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual Guid interface_id() = 0;
  // The sink must answer the outgoing interface (or IDispatch for a dispatch interface):
  // CONNECT_E_CANNOTCONNECT otherwise. Answers the cookie for unadvise.
  virtual Result<uint32_t> advise(Unknown& sink) = 0;
  // CONNECT_E_NOCONNECTION for a cookie not given out.
  virtual Result<void> unadvise(uint32_t cookie) = 0;
};

// IConnectionPointContainer.
class ConnectionPointContainer : public Unknown {
 public:
  static constexpr Guid kIid{
      0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  // CONNECT_E_NOCONNECTION when the object has no such outgoing interface.
  virtual Result<ComPtr<ConnectionPoint>> find_connection_point(const Guid& iid) = 0;
};

}  // namespace platform::com
