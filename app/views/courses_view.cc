/*
 * Shows the course rows and keeps them in step with the state. State notifications, the "work
 * first" check box and the favourites switch all end in rebuild(), which derives the rows afresh,
 * compares them with shown_ and touches only the widgets that need it. rows_ and shown_ run
 * parallel, index by index. A star changes only the state, while a press on a row goes through
 * loader_, which takes one course at a time.
 */
#include "app/views/courses_view.h"

#include "app/platform/errors.h"
#include "app/platform/translation.h"
#include "app/views/my_work_page.h"
#include "app/views/single_course_page.h"
#include "app/widgets/activatable_row.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"

namespace gradeloom {

// One course: the star, then the name (plain text). Pressing the row opens the course.
class CoursesView::CourseRowWidget : public Gtk::ListBoxRow {
 public:
  // The star's handler keeps a reference to the view; that holds because the view owns its rows
  // through rows_ and so outlives them.
  explicit CourseRowWidget(CoursesView& view, const CourseRow& row)
      : Glib::ObjectBase("GlCourseRow"), courseId(row.id) {
    offerActivateAction(*this);
    star_.set_relief(Gtk::RELIEF_NONE);
    star_.set_name("course-star");
    star_.get_style_context()->add_class("gl-star");
    star_.signal_clicked().connect([&view, this] { view.toggleFavorite(courseId); });
    title_.set_xalign(0.0f);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.get_style_context()->add_class("gl-label-large");
    box_.pack_start(star_, Gtk::PACK_SHRINK);
    box_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    toGrade_.set_name("to-grade");
    toGrade_.get_style_context()->add_class("gl-count");
    // update() decides whether the count shows. Without this flag the show_all() that ends the
    // constructor would bring up the label even when its text is empty.
    toGrade_.set_no_show_all(true);
    box_.pack_end(toGrade_, Gtk::PACK_SHRINK);
    box_.set_border_width(4);
    add(box_);
    update(row);
    show_all();
  }

  // Runs from the constructor and again from rebuild() when a kept row's data differ, so it must
  // set everything that depends on the row. The star has only an icon, hence its name is given to
  // the tooltip and to assistive technology.
  void update(const CourseRow& row) {
    star_.set_image_from_icon_name(
        row.favorite ? "starred-symbolic" : "gradeloom-non-starred-symbolic",
        Gtk::ICON_SIZE_BUTTON);
    star_.set_tooltip_text(row.starName());
    star_.get_accessible()->set_name(row.starName());
    title_.set_text(row.name);
    const std::string toGrade = row.toGradeText();
    toGrade_.set_text(toGrade);
    toGrade_.set_visible(!toGrade.empty());
    get_accessible()->set_name(row.name);
    get_accessible()->set_description(toGrade);
  }

  Gtk::Button& star() { return star_; }
  const CourseId courseId;

 private:
  Gtk::Box box_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button star_;
  Gtk::Label title_;
  Gtk::Label toGrade_;
};

CoursesView::CoursesView(AppContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12),
      context_(context),
      heading_(_("All Courses")),
      loader_(context) {
  set_name("courses-view");
  set_border_width(24);
  heading_.get_style_context()->add_class("gl-headline");
  list_.set_name("course-list");
  list_.get_style_context()->add_class("gl-course-list");
  list_.set_selection_mode(Gtk::SELECTION_NONE);
  list_.set_activate_on_single_click(true);
  list_.get_accessible()->set_name(_("Courses"));
  list_.signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
    if (auto* course = dynamic_cast<CourseRowWidget*>(row)) pressCourse(course->courseId);
  });
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(list_);

  reload_.set_label(_("Reload Courses"));
  reload_.set_image_from_icon_name("view-refresh-symbolic", Gtk::ICON_SIZE_BUTTON);
  reload_.set_always_show_image(true);
  reload_.set_name("reload-courses");
  reload_.signal_clicked().connect([this] { spawn(reloadCourses()); });
  favoritesSwitch_.set_always_show_image(true);
  favoritesSwitch_.set_name("favorites-switch");
  favoritesSwitch_.signal_clicked().connect([this] { flipFavoritesOnly(); });
  buttons_.append(reload_);
  buttons_.append(favoritesSwitch_);

  // What waits across the courses, and the order that puts it first.
  workTotal_.set_name("work-total");
  workTotal_.set_xalign(0.0f);
  workTotal_.set_no_show_all(true);
  workFirst_.set_label(_("Courses with work first"));
  workFirst_.set_name("work-first");
  workFirst_.signal_toggled().connect([this] { rebuild(); });
  myWork_.set_label(_("My Work"));
  myWork_.set_name("open-my-work");
  myWork_.set_tooltip_text(_("Your own waiting work in every course"));
  myWork_.signal_clicked().connect(
      [this] { context_.navigator.push(std::make_unique<MyWorkPage>(context_)); });
  workRow_.pack_start(workTotal_, Gtk::PACK_SHRINK);
  workRow_.pack_start(myWork_, Gtk::PACK_SHRINK);
  workRow_.pack_end(workFirst_, Gtk::PACK_SHRINK);

  pack_start(heading_, Gtk::PACK_SHRINK);
  pack_start(workRow_, Gtk::PACK_SHRINK);
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(buttons_, Gtk::PACK_SHRINK);
  // Held by lifetime_, which is declared last in the class and therefore destroyed first, before
  // the widgets that rebuild() works on.
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &CoursesView::rebuild)));
  rebuild();
  lifetime_.keep(context_.scheduler.every(kWorkCountsPeriodMs, [this] {
    // A tick that finds the view unmapped is dropped, not made up later: with a period of 300,000
    // ms, a view shown again just after a tick waits up to five minutes for new counts.
    if (get_mapped()) spawn(refreshWorkCounts());
  }));
}

