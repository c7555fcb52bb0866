/*
 * Shows one staff member's page in a course: the queue of submissions waiting for them on the
 * left, what they have claimed on the right. Each change of the course state calls rebuild(),
 * which compares the new data with the copies kept in queue_, headings_ and claimed_ and touches
 * just the widgets that differ. List row i always stands for queue_[i] once fillQueue() returns,
 * and activation, focus and scroll handling all rely on that. Coroutines hold a lifetime token and
 * look at it after waiting, since the page may be gone by then. Opening a grading page notes the
 * time, so that a return to the window soon after refreshes the queue.
 */
#include "app/views/staff_page.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "app/platform/platform_services.h"
#include "app/platform/translation.h"
#include "app/state/plans/grading_pace.h"
#include "app/views/rows/my_work.h"
#include "app/views/rows/rows_in_place.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"

namespace gradeloom {

namespace {

// Identifies a submission across two versions of the queue. Both parts are needed, since one
// student may wait in several assignments. The other fields are left out, so a row whose text
// changed still counts as the same row and keeps its widgets.
std::pair<AssignmentId, UserId> queueKey(const QueueRow& row) {
  return {row.assignmentId, row.studentId};
}

// A queue row's widgets: its heading's place (an assignment's first row) above its text.
Gtk::Box& rowBox(Gtk::ListBoxRow& row) { return *static_cast<Gtk::Box*>(row.get_child()); }
// The text label must stay the last child of the row's box: with a heading the children are
// heading, label; without one, the label alone. The static casts here rest on the layout that
// placeQueueRows() and placeHeading() build.
Gtk::Label& rowLabel(Gtk::ListBoxRow& row) {
  return *static_cast<Gtk::Label*>(rowBox(row).get_children().back());
}
// Two children mean the row carries a heading, which is then the first; a single child is the text
// label and gives null.
Gtk::Box* rowHeading(Gtk::ListBoxRow& row) {
  const std::vector<Gtk::Widget*> children = rowBox(row).get_children();
  return children.size() > 1 ? static_cast<Gtk::Box*>(children.front()) : nullptr;
}

// A plain list of texts under a small heading, scrolling within its share of the column.
Gtk::Widget* section(const std::string& title, const std::vector<std::string>& items) {
  // Managed widgets belong to the container they are put in, so the caller has to pack the
  // returned box.
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
  box->pack_start(*heading(title, "gl-section-heading"), Gtk::PACK_SHRINK);
  auto* list = Gtk::manage(new PlainTextList());
  list->set_selection_mode(Gtk::SELECTION_NONE);
  list->get_accessible()->set_name(title);
  for (const std::string& item : items) {
    auto* label = Gtk::manage(new Gtk::Label(item));
    label->set_xalign(0.0f);
    // A very long name must not widen the page past the screen: cut, and whole on hover.
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_tooltip_text(item);
    list->append(*label);
  }
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->add(*list);
  box->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  return box;
}

}  // namespace

// The base class is initialised before any member, so staff.name is read for the title before
// `staff` is moved into staff_.
StaffPage::StaffPage(AppContext& context, User staff, CourseId courseId)
    : Page(staff.name, [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      staff_(std::move(staff)),
      courseId_(std::move(courseId)) {
  columns_.set_homogeneous(true);
  columns_.set_border_width(16);
  left_.pack_start(*heading(_("Grading Queue"), "gl-label-large"), Gtk::PACK_SHRINK);
  // "Oldest first" / "As listed", a linked pair of toggles; the choice is remembered.
  Gtk::RadioButton::Group order = oldestFirst_.get_group();
  asListed_.set_group(order);
  for (Gtk::RadioButton* choice : {&oldestFirst_, &asListed_}) {
    // Draws the radio button as an ordinary toggle button, without the round indicator, while the
    // group still allows one active choice.
    choice->set_mode(false);
    order_.pack_start(*choice, Gtk::PACK_SHRINK);
  }
  oldestFirst_.set_name("queue-oldest-first");
  asListed_.set_name("queue-as-listed");
  order_.get_style_context()->add_class("linked");
  orderLabel_.set_margin_end(8);
  auto* orderRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
  orderRow->pack_start(orderLabel_, Gtk::PACK_SHRINK);
  orderRow->pack_start(order_, Gtk::PACK_SHRINK);
  left_.pack_start(*orderRow, Gtk::PACK_SHRINK);
  oldestFirst_.set_active(true);
  // One handler serves both buttons: choosing either one of the pair toggles this one too, on or
  // off. It is connected after the default is set, so building the page stores nothing.
  oldestFirst_.signal_toggled().connect([this] {
    // The stored choice being shown is not a new one to store.
    if (!applyingStored_) {
      orderChosen_ = true;
      spawn(keyValueStore().setString(kOrderKey, oldestFirst() ? "oldest" : "listed"));
    }
    fillQueue();
  });
  queueList_.set_selection_mode(Gtk::SELECTION_NONE);
  queueList_.set_activate_on_single_click(true);
  queueList_.set_name("grading-queue");
  queueList_.get_accessible()->set_name(_("Grading Queue"));
  queueList_.set_placeholder(*emptyListText(_("Nothing waiting")));
  queueScroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  queueScroller_.set_shadow_type(Gtk::SHADOW_IN);
  queueScroller_.add(queueList_);
  left_.pack_start(queueScroller_, Gtk::PACK_EXPAND_WIDGET);
  // Below the queue, so that its coming or changing never moves the rows.
  pace_.set_name("pace-line");
  pace_.set_xalign(0.0f);
  pace_.set_line_wrap(true);
  pace_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  pace_.set_no_show_all(true);
  left_.pack_start(pace_, Gtk::PACK_SHRINK);
  auto* claimedRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  claimedRow->pack_start(*heading(_("Claimed Items"), "gl-label-large"), Gtk::PACK_EXPAND_WIDGET);
  handOver_.set_name("hand-over");
  handOver_.set_tooltip_text(formatted(_("Give %s’s claims to colleagues"), {staff_.name}));
  claimedRow->pack_end(handOver_, Gtk::PACK_SHRINK);
  right_.pack_start(*claimedRow, Gtk::PACK_SHRINK);
  memberSections_.set_xalign(0.0f);
  memberSections_.set_line_wrap(true);
  memberSections_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  memberSections_.set_name("member-sections");
  memberSections_.set_no_show_all(true);
  right_.pack_start(memberSections_, Gtk::PACK_SHRINK);
  sections_.set_homogeneous(true);
  // rebuild() replaces the sections only when the claims differ from claimed_, so a member without
  // claims needs this text from the start.
  sections_.pack_start(*emptyListText(_("No claims yet")));
  right_.pack_start(sections_, Gtk::PACK_EXPAND_WIDGET);
  columns_.pack_start(left_);
  columns_.pack_start(right_);
  setBody(columns_);
  show_all_children();

  refresh_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refresh_.set_tooltip_text(_("Refresh the queue (Ctrl+R)"));
  refresh_.set_name("refresh-queue");
  refresh_.set_relief(Gtk::RELIEF_NONE);
  refresh_.get_accessible()->set_name(_("Refresh the queue"));
  addToTitleBarEnd(refresh_);
  // Added to the title bar after show_all_children() has run, so it has to be shown by itself.
  refresh_.show();
  lifetime_.keep(refresh_.signal_clicked().connect([this] { spawn(refresh()); }));
  lifetime_.keep(handOver_.signal_clicked().connect([this] {
    // Each press builds a new dialog; assigning it destroys the one opened before.
    handOverDialog_ = std::make_unique<HandOverDialog>(dynamic_cast<Gtk::Window*>(get_toplevel()),
                                                       context_, courseId_, staff_);
    handOverDialog_->show();
  }));
  lifetime_.keep(queueList_.signal_row_activated().connect(
      [this](Gtk::ListBoxRow* row) { openQueued(static_cast<std::size_t>(row->get_index())); }));
  // The window around the page can be found only once the page is placed in one, hence at mapping
  // and not here.
  lifetime_.keep(signal_map().connect([this] { watchWindow(); }));
  // Rows added or removed get their final positions at the next allocation, so the scroll position
  // can be put right only then.
  lifetime_.keep(
      queueList_.signal_size_allocate().connect([this](Gtk::Allocation&) { keepAnchorInPlace(); }));
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &StaffPage::rebuild)));
  rebuild();
  // The page is already filled, oldest first, when the stored order arrives; a stored "listed"
  // then toggles the buttons and fills the queue again.
  spawn(readOrder());
  spawn(context_.state().refreshGradingActivityOrSay(courseId_));
}

