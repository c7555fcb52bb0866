#include "app/widgets/navigator.h"

#include <algorithm>

namespace gradeloom {

Navigator::Navigator() {
  set_transition_type(Gtk::STACK_TRANSITION_TYPE_SLIDE_LEFT_RIGHT);
  set_transition_duration(150);
}

Navigator::~Navigator() {
  deleteClosed_.disconnect();
  closed_.clear();
  for (auto& page : pages_) Gtk::Stack::remove(*page);
}

Page& Navigator::push(std::unique_ptr<Page> page) {
  Page& shown = *page;
  if (onPush) onPush(shown);
  openedFrom_.push_back(std::make_unique<FocusMemory>());
  if (!pages_.empty()) openedFrom_.back()->remember(*pages_.back());
  pages_.push_back(std::move(page));
  add(shown);
  shown.show_all();
  set_visible_child(shown);
  shown.focusFirst();
  return shown;
}

void Navigator::pop() {
  if (pages_.size() > 1) remove(*pages_.back());
}

void Navigator::remove(Page& page) {
  auto found =
      std::find_if(pages_.begin(), pages_.end(), [&](const auto& p) { return p.get() == &page; });
  if (found == pages_.end() || found == pages_.begin()) return;
  const bool wasTop = found + 1 == pages_.end();
  auto opened = openedFrom_.begin() + (found - pages_.begin());
  std::unique_ptr<FocusMemory> from = std::move(*opened);
  openedFrom_.erase(opened);
  std::unique_ptr<Page> closing = std::move(*found);
  pages_.erase(found);
  set_visible_child(*pages_.back());
  // The keyboard goes back to what opened the page (a row, a button).
  if (wasTop) from->restore(*pages_.back());
  Gtk::Stack::remove(*closing);
  closing->closed();
  // The page may be the one whose handler is running: delete it once that has returned (or
  // with the navigator, whichever comes first).
  closed_.push_back(std::move(closing));
  if (!deleteClosed_.connected())
    deleteClosed_ = Glib::signal_idle().connect([this] {
      closed_.clear();
      return false;
    });
}

}  // namespace gradeloom