// Defined here, where CourseRowWidget is complete; the header only declares it, and the
// unique_ptrs in rows_ need the full type to delete it.
CoursesView::~CoursesView() = default;

void CoursesView::rebuild() {
  ServerInfoNotifier& state = context_.state();
  // Stands in for the favourites while prefs is null, so a rebuild before the settings are there
  // is harmless.
  static const std::vector<CourseId> kNone;
  std::vector<CourseRow> rows =
      courseRows(state.courses(), state.prefs ? state.prefs->favorites : kNone, favoritesOnly_,
                 workFirst_.get_active());
  // Asked once the kept list and the settings are read at the start; then by the period.
  if (!countsAsked_ && !rows.empty() && state.hostname && state.token) {
    // Raised before the spawn, because a state change during the refresh runs rebuild() again and
    // must not start a second first request.
    countsAsked_ = true;
    spawn(refreshWorkCounts());
  }
  const std::string total = workTotalText(rows);
  workTotal_.set_text(total);
  workTotal_.set_visible(!total.empty());

  favoritesSwitch_.set_label(favoritesOnly_ ? _("Show All") : _("Show Favorites"));
  favoritesSwitch_.set_image_from_icon_name(
      favoritesOnly_ ? "gradeloom-toggle-on-symbolic" : "gradeloom-toggle-off-symbolic",
      Gtk::ICON_SIZE_BUTTON);

  // Rows are kept and updated in place while the list of ids stays the same (a star, a new
  // name); otherwise the rows are made again.
  bool sameIds = rows.size() == shown_.size();
  // Order counts as well as membership. If A, B, C stay in place and B gets a star, only B's
  // widget is updated; if they become B, A, C, the test fails at index 0 and all three widgets are
  // made again.
  for (std::size_t i = 0; sameIds && i < rows.size(); ++i) sameIds = rows[i].id == shown_[i].id;
  if (sameIds) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i] != shown_[i]) rows_[i]->update(rows[i]);
  } else {
    // The list box lets go of each row before rows_.clear() destroys it, since rows_ and not the
    // container owns the widgets.
    for (auto& row : rows_) list_.remove(*row);
    rows_.clear();
    for (const CourseRow& row : rows) {
      rows_.push_back(std::make_unique<CourseRowWidget>(*this, row));
      list_.append(*rows_.back());
    }
  }
  // Replaced last, as both branches above still need the new rows and the comparison needs the old
  // ones.
  shown_ = std::move(rows);
}

// Goes through the button's own clicked signal, so it takes the same path as a real press. An id
// that is not listed does nothing.
void CoursesView::pressStar(const CourseId& courseId) {
  for (auto& row : rows_)
    if (row->courseId == courseId) row->star().clicked();
}

void CoursesView::pressCourse(const CourseId& courseId) {
  // One opening at a time; the cover blocks the list during a load.
  if (loader_.loading()) return;
  for (const CourseRow& row : shown_)
    if (row.id == courseId) spawn(_loadCourse(row));
}

void CoursesView::toggleFavorite(const CourseId& courseId) {
  ServerInfoNotifier& state = context_.state();
  if (state.isFavorite(courseId))
    state.clearFavorite(courseId);
  else
    state.setFavorite(courseId);
}

void CoursesView::flipFavoritesOnly() {
  // This choice lives in the view and not in the state, so no notification follows and the rebuild
  // is called directly.
  favoritesOnly_ = !favoritesOnly_;
  rebuild();
}

// Takes the row by value: rebuild() may replace shown_ while the opening is suspended, and a
// reference into it would dangle.
Task<void> CoursesView::_loadCourse(CourseRow course) {
  co_await loader_.open(course.id, course.name);
}

// Needs no lifetime token, because nothing of the view is touched after the co_await.
Task<void> CoursesView::refreshWorkCounts() {
  try {
    co_await context_.state().refreshWorkCounts();
  } catch (...) {
    // The counts shown stay; the next period asks again.
  }
}

// Success needs no step here, since the rows change only through rebuild(). The token guards the
// failure message alone, which reaches through context_ after the suspension.
Task<void> CoursesView::reloadCourses() {
  const Lifetime::Token alive = lifetime_.token();
  try {
    co_await context_.state().getCourses();
  } catch (...) {
    if (alive)
      context_.toast.show(formatted(_("The course list could not be reloaded: %s."),
                                    {describeSyncFailure(std::current_exception()).reason}),
                          8);
  }
}

}  // namespace gradeloom