// Puts together the line under the queue from the course's gradings, keeping those made by this
// member, and the number of submissions still in queue_. fillQueue() must therefore have run
// first. Without a completed reading of the activity the text stays empty and the line is hidden.
void StaffPage::showPace() {
  ServerInfoNotifier& state = context_.state();
  const GradingActivity* activity = state.gradingActivity(courseId_);
  std::string text;
  if (activity && activity->readUntil) {
    const Pace pace = paceOf(
        activity->events, [this](const GradeChange& change) { return *change.grader == staff_.id; },
        queue_.size(), context_.now());
    text = paceLine(pace);
    // Graded submissions keep only their last grading.
    if (activity->lowerBound)
      text = formatted(_("%s (at least: Canvas's log of gradings could not be read)"), {text});
  }
  // Setting a label's text asks for a new layout, so an equal text is left alone; this runs at
  // every change of the state.
  if (pace_.get_text() != text) pace_.set_text(text);
  pace_.set_visible(!text.empty());
}

// Shows the order chosen in an earlier run. Nothing stored, or a failed read, leaves the default.
Task<void> StaffPage::readOrder() {
  const Lifetime::Token alive = lifetime_.token();
  std::optional<std::string> stored;
  try {
    stored = co_await keyValueStore().getString(kOrderKey);
  } catch (...) {
    // Unreadable settings: oldest first.
  }
  // A choice made while the setting was read stands.
  if (!alive || orderChosen_ || !stored) co_return;
  // set_active() calls the toggled handler at once, within this call. The flag is up just around
  // it, so that the handler refills the queue but neither writes the value back nor counts it as
  // the user's choice.
  applyingStored_ = true;
  (*stored == "listed" ? asListed_ : oldestFirst_).set_active(true);
  applyingStored_ = false;
}

