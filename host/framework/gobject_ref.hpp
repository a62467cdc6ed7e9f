#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace velmora {

// Owns one reference to a GObject-derived instance.
template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" result).
  static GRef adopt(T* object) { return GRef(object); }
  // Adds a reference of its own.
  static GRef share(T* object) {
    if (object) g_object_ref(object);
    return GRef(object);
  }
  GRef(const GRef& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  T* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

// GLib callbacks carry their state as a user-data pointer. These hand an owned object over
// to GLib and take it back, in the callback or in the destroy notify that GLib calls.
template <class T>
gpointer give_to_glib(std::unique_ptr<T> owned) {
  return owned.release();
}

template <class T>
std::unique_ptr<T> take_from_glib(gpointer data) {
  return std::unique_ptr<T>(static_cast<T*>(data));
}

template <class T>
void free_from_glib(gpointer data) {
  take_from_glib<T>(data);
}

template <class T>
void free_from_closure(gpointer data, GClosure*) {
  take_from_glib<T>(data);
}

}  // namespace velmora
