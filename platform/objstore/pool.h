// Memory pool: owns every record and text made for one run of object-storage requests.
//
// Records and texts are made in a pool and handed out as plain pointers and views; they
// stay valid until the pool is destroyed, which frees them all at once. Callers create
// one pool per file (or per dialog run) and destroy it at the end, so nothing made for a
// request needs its own release. Move-only; moving keeps every pointer valid.
// Thread: one pool belongs to one thread at a time.
#pragma once

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::objstore {

class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  Pool(Pool&&) noexcept = default;
  Pool& operator=(Pool&&) noexcept = default;
  ~Pool();

  // A new T that lives as long as the pool.
  template <class T, class... Args>
  T* make(Args&&... args) {
    auto node = std::make_unique<Holder<T>>(std::forward<Args>(args)...);
    T* value = &node->value;
    nodes_.push_back(std::move(node));
    return value;
  }

  // A zero-terminated copy of `text` that lives as long as the pool.
  const char* strdup(std::string_view text);

 private:
  struct Node {
    virtual ~Node() = default;
  };
  template <class T>
  struct Holder final : Node {
    template <class... Args>
    explicit Holder(Args&&... args) : value(std::forward<Args>(args)...) {}
    T value;
  };

  std::vector<std::unique_ptr<Node>> nodes_;
};

}  // namespace platform::objstore
