// What a module's property page builds on (the framework's property page class): a
// child dialog from a template, whose values are exchanged with dispatch properties of
// the objects by name (DDP): read from the first object when the page is shown, put to
// every object when it is applied.
// Thread: the apartment thread that made it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/interfaces.h"
#include "platform/ui/dialogs/data_exchange.h"

namespace platform::com {

class PropertyPageBase : public PropertyPage {
 public:
  // The template must be a child dialog (WS_CHILD).
  PropertyPageBase(ModuleUsage& usage, int template_id, std::string title);

  Result<void*> query_interface(const Guid& iid) override;
  uint32_t add_ref() override { return core_.add_ref(); }
  uint32_t release() override;
  std::string title() override { return title_; }
  win::Rect page_rect() override;
  Result<void> set_objects(std::span<const ComPtr<Dispatch>> objects) override;
  Result<void> activate(Hwnd parent, const win::Rect& rect) override;
  Result<void> apply() override;
  Result<void> deactivate() override;
  Hwnd window() override;

  // The page's dialog while active, else nullptr.
  ui::Dialog* dialog() const;

 protected:
  ~PropertyPageBase() override;
  // Exchanges the page's members with its controls (ddx_*) and properties (ddp_*).
  virtual void do_data_exchange(ui::DataExchange& dx) { (void)dx; }
  // The controls are made; fill lists here, before the first exchange.
  virtual void on_init_page(ui::Dialog& dialog) { (void)dialog; }
  // A combo box's index as the I4 property `property` of the objects.
  void ddp_cb_index(ui::DataExchange& dx, int id, int& member, std::string_view property);

 private:
  class PageDialog;
  ObjectCore core_;
  int template_id_;
  std::string title_;
  std::vector<ComPtr<Dispatch>> objects_;
  std::unique_ptr<PageDialog> dialog_;
  Result<void> failure_ = Success{};
};

}  // namespace platform::com