// Reads the ungraded submissions, then the grading activity, even when the first failed. The new
// data reaches the rows through the state's listener, not from here; this method handles just the
// button and the failure message.
Task<void> StaffPage::refresh() {
  const Lifetime::Token alive = lifetime_.token();
  // Taken at the start and kept even if the refresh fails: windowActiveAgain() measures its
  // interval from the last attempt, whatever started it.
  refreshedAtUs_ = context_.scheduler.nowUs();
  refresh_.set_sensitive(false);
  std::optional<std::string> failure;
  try {
    co_await context_.state().refreshUngraded(courseId_);
  } catch (...) {
    // Kept as text so that the second fetch still runs and the message comes after it, once the
    // page is known to be there.
    failure = describeError(std::current_exception());
  }
  if (alive) co_await context_.state().refreshGradingActivityOrSay(courseId_);
  if (!alive) co_return;
  refresh_.set_sensitive(true);
  if (failure) context_.toast.show(formatted(_("The queue was not refreshed (%s)"), {*failure}), 6);
}

// Goes through the same toggled handler as a click, so a real change is stored and refills the
// queue, while asking for the order already shown does nothing.
void StaffPage::setOldestFirst(bool oldest) {
  (oldest ? oldestFirst_ : asListed_).set_active(true);
}

