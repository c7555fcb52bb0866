// Awaiters that resume a coroutine from a GLib callback.
#pragma once

#include <gio/gio.h>

#include <coroutine>
#include <functional>
#include <memory>

#include "app/platform/gobject_ptr.h"

namespace gradeloom {

// Awaits a GIO-style asynchronous call. `start` receives the callback and its data and must
// start the call; co_await yields the GAsyncResult for the matching _finish function.
//
//   auto result = co_await AsyncCall([&](GAsyncReadyCallback cb, gpointer data) {
//     g_file_load_contents_async(file, nullptr, cb, data);
//   });
class AsyncCall {
 public:
  using Starter = std::function<void(GAsyncReadyCallback, gpointer)>;
  explicit AsyncCall(Starter start) : start_(std::move(start)) {}

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    waiting_ = waiting;
    start_(&AsyncCall::onReady, this);
  }
  GObjectPtr<GAsyncResult> await_resume() { return std::move(result_); }

 private:
  static void onReady(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<AsyncCall*>(data);
    self->result_ = GObjectPtr<GAsyncResult>(G_ASYNC_RESULT(g_object_ref(result)));
    self->waiting_.resume();
  }

  Starter start_;
  std::coroutine_handle<> waiting_;
  GObjectPtr<GAsyncResult> result_;
};

// Resumes on the next main-loop iteration (lets pending callbacks run first).
class Yield {
 public:
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    waiting_ = waiting;
    g_idle_add(&Yield::onIdle, this);
  }
  void await_resume() const noexcept {}

 private:
  static gboolean onIdle(gpointer data) {
    static_cast<Yield*>(data)->waiting_.resume();
    return G_SOURCE_REMOVE;
  }
  std::coroutine_handle<> waiting_;
};

}  // namespace gradeloom
