/*
 * Shows the staff of one course as a list and keeps it current. The constructor builds the panel,
 * registers rebuild as a listener on the shared state and runs it once for the first contents.
 * Each rebuild derives its rows from the state again and then updates or replaces the row widgets.
 * Activating a row passes its user id to openStaff, which looks the person up in the state at that
 * moment before pushing their page.
 */
#include "app/views/staff_view.h"

#include "app/platform/translation.h"
#include "app/views/report_page.h"
#include "app/views/staff_page.h"
#include "app/widgets/navigator.h"

namespace gradeloom {

StaffView::StaffView(AppContext& context, CourseId courseId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), context_(context), courseId_(std::move(courseId)) {
  set_name("staff-view");
  set_border_width(8);
  heading_.get_style_context()->add_class("gl-label-large");
  report_.set_name("generate-report");
  title_.pack_start(heading_, Gtk::PACK_SHRINK);
  header_.append(title_);
  header_.append(report_);
  pack_start(header_, Gtk::PACK_SHRINK);
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_activate_on_single_click(true);
  list_.get_accessible()->set_name(_("Course Staff"));
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_IN);
  scroller_.add(list_);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);

  lifetime_.keep(report_.signal_clicked().connect(
      [this] { context_.navigator.push(std::make_unique<ReportPage>(context_, courseId_)); }));
  lifetime_.keep(list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    if (auto* detail = dynamic_cast<StaffDetail*>(row)) openStaff(detail->row().userId);
  }));
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &StaffView::rebuild)));
  rebuild();
}

StaffView::~StaffView() = default;

void StaffView::rebuild() {
  ServerInfoNotifier& state = context_.state();
  const CourseInfo* course = state.courseInfo(courseId_);
  std::optional<UserId> me;
  if (state.currentUser) me = state.currentUser->id;
  std::vector<StaffRow> staff = staffRows(course, me, context_.now());
  heading_.set_text(staffHeading(course));

  // Rows stay while the staff list stays (the usual case) and are updated in place.
  bool sameStaff = staff.size() == rows_.size();
  // Order counts as well as membership: the same people in another order fail this test and are
  // laid out anew.
  for (std::size_t i = 0; sameStaff && i < staff.size(); ++i)
    sameStaff = rows_[i]->row().userId == staff[i].userId;
  if (sameStaff) {
    for (std::size_t i = 0; i < staff.size(); ++i) rows_[i]->update(staff[i]);
    return;
  }
  // The list lets go of the widgets first, since clearing rows_ destroys them.
  for (auto& row : rows_) list_.remove(*row);
  rows_.clear();
  for (const StaffRow& row : staff) {
    rows_.push_back(std::make_unique<StaffDetail>(row));
    list_.append(*rows_.back());
  }
}

void StaffView::openStaff(const UserId& userId) {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  const Enrollment* staff = course ? course->ta(userId) : nullptr;
  if (!staff) return;
  User user = staff->user.value_or(User{});
  // An enrollment may lack its user record; the page then gets the id and a name made from it,
  // such as "user 42" for an id whose text is 42.
  if (!staff->user) {
    user.id = userId;
    user.name = formatted(_("user %s"), {userId.text()});
  }
  context_.navigator.push(std::make_unique<StaffPage>(context_, user, courseId_));
}

}  // namespace gradeloom