// Runs at every change of the state, whatever changed. A course that is not known gives an empty
// queue and no claims, so the page shows its empty texts.
void StaffPage::rebuild() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  ClaimedItems claimed =
      course ? claimedItems(*course, course->configFile, staff_.id) : ClaimedItems{};
  fillQueue();

  if (claimed != claimed_) {
    // get_children() returns a vector of its own, so removing children does not disturb the loop.
    for (Gtk::Widget* child : sections_.get_children()) sections_.remove(*child);
    if (course) {
      if (!claimed.assignments.empty())
        sections_.pack_start(*section(_("Assignments"), claimed.assignments));
      if (!claimed.students.empty())
        sections_.pack_start(*section(_("Students"), claimed.students));
      if (!claimed.groups.empty()) sections_.pack_start(*section(_("Groups"), claimed.groups));
    }
    if (sections_.get_children().empty()) sections_.pack_start(*emptyListText(_("No claims yet")));
    // Widgets made after the page was shown start hidden in GTK 3.
    sections_.show_all();
    claimed_ = std::move(claimed);
  }
  // A person not found among the course's staff gives an empty text, which hides the line.
  const Enrollment* member = course ? course->ta(staff_.id) : nullptr;
  const std::string sections =
      member ? sectionsLine(*course, *member, LineStart::capital) : std::string();
  memberSections_.set_text(sections);
  memberSections_.set_visible(!sections.empty());
  // claimed_ is current here whether or not it was just replaced: when the branch above was
  // skipped, it equals the new claims.
  handOver_.set_sensitive(!claimed_.assignments.empty() || !claimed_.students.empty() ||
                          !claimed_.groups.empty());
  // After fillQueue(), because the days left are worked out from the length of the new queue.
  showPace();
}

// Brings the list from queue_ to the state's present queue. The headings are made after sorting,
// since each one names its first row by index.
void StaffPage::fillQueue() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  std::vector<QueueRow> queue = course ? queueRows(*course, staff_.id) : std::vector<QueueRow>{};
  if (oldestFirst()) sortOldestFirst(queue);
  std::vector<QueueHeading> headings = groupByAssignment(queue);
  // Every change of the state notifies: an unchanged queue touches no row.
  if (queue == queue_ && queueList_.get_children().size() == queue.size()) return;
  const DateTime now = context_.now();
  const auto sameKeys = [](const QueueRow& a, const QueueRow& b) {
    return queueKey(a) == queueKey(b);
  };
  // The same submissions in the same order need no change of rows, just new texts. Otherwise the
  // anchor is noted first, while the list and queue_ still agree.
  if (!std::equal(queue.begin(), queue.end(), queue_.begin(), queue_.end(), sameKeys)) {
    noteAnchor();
    placeQueueRows(queue);
  }
  for (std::size_t i = 0; i < queue.size(); ++i)
    if (Gtk::ListBoxRow* row = queueList_.get_row_at_index(static_cast<int>(i)))
      showQueued(*row, queue[i], now);
  // Replaced between the steps on purpose: noteAnchor() and placeQueueRows() need the old queue to
  // interpret the rows on screen, and placeHeadings() reads the new one.
  queue_ = std::move(queue);
  headings_ = std::move(headings);
  placeHeadings();
}

// Visits each row, not just those that get a heading, because a row kept from before may have lost
// its first place. With rows A1, A2, B1 the headings go to rows 0 and 2, and row 1 is cleared of
// any it had.
void StaffPage::placeHeadings() {
  std::vector<const QueueHeading*> headingAt(queue_.size(), nullptr);
  for (const QueueHeading& heading : headings_)
    if (heading.firstRow < headingAt.size()) headingAt[heading.firstRow] = &heading;
  for (std::size_t i = 0; i < queue_.size(); ++i)
    if (Gtk::ListBoxRow* row = queueList_.get_row_at_index(static_cast<int>(i)))
      placeHeading(*row, headingAt[i]);
}

