#pragma once

#include <glib-object.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace velmora {

// Owns one reference to a GLib or WebKit value and drops it with the type's own unref
// function. With a ref function the owner can be copied (each copy holds a reference of its
// own); without one it can only be moved.
template <class T, auto Unref, auto Ref = nullptr>
class Owned {
  static constexpr bool shareable = !std::is_null_pointer_v<decltype(Ref)>;

 public:
  Owned() = default;
  // Takes over a reference the caller already owns (a "transfer full" result).
  static Owned adopt(T* value) { return Owned(value); }
  // Adds a reference of its own.
  static Owned share(T* value) requires shareable {
    if (value) Ref(value);
    return Owned(value);
  }

  Owned(const Owned& other) requires shareable : value_(other.value_) {
    if (value_) Ref(value_);
  }
  Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
  Owned& operator=(Owned other) noexcept {
    std::swap(value_, other.value_);
    return *this;
  }
  ~Owned() { reset(); }

  T* get() const { return value_; }
  T* operator->() const { return value_; }
  // Gives the reference up to a callee that takes it over ("transfer full" parameters).
  [[nodiscard]] T* release() { return std::exchange(value_, nullptr); }
  void reset() {
    if (T* value = std::exchange(value_, nullptr)) Unref(value);
  }
  // For out-parameters such as GError**: drops what is held and lends the slot.
  T** out() {
    reset();
    return &value_;
  }
  explicit operator bool() const { return value_ != nullptr; }

 private:
  explicit Owned(T* value) : value_(value) {}
  T* value_ = nullptr;
};

template <class T>
using GRef = Owned<T, g_object_unref, g_object_ref>;
using GErrorPtr = Owned<GError, g_error_free>;
using GCharPtr = Owned<char, g_free>;
using GBytesPtr = Owned<GBytes, g_bytes_unref, g_bytes_ref>;
using GMainLoopPtr = Owned<GMainLoop, g_main_loop_unref, g_main_loop_ref>;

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
