// The stack of pages shown in the window: the home page at the bottom, pages pushed on top.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/widgets/focus_memory.h"
#include "app/widgets/page.h"

namespace gradeloom {

class Navigator : public Gtk::Stack {
 public:
  Navigator();
  ~Navigator() override;

  // Shows `page` on top of the others; the navigator owns it.
  Page& push(std::unique_ptr<Page> page);
  // Closes the top page (never the bottom one).
  void pop();
  // Closes this page wherever it is in the stack; nothing when it is not there.
  void remove(Page& page);
  // Called with each page as it is pushed, before it shows (the root adds the window's menu).
  std::function<void(Page&)> onPush;
  Page* top() const { return pages_.empty() ? nullptr : pages_.back().get(); }
  std::size_t depth() const { return pages_.size(); }

 private:
  std::vector<std::unique_ptr<Page>> pages_;
  // What had the keyboard focus when each page was pushed, in the same order.
  std::vector<std::unique_ptr<FocusMemory>> openedFrom_;
  // Pages taken off the stack, deleted at the next idle moment.
  std::vector<std::unique_ptr<Page>> closed_;
  sigc::connection deleteClosed_;
};

}  // namespace gradeloom
