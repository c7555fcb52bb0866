// What an object that starts asynchronous work owns, so that the work never reaches it after
// it is gone: connections that end with it, and a token that a coroutine checks after each wait
// before it touches its owner again. This is the one way a screen is asked whether it is still
// there. Work that should stop early when its screen goes (a course's load) holds a
// GCancellable of its own, cancelled by the screen.
#pragma once

#include <sigc++/sigc++.h>

#include <memory>
#include <vector>

namespace gradeloom {

class Lifetime {
 public:
  // Tells whether the owner still exists; cheap to copy into a coroutine.
  class Token {
   public:
    explicit operator bool() const { return !owner_.expired(); }

   private:
    friend class Lifetime;
    explicit Token(std::weak_ptr<const int> owner) : owner_(std::move(owner)) {}
    std::weak_ptr<const int> owner_;
  };

  Lifetime() = default;
  ~Lifetime() {
    anchor_.reset();
    for (sigc::connection& connection : connections_) connection.disconnect();
  }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  Token token() const { return Token(anchor_); }
  // Keeps a signal or timer connection until the owner goes.
  void keep(sigc::connection connection) { connections_.push_back(std::move(connection)); }

 private:
  std::shared_ptr<const int> anchor_ = std::make_shared<const int>(0);
  std::vector<sigc::connection> connections_;
};

}  // namespace gradeloom
