// Owning smart pointers for GLib, GObject and friends: the right unref as the deleter.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <string>

namespace gradeloom {

// An owning pointer for a C handle released by `release` (called only on a handle, never on
// null): `CPtr<GDateTime, g_date_time_unref>`.
template <typename T, auto release>
struct CRelease {
  void operator()(T* p) const noexcept {
    if (p) release(p);
  }
};
template <typename T, auto release>
using CPtr = std::unique_ptr<T, CRelease<T, release>>;

struct GObjectUnref {
  void operator()(gpointer p) const noexcept {
    if (p) g_object_unref(p);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference that the caller owns (a "transfer full" return value).
template <typename T>
GObjectPtr<T> adopt(T* p) {
  return GObjectPtr<T>(p);
}

// Memory from g_malloc: texts and arrays a GLib call hands over.
template <typename T>
using GFreePtr = CPtr<T, g_free>;
using GCharPtr = GFreePtr<char>;
using GBytesPtr = CPtr<GBytes, g_bytes_unref>;
using GUriPtr = CPtr<GUri, g_uri_unref>;
using GDateTimePtr = CPtr<GDateTime, g_date_time_unref>;
using GVariantPtr = CPtr<GVariant, g_variant_unref>;

// Collects a GError from a C call: `GErrorSlot err; f(..., err.out()); if (err) ...`.
class GErrorSlot {
 public:
  GError** out() { return &raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  std::string message() const { return raw_ ? raw_->message : std::string(); }
  const GError* get() const { return raw_; }
  ~GErrorSlot() {
    if (raw_) g_error_free(raw_);
  }
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;

 private:
  GError* raw_ = nullptr;
};

inline std::string takeString(char* s) {
  GCharPtr owned(s);
  return s ? std::string(s) : std::string();
}

}  // namespace gradeloom