void StaffPage::placeHeading(Gtk::ListBoxRow& row, const QueueHeading* heading) {
  Gtk::Box* shown = rowHeading(row);
  if (!heading) {
    if (shown) rowBox(row).remove(*shown);
    return;
  }
  // Row 0 gets no space above its heading; the later ones get 8 pixels to set the assignments
  // apart. A heading whose row moves to or from the top is therefore built anew.
  const std::size_t index = heading->firstRow;
  const std::string text = headingText(*heading, context_.now());
  const std::string name = "open-assignment-" + heading->assignmentId;
  if (shown && shown->get_name() == name &&
      static_cast<Gtk::Label*>(shown->get_children().front())->get_text() == text &&
      shown->get_margin_top() == (index == 0 ? 0 : 8))
    return;
  if (shown) rowBox(row).remove(*shown);
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  box->set_name(name);
  box->set_margin_top(index == 0 ? 0 : 8);
  box->set_margin_bottom(4);
  // Found by assistive technology as a heading named by its text, with the counts.
  box->get_accessible()->set_role(Atk::ROLE_HEADING);
  box->get_accessible()->set_name(text);
  // Wrapped rather than cut: the counts and the age at its end matter most.
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0.0f);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_width_chars(12);
  label->get_style_context()->add_class("gl-section-heading");
  box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
  auto* open = Gtk::manage(new Gtk::Button(_("Open in SpeedGrader")));
  open->set_tooltip_text(formatted(_("Grade %s in the browser, from its first waiting student"),
                                   {heading->assignment}));
  open->get_accessible()->set_description(text);
  open->signal_clicked().connect([this, first = queue_[index]] { openGradingPage(first); });
  open->set_valign(Gtk::ALIGN_START);
  box->pack_end(*open, Gtk::PACK_SHRINK);
  box->show_all();
  rowBox(row).pack_start(*box, Gtk::PACK_SHRINK);
  // pack_start() puts the heading after the text label; moving it to the front restores the order
  // that rowHeading() and rowLabel() count on.
  rowBox(row).reorder_child(*box, 0);
}

// `index` counts headings, not rows. The button is the last child because placeHeading() packs it
// after the label. Null when there is no such heading or its row carries none.
Gtk::Button* StaffPage::headingButton(std::size_t index) {
  if (index >= headings_.size()) return nullptr;
  Gtk::ListBoxRow* row = queueList_.get_row_at_index(static_cast<int>(headings_[index].firstRow));
  Gtk::Box* box = row ? rowHeading(*row) : nullptr;
  return box ? dynamic_cast<Gtk::Button*>(box->get_children().back()) : nullptr;
}

