// What an object that starts asynchronous work owns, so that the work never reaches it after
// it is gone: a GCancellable cancelled when it goes (operations started with it end early),
// connections that end with it, and a token that a coroutine checks after each wait before it
// touches its owner again.
#pragma once

#include <gio/gio.h>
#include <sigc++/sigc++.h>

#include <memory>
#include <vector>

#include "app/platform/gobject_ptr.h"

namespace gradeloom {

class Lifetime {
 public:
  // Tells whether the owner still exists; cheap to copy into a coroutine.
  class Token {
   public:
    bool alive() const { return !owner_.expired(); }
    explicit operator bool() const { return alive(); }

   private:
    friend class Lifetime;
    explicit Token(std::weak_ptr<const int> owner) : owner_(std::move(owner)) {}
    std::weak_ptr<const int> owner_;
  };

  Lifetime() : cancellable_(adopt(g_cancellable_new())) {}
  ~Lifetime() {
    anchor_.reset();
    g_cancellable_cancel(cancellable_.get());
    for (sigc::connection& connection : connections_) connection.disconnect();
  }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Token token() const { return Token(anchor_); }
  GCancellable* cancellable() const { return cancellable_.get(); }
  // Keeps a signal or timer connection until the owner goes.
  void keep(sigc::connection connection) { connections_.push_back(std::move(connection)); }

 private:
  std::shared_ptr<const int> anchor_ = std::make_shared<const int>(0);
  GObjectPtr<GCancellable> cancellable_;
  std::vector<sigc::connection> connections_;
};

}  // namespace gradeloom
