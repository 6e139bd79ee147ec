// The class factory of one class of a module: makes `Object` (default-constructible, one
// reference held by its maker) and answers it as the interface asked for. Header only, so
// each module instantiates it with its own usage count.
// Thread: the apartment thread that asks for objects.
#pragma once

#include "platform/com/interfaces.h"

namespace platform::com {

template <class Object>
class ClassFactoryFor final : public ClassFactory {
 public:
  explicit ClassFactoryFor(ModuleUsage& usage) : usage_(usage), core_(usage) {}

  Result<void*> query_interface(const Guid& iid) override {
    if (iid != Unknown::kIid && iid != ClassFactory::kIid)
      return no_interface(iid);
    add_ref();
    return static_cast<void*>(static_cast<ClassFactory*>(this));
  }
  uint32_t add_ref() override { return core_.add_ref(); }
  uint32_t release() override { return release_object(this, core_); }
  Result<void*> create_instance(Unknown* outer, const Guid& iid) override {
    if (outer)
      return com_error(kClassNoAggregation, "no class here aggregates");
    auto* object = new Object();
    Result<void*> found = object->query_interface(iid);
    object->release();
    return found;
  }
  Result<void> lock_server(bool lock) override {
    lock ? usage_.add() : usage_.remove();
    return Success{};
  }

 private:
  ModuleUsage& usage_;
  ObjectCore core_;
};

// What DllGetClassObject answers for a factory just made: the interface asked for, or
// the factory's own refusal.
inline Hresult answer_class_object(ClassFactory* factory, const Guid& iid, void** out) {
  Result<void*> found = factory->query_interface(iid);
  factory->release();
  if (!found.ok())
    return hresult_of(found.error());
  *out = found.value();
  return kSOk;
}

}  // namespace platform::com