// Lays out rows for `queue` with empty labels for the new ones; fillQueue() writes the texts
// afterwards. Going from A, B, C to B, C, D, the new places are none, 0 and 1: A is removed, B and
// C can stay, and a row for D is inserted at 2.
void StaffPage::placeQueueRows(const std::vector<QueueRow>& queue) {
  // Rows that stay keep their widgets, so that the focus, the selection and the scroll
  // position outlive a refresh; a row that moves is taken out and put back.
  std::map<std::pair<AssignmentId, UserId>, std::size_t> place;
  // Turns false for good at the first key met twice, as emplace() then inserts nothing.
  bool once = true;
  for (std::size_t i = 0; i < queue.size(); ++i)
    once = place.emplace(queueKey(queue[i]), i).second && once;
  std::vector<std::optional<std::size_t>> newPlace;
  for (const QueueRow& row : queue_) {
    auto found = place.find(queueKey(row));
    newPlace.push_back(found == place.end() ? std::nullopt : std::optional(found->second));
  }
  // A submission listed twice cannot be told apart: the list is laid out anew.
  const std::vector<bool> stays =
      once ? rowsThatStay(newPlace) : std::vector<bool>(queue_.size(), false);
  std::vector<Gtk::ListBoxRow*> kept(queue.size(), nullptr);
  std::vector<Gtk::ListBoxRow*> shown;
  for (Gtk::Widget* child : queueList_.get_children())
    shown.push_back(static_cast<Gtk::ListBoxRow*>(child));
  // Asked before any row is removed, since removing the focused row loses the focus. The focus
  // child is the row even when the focus is on the button in its heading.
  auto* focused = dynamic_cast<Gtk::ListBoxRow*>(queueList_.get_focus_child());
  const int focusedAt = focused ? focused->get_index() : -1;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i < stays.size() && stays[i]) {
      kept[*newPlace[i]] = shown[i];
      continue;
    }
    queueList_.remove(*shown[i]);
  }
  // Goes upwards, so when row i is inserted, places 0 to i - 1 are already filled and i is its
  // final index. This needs the kept rows to stand in rising order of their new places.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    if (kept[i]) continue;
    auto* row = Gtk::manage(new Gtk::ListBoxRow());
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_xalign(0.0f);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_margin_top(4);
    label->set_margin_bottom(4);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    row->add(*box);
    queueList_.insert(*row, static_cast<int>(i));
    row->show_all();
  }
  // A focused row that moved keeps the focus at its new place; one that went leaves it on the
  // row that took its place.
  if (focusedAt < 0 || stays[static_cast<std::size_t>(focusedAt)] || queue.empty()) return;
  const std::optional<std::size_t> movedTo = newPlace[static_cast<std::size_t>(focusedAt)];
  // A row that is gone hands the focus to the same index, or to the last row when the queue became
  // shorter: focus at 4 with 3 rows left goes to min(4, 2) = 2.
  const std::size_t next =
      movedTo.value_or(std::min(static_cast<std::size_t>(focusedAt), queue.size() - 1));
  if (Gtk::ListBoxRow* row = queueList_.get_row_at_index(static_cast<int>(next))) row->grab_focus();
}

void StaffPage::noteAnchor() {
  // The focused row, else the first one in sight, stays where it is on screen when rows come
  // or go above it.
  const double top = queueScroller_.get_vadjustment()->get_value();
  auto* row = dynamic_cast<Gtk::ListBoxRow*>(queueList_.get_focus_child());
  if (!row) row = queueList_.get_row_at_y(static_cast<int>(top));
  const int index = row ? row->get_index() : -1;
  if (index < 0 || static_cast<std::size_t>(index) >= queue_.size()) return;
  // The distance from the top edge of the view, negative for a row partly scrolled out: a row at
  // 180 with the view at 200 gives -20.
  anchor_ = Anchor{queueKey(queue_[static_cast<std::size_t>(index)]),
                   row->get_allocation().get_y() - top};
}

// Scrolls so that the noted row is as far from the top edge as before. A row at 260 in a view at
// 200 was noted as 60; if rows above push it to 320, the view goes to 260. If the submission has
// left the queue, the scroll position is not touched.
void StaffPage::keepAnchorInPlace() {
  if (!anchor_) return;
  const Anchor anchor = *anchor_;
  // Used for one allocation only; a later one, after the user has scrolled, must not pull the view
  // back.
  anchor_.reset();
  for (std::size_t i = 0; i < queue_.size(); ++i) {
    if (queueKey(queue_[i]) != anchor.key) continue;
    if (Gtk::ListBoxRow* row = queueList_.get_row_at_index(static_cast<int>(i)))
      queueScroller_.get_vadjustment()->set_value(row->get_allocation().get_y() - anchor.offsetPx);
    return;
  }
}

