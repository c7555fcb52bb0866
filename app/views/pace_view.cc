/*
 * Draws a PaceTable: a status line, the chart of waiting work, a chart per grader and a line per
 * assignment. Data enter only through setTable(), which stores the table, sets the texts and the
 * main chart, and then has fillGraders() and fillAssignments() make their grids again from table_.
 * The labels in the grids are managed by GTK, while the graders' charts belong to graderCharts_.
 */
#include "app/views/pace_view.h"

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

constexpr int kGraderChartWidth = 140;
constexpr int kGraderChartHeight = 28;

// The tooltip repeats the whole text because the label may cut it with an ellipsis. Without a
// style class the label keeps the default look.
Gtk::Label* cell(const std::string& text, const char* styleClass = nullptr) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0.0f);
  label->set_ellipsize(Pango::ELLIPSIZE_END);
  label->set_tooltip_text(text);
  if (styleClass) label->get_style_context()->add_class(styleClass);
  return label;
}

// Removing a managed label also frees it. A chart is not managed and is only detached, so its
// owner has to drop it separately.
void clear(Gtk::Grid& grid) {
  for (Gtk::Widget* child : grid.get_children()) grid.remove(*child);
}

void sectionHeading(Gtk::Label& label, const std::string& text) {
  label.set_text(text);
  label.set_xalign(0.0f);
  label.get_style_context()->add_class("gl-section-heading");
}

}  // namespace

PaceView::PaceView() : waitingChart_(kPaceDays * 20, 72, "gl-chart-waiting") {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  body_.set_border_width(4);
  status_.set_name("pace-status");
  status_.set_xalign(0.0f);
  status_.set_line_wrap(true);
  status_.get_style_context()->add_class("gl-secondary");
  sectionHeading(waitingHeading_, _("Waiting work over the last 14 days"));
  waitingChart_.set_name("waiting-chart");
  waitingChart_.set_halign(Gtk::ALIGN_START);
  waitingDays_.set_halign(Gtk::ALIGN_START);
  // The same width as the chart above, so the label packed at the start lies under its left end
  // and "today" under its right end.
  waitingDays_.set_size_request(kPaceDays * 20, -1);
  for (Gtk::Label* day : {&firstDay_, &today_}) day->get_style_context()->add_class("gl-secondary");
  today_.set_text(_("today"));
  waitingDays_.pack_start(firstDay_, Gtk::PACK_SHRINK);
  waitingDays_.pack_end(today_, Gtk::PACK_SHRINK);
  sectionHeading(gradersHeading_, _("Graded per day, per grader"));
  sectionHeading(assignmentsHeading_, _("Per assignment"));
  for (Gtk::Grid* grid : {&graders_, &assignments_}) {
    grid->set_column_spacing(16);
    grid->set_row_spacing(6);
  }
  body_.pack_start(status_, Gtk::PACK_SHRINK);
  body_.pack_start(waitingHeading_, Gtk::PACK_SHRINK);
  body_.pack_start(waitingChart_, Gtk::PACK_SHRINK);
  body_.pack_start(waitingDays_, Gtk::PACK_SHRINK);
  body_.pack_start(gradersHeading_, Gtk::PACK_SHRINK);
  body_.pack_start(graders_, Gtk::PACK_SHRINK);
  body_.pack_start(assignmentsHeading_, Gtk::PACK_SHRINK);
  body_.pack_start(assignments_, Gtk::PACK_SHRINK);
  add(body_);
  show_all_children();
  // Puts the view in a defined state before the first real table arrives.
  setTable(PaceTable{});
}

void PaceView::setTable(const PaceTable& table) {
  // shown_ is needed for the constructor's call: the default table equals the default table_, and
  // without the flag that call would return before setting anything.
  if (shown_ && table == table_) return;
  shown_ = true;
  // Stored before the fill methods run, since they read table_ and not the parameter.
  table_ = table;
  // The first matching case wins. A table with both a failure and lowerBound set reports only the
  // failure, and lowerBound counts only once the table is read. When none applies the text stays
  // empty and the label is hidden.
  std::string status;
  if (table.failure)
    status = formatted(_("The course's gradings could not be read (%s); Reload tries again."),
                       {*table.failure});
  else if (!table.read)
    status = _("Reading the course's gradings…");
  else if (table.lowerBound)
    status =
        _("At least these: Canvas's log of gradings could not be read, and a submission "
          "keeps only its last grading.");
  status_.set_text(status);
  status_.set_visible(!status_.get_text().empty());
  for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{
           &waitingHeading_, &waitingChart_, &waitingDays_, &gradersHeading_, &graders_,
           &assignmentsHeading_, &assignments_})
    part->set_visible(table.read);
  firstDay_.set_text(table.firstDay);
  waitingChart_.setBars({table.waitingPerDay.begin(), table.waitingPerDay.end()},
                        _("Waiting work over the last 14 days"), table.waitingDescription);
  fillGraders();
  fillAssignments();
}

void PaceView::fillGraders() {
  // The charts are detached from the grid before graderCharts_ destroys them.
  clear(graders_);
  graderCharts_.clear();
  int row = 0;
  for (const GraderPace& grader : table_.graders) {
    graders_.attach(*cell(grader.name), 0, row);
    auto chart = std::make_unique<BarChart>(kGraderChartWidth, kGraderChartHeight, "gl-chart");
    chart->set_valign(Gtk::ALIGN_CENTER);
    // Every grader's chart is given the same table_.mostInADay, not the maximum of its own row.
    chart->setBars({grader.pace.perDay.begin(), grader.pace.perDay.end()},
                   formatted(_("Graded per day: %s"), {grader.name}), grader.description,
                   table_.mostInADay);
    graders_.attach(*chart, 1, row);
    graders_.attach(*cell(grader.line), 2, row);
    // Moving the unique_ptr leaves the chart itself where it is, so the grid's hold on it stays
    // good, also when the vector grows.
    graderCharts_.push_back(std::move(chart));
    ++row;
  }
  graders_.show_all();
}

void PaceView::fillAssignments() {
  clear(assignments_);
  int row = 0;
  for (const AssignmentPace& assignment : table_.assignments) {
    assignments_.attach(*cell(assignment.name), 0, row);
    assignments_.attach(*cell(assignment.line), 1, row);
    // The third column stays empty for an assignment without a due line. Otherwise the line is
    // amber when the assignment is behind and in the secondary style when it is not.
    if (!assignment.dueLine.empty())
      assignments_.attach(
          *cell(assignment.dueLine, assignment.behind ? "gl-age-amber" : "gl-secondary"), 2, row);
    ++row;
  }
  if (table_.assignments.empty())
    assignments_.attach(*cell(_("Nothing waits, and nothing was graded in these 14 days")), 0, 0);
  assignments_.show_all();
}

}  // namespace gradeloom
