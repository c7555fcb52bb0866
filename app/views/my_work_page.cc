/*
 * Lists the user's waiting work and opens what a row stands for. rebuild() derives the work from
 * the state and, when it differs from what is shown, fill() makes the rows and writes targets_
 * beside them, so that openRow() can turn a row's index into an item or a course. Items go to the
 * browser through launch(), courses to loader_. refresh() only asks the state for newer data and
 * leaves the drawing to the state listener.
 */
#include "app/views/my_work_page.h"

#include <algorithm>
#include <utility>

#include "app/platform/platform_services.h"
#include "app/platform/translation.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"

namespace gradeloom {

namespace {

// A heading inside a row (a list box's own header rows are reachable by neither the
// accessibility tree nor, reliably, the keys), found by assistive technology as one.
Gtk::Label* rowHeading(const std::string& text, const char* styleClass) {
  Gtk::Label* label = heading(text, styleClass);
  label->set_line_wrap(true);
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->get_accessible()->set_role(Atk::ROLE_HEADING);
  label->set_name("my-work-heading");
  return label;
}

// Long text is cut with an ellipsis here, whereas rowHeading() wraps it.
Gtk::Label* rowText(const std::string& text) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0.0f);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  return label;
}

}  // namespace

// The callback captures the constructor's parameter and not context_, because the Page base is
// built before that member is bound.
MyWorkPage::MyWorkPage(AppContext& context)
    : Page(_("My Work"), [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      loader_(context) {
  list_.set_name("my-work");
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_activate_on_single_click(true);
  list_.get_accessible()->set_name(_("My Work"));
  list_.set_placeholder(*emptyListText(_("Nothing waits for you in your courses")));
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_IN);
  scroller_.add(list_);
  body_.set_border_width(16);
  body_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  setBody(body_);
  show_all_children();

  refresh_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  refresh_.set_tooltip_text(_("Refresh the queue (Ctrl+R)"));
  refresh_.set_name("refresh-my-work");
  refresh_.set_relief(Gtk::RELIEF_NONE);
  refresh_.get_accessible()->set_name(_("Refresh the queue"));
  addToTitleBarEnd(refresh_);
  // Shown by itself, as it joined the title bar after show_all_children() had run.
  refresh_.show();
  lifetime_.keep(refresh_.signal_clicked().connect([this] { spawn(refresh()); }));
  // get_index() gives -1 for a row that is in no list; cast to size_t that becomes a huge number,
  // which openRow() turns away with its range check.
  lifetime_.keep(list_.signal_row_activated().connect(
      [this](Gtk::ListBoxRow* row) { openRow(static_cast<std::size_t>(row->get_index())); }));
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &MyWorkPage::rebuild)));
  // What the state already holds is drawn first, so the page has content while the refresh that
  // follows waits for answers.
  rebuild();
  spawn(refresh());
}

void MyWorkPage::focusFirst() {
  if (Gtk::ListBoxRow* first = list_.get_row_at_index(0))
    first->grab_focus();
  else
    refresh_.grab_focus();
}

// The user is compared along with the work, so a change of user redraws even if both have equal
// work. With no signed-in user, myWork() gets a default UserId. A list without rows is filled
// again each time, which covers the first call.
void MyWorkPage::rebuild() {
  ServerInfoNotifier& state = context_.state();
  std::optional<UserId> me;
  if (state.currentUser) me = state.currentUser->id;
  std::vector<MyWorkCourse> work = myWork(state, me.value_or(UserId()));
  // Every change of the state notifies: the same work touches no row.
  if (work == work_ && me == shownFor_ && !list_.get_children().empty()) return;
  work_ = std::move(work);
  shownFor_ = me;
  fill();
}

void MyWorkPage::fill() {
  // The keyboard stays on the row at the same place.
  std::optional<int> focused;
  for (Gtk::Widget* child : list_.get_children()) {
    if (child->has_focus()) focused = static_cast<Gtk::ListBoxRow*>(child)->get_index();
    list_.remove(*child);
    // itemRow() and courseRow() create rows with plain new and without Gtk::manage, so removing
    // one from the list does not free it.
    delete child;
  }
  targets_.clear();
  // Read once, so that the waiting times of all rows are measured from the same moment.
  const DateTime now = context_.now();
  // Each append is paired with one push to targets_, which keeps list index and target index
  // equal. A first course with two items and a second with none give the targets (0, 0), (0, 1)
  // and (1, none) for rows 0, 1 and 2.
  for (std::size_t c = 0; c < work_.size(); ++c) {
    const MyWorkCourse& course = work_[c];
    if (course.rows.empty()) {
      list_.append(*courseRow(course));
      targets_.push_back(RowTarget{c, std::nullopt});
      continue;
    }
    for (std::size_t i = 0; i < course.rows.size(); ++i) {
      list_.append(*itemRow(course, i, now));
      targets_.push_back(RowTarget{c, i});
    }
  }
  list_.show_all();
  if (focused && !targets_.empty()) {
    const int at = std::min(*focused, static_cast<int>(targets_.size()) - 1);
    if (Gtk::ListBoxRow* row = list_.get_row_at_index(at)) row->grab_focus();
  }
}