// Takes the entry as an argument and not from queue_, which still holds the old queue when
// fillQueue() calls this.
void StaffPage::showQueued(Gtk::ListBoxRow& row, const QueueRow& queued, const DateTime& now) {
  Gtk::Label* label = &rowLabel(row);
  const std::string waited = waitWords(queued.submittedAt, now);
  const std::string assignment =
      queued.moderated ? formatted(_("%s (Moderated)"), {queued.assignment}) : queued.assignment;
  const std::string text =
      queued.student + "\n" + assignment + "\n" + queued.submitted + "\n" + waited;
  if (label->get_text() != text) label->set_text(text);
  // The whole name first: a very long one is cut in the row.
  std::string tooltip =
      queued.student + "\n" + formatted(_("Submitted %s"), {localTimeText(queued.submittedAt)});
  if (queued.moderated)
    tooltip += "\n" + std::string(_("Moderated: a provisional grade leaves it waiting until the "
                                    "final grader publishes the grades"));
  label->set_tooltip_text(tooltip);
  row.get_accessible()->set_name(formatted(_("Open the grading page of %s, %s, %s"),
                                           {queued.student, queued.assignment, waited}));
}

void StaffPage::openQueued(std::size_t index) {
  // The index comes from the list widget, so it is checked against the queue before use.
  if (index >= queue_.size()) return;
  openGradingPage(queue_[index]);
}

void StaffPage::openGradingPage(const QueueRow& queued) {
  const std::string host = context_.state().hostname.value_or("");
  std::optional<std::string> url = gradingPageUri(host, courseId_, queued);
  if (!url) {
    context_.toast.show(_("The grading page cannot be opened: the Canvas host name is not valid."));
    return;
  }
  spawn(launch(std::move(*url)));
}

// Takes the address by value: the coroutine's frame then owns it while it waits, and the message
// below can still name it.
Task<void> StaffPage::launch(std::string url) {
  const Lifetime::Token alive = lifetime_.token();
  // Counted from the press: the browser may take the focus, and give it back, before the
  // launcher answers.
  const std::optional<std::int64_t> openedBefore =
      std::exchange(gradingOpenedAtUs_, context_.scheduler.nowUs());
  const bool opened = co_await urlLauncher().launch(url);
  if (!alive) co_return;
  if (!opened) {
    // A browser that did not start is no reason to refresh on return, but an earlier one that did
    // still counts, so its time is put back.
    gradingOpenedAtUs_ = openedBefore;
    context_.toast.show(formatted(_("The browser could not be started to open %s."), {url}));
  }
}

void StaffPage::watchWindow() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // Mapping happens each time the page is shown again; the flag keeps it to one connection. It is
  // set only once a window is found, so a page mapped without one tries again next time.
  if (watchedWindow_ || !window) return;
  watchedWindow_ = true;
  lifetime_.keep(window->property_is_active().signal_changed().connect([this, window] {
    if (window->is_active()) windowActiveAgain();
  }));
}

void StaffPage::windowActiveAgain() {
  // Back from grading in the browser: what was graded there leaves the queue.
  const std::int64_t now = context_.scheduler.nowUs();
  // Nothing opened from this page, or opened too long ago: the return has nothing to do with
  // grading.
  if (!gradingOpenedAtUs_ || now - *gradingOpenedAtUs_ > kReturnsRefreshForUs) return;
  if (!get_mapped() || returnRefreshDue_) return;
  // What is left of the minimum interval since the last refresh began: zero or less means refresh
  // now. Returns during the wait add nothing, as one refresh is already due.
  const std::int64_t waitUs =
      refreshedAtUs_ ? *refreshedAtUs_ + kReturnRefreshEveryUs - now : std::int64_t{0};
  if (waitUs <= 0) {
    spawn(refresh());
    return;
  }
  returnRefreshDue_ = true;
  // Rounded up to whole milliseconds, so the timer never fires before the interval is over: 1500
  // µs becomes 2 ms, not 1.
  context_.scheduler.once(static_cast<unsigned>((waitUs + 999) / 1000),
                          [this, alive = lifetime_.token()] {
                            // This timer is not tied to the page's lifetime and may fire after the
                            // page is gone, so the token is looked at before any member.
                            if (!alive) return;
                            returnRefreshDue_ = false;
                            // The page may have been hidden during the wait; it then skips this
                            // refresh, and with the flag cleared a later return can start another.
                            if (get_mapped()) spawn(refresh());
                          });
}

}  // namespace gradeloom
