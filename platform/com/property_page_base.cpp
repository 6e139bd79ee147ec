/*
 * Runs a property page as a modeless child dialog and moves values between its controls and the
 * dispatch properties of the objects. The objects must be set before activate, because the
 * dialog's first exchange reads from them. Apply runs the same exchange in the saving direction.
 * The exchange hook returns nothing, so a property that cannot be put is noted in failure_, which
 * apply clears beforehand and answers afterwards.
 */
#include "platform/com/property_page_base.h"

#include "platform/ui/dialogs/resources.h"

namespace platform::com {

class PropertyPageBase::PageDialog final : public ui::Dialog {
 public:
  PageDialog(PropertyPageBase& page, int template_id, Hwnd parent)
      : ui::Dialog(template_id, parent), page_(page) {}

 protected:
  void do_data_exchange(ui::DataExchange& dx) override { page_.do_data_exchange(dx); }
  bool on_init_dialog() override {
    // Lists are filled before the base class goes on to the first exchange, as a combo box can
    // only select an index it already has.
    page_.on_init_page(*this);
    return ui::Dialog::on_init_dialog();
  }

 private:
  PropertyPageBase& page_;
};

PropertyPageBase::PropertyPageBase(ModuleUsage& usage, int template_id, std::string title)
    : core_(usage), template_id_(template_id), title_(std::move(title)) {}

// Defined here, where PageDialog is complete, because the unique_ptr needs the whole type to
// delete it.
PropertyPageBase::~PropertyPageBase() = default;

Result<void*> PropertyPageBase::query_interface(const Guid& iid) {
  if (iid != Unknown::kIid && iid != PropertyPage::kIid)
    return no_interface(iid);
  add_ref();
  return static_cast<void*>(static_cast<PropertyPage*>(this));
}

uint32_t PropertyPageBase::release() {
  // The destructor is protected: only the last release deletes.
  const uint32_t left = core_.release();
  if (left == 0)
    delete this;
  return left;
}

win::Rect PropertyPageBase::page_rect() {
  std::optional<ui::DialogTemplate> found = ui::find_dialog(template_id_);
  if (!found)
    return {};
  const ui::BaseUnits units = ui::dialog_base_units(ui::dialog_font(*found));
  // Turns dialog units into pixels: a template of 180 by 90 with base units of 8 and 16 gives 180
  // * 8 / 4 = 360 by 90 * 16 / 8 = 180.
  return {0, 0, found->rect.cx * units.x / 4, found->rect.cy * units.y / 8};
}

Result<void> PropertyPageBase::set_objects(std::span<const ComPtr<Dispatch>> objects) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  objects_.assign(objects.begin(), objects.end());
  return Success{};
}

Result<void> PropertyPageBase::activate(Hwnd parent, const win::Rect& rect) {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  // Stored before the window is made, so dialog() already answers it while the page fills its
  // lists and runs its first exchange.
  dialog_ = std::make_unique<PageDialog>(*this, template_id_, parent);
  // The page's values come from the objects as the dialog starts (its first exchange).
  ATELION_RETURN_IF_ERROR(dialog_->create_modeless());
  dialog_->move(rect);
  dialog_->show(true);
  return failure_;
}

Result<void> PropertyPageBase::apply() {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  if (!dialog_)
    return com_error(kEUnexpected, "the page is not active");
  failure_ = Success{};
  if (!dialog_->update_data(true))
    return com_error(kEFail, "a value of the page failed its check");
  return failure_;
}

Result<void> PropertyPageBase::deactivate() {
  ATELION_RETURN_IF_ERROR(core_.check_apartment());
  // Destroys the page's dialog, and a second call changes nothing. The objects stay held, so the
  // page can be activated again without setting them anew.
  dialog_.reset();
  return Success{};
}

Hwnd PropertyPageBase::window() {
  return dialog_ ? dialog_->hwnd() : kNoWindow;
}

ui::Dialog* PropertyPageBase::dialog() const {
  return dialog_.get();
}

// The order turns with the direction: loading reads the property into the member before the
// control takes it, saving takes the control's index before the put. A property that cannot be
// read or is not an I4 leaves the member unchanged, and the control then shows that value.
void PropertyPageBase::ddp_cb_index(ui::DataExchange& dx, int id, int& member,
                                    std::string_view property) {
  if (!dx.saving() && !objects_.empty()) {
    Result<Variant> value =
        invoke_by_name(*objects_.front().get(), property, kDispatchPropertyGet, {});
    if (value.ok() && value.value().type() == VarType::kI4)
      member = value.value().as_i4();
  }
  ui::ddx_cb_index(dx, id, member);
  if (!dx.saving())
    return;
  const Variant put[] = {Variant::i4(member)};
  // One object refusing the value does not keep the others from getting it; only the first error
  // is kept.
  for (const ComPtr<Dispatch>& object : objects_) {
    Result<Variant> done = invoke_by_name(*object.get(), property, kDispatchPropertyPut, put);
    if (!done.ok() && failure_.ok())
      failure_ = done.error();
  }
}

}  // namespace platform::com