// Headings are packed into the item row they precede and so take no list index of their own, which
// targets_ relies on. With headings whose firstRow is 0 and 3, row 0 carries the course name and
// the first heading, row 3 the second, and rows 1 and 2 only their text.
Gtk::ListBoxRow* MyWorkPage::itemRow(const MyWorkCourse& course, std::size_t index,
                                     const DateTime& now) {
  const QueueRow& item = course.rows[index];
  auto* row = new Gtk::ListBoxRow();
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  box->set_border_width(6);
  if (index == 0) {
    Gtk::Label* name = rowHeading(course.name, "gl-title");
    name->set_margin_top(6);
    box->pack_start(*name, Gtk::PACK_SHRINK);
  }
  for (const QueueHeading& heading : course.headings)
    if (heading.firstRow == index) {
      Gtk::Label* label = rowHeading(headingText(heading, now), "gl-section-heading");
      label->set_margin_top(4);
      box->pack_start(*label, Gtk::PACK_SHRINK);
    }
  const std::string waited = waitWords(item.submittedAt, now);
  Gtk::Label* text = rowText(item.student + "\n" + item.submitted + "\n" + waited);
  text->set_tooltip_text(item.student + "\n" +
                         formatted(_("Submitted %s"), {localTimeText(item.submittedAt)}));
  box->pack_start(*text, Gtk::PACK_SHRINK);
  row->add(*box);
  // Names the assignment too, since its heading stands only in the first row of its group and
  // would not be heard on the others.
  row->get_accessible()->set_name(
      formatted(_("Open the grading page of %s, %s, %s"), {item.student, item.assignment, waited}));
  return row;
}

Gtk::ListBoxRow* MyWorkPage::courseRow(const MyWorkCourse& course) {
  auto* row = new Gtk::ListBoxRow();
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
  box->set_border_width(6);
  Gtk::Label* name = rowHeading(course.name, "gl-title");
  name->set_margin_top(6);
  box->pack_start(*name, Gtk::PACK_SHRINK);
  const std::string count = toGradeText(course.canvasCount);
  // Held here with nothing filed under the user: the course's page is where work is claimed.
  const std::string hint =
      course.known ? _("Nothing here waits for you") : _("Open course to see the items");
  box->pack_start(*rowText(count), Gtk::PACK_SHRINK);
  Gtk::Label* hintLabel = rowText(hint);
  hintLabel->get_style_context()->add_class("gl-secondary");
  box->pack_start(*hintLabel, Gtk::PACK_SHRINK);
  row->add(*box);
  row->get_accessible()->set_name(course.name + ", " + count + ". " + hint);
  return row;
}

// A target without an item means a course row, and a press on it is ignored while loader_ is still
// busy with another. For an item, the address is worked out in full before launch() starts, so the
// coroutine needs nothing from work_ or targets_.
void MyWorkPage::openRow(std::size_t index) {
  if (index >= targets_.size()) return;
  const RowTarget target = targets_[index];
  const MyWorkCourse& course = work_[target.course];
  if (!target.item) {
    if (!loader_.loading()) spawn(loader_.open(course.courseId, course.name));
    return;
  }
  std::optional<std::string> url = gradingPageUri(context_.state().hostname.value_or(""),
                                                  course.courseId, course.rows[*target.item]);
  if (!url) {
    context_.toast.show(_("The grading page cannot be opened: the Canvas host name is not valid."));
    return;
  }
  spawn(launch(std::move(*url)));
}

// The address is taken by value, so it lives in the coroutine's frame and is still there for the
// message after the wait.
Task<void> MyWorkPage::launch(std::string url) {
  const Lifetime::Token alive = lifetime_.token();
  const bool opened = co_await urlLauncher().launch(url);
  if (alive && !opened)
    context_.toast.show(formatted(_("The browser could not be started to open %s."), {url}));
}

Task<void> MyWorkPage::refresh() {
  const Lifetime::Token alive = lifetime_.token();
  // The insensitive button is also the guard against a second run: reload() presses it only while
  // it is sensitive. The awaits below sit in try blocks, so a failed request still reaches the
  // line that enables it again.
  refresh_.set_sensitive(false);
  ServerInfoNotifier& state = context_.state();
  try {
    co_await state.refreshWorkCounts();
  } catch (...) {
    // The counts shown stay.
  }
  if (!alive) co_return;
  // Ids are copied out first, because the state's course list may change while the loop below is
  // suspended. A course with no count is included, as something may wait there: of the counts
  // none, 0 and 3, only the 0 is left out.
  std::vector<CourseId> waiting;
  for (const Course& course : state.courses())
    if (!course.needsGrading || *course.needsGrading > 0) waiting.push_back(course.id);
  std::optional<std::string> failure;
  for (const CourseId& courseId : waiting) {
    // One try per course lets the rest go on after a failure. Only the last failure is kept, so
    // several of them still give a single message. A course without a cached copy is not asked
    // about.
    try {
      const std::optional<DateTime> held = co_await state.openCachedCourse(courseId);
      if (alive && held) co_await state.refreshUngraded(courseId);
    } catch (...) {
      failure = describeError(std::current_exception());
    }
    if (!alive) co_return;
  }
  refresh_.set_sensitive(true);
  if (failure) context_.toast.show(formatted(_("The queue was not refreshed (%s)"), {*failure}), 6);
}

}  // namespace gradeloom
