/*
 * Shows a course's staff, workload and grading pace, and turns them into PDF or CSV files. A
 * listener on the application state runs rebuild, which derives the three models from the course
 * and keeps them. Exports are built from those kept models plus the clock and the user's name, so
 * they carry what the page last derived. Loading, choosing and writing are coroutines started from
 * button clicks; the page can be destroyed while one is suspended, which is why each takes a
 * lifetime token before its first wait. A reload loads into the state, not into the page.
 */
#include "app/views/report_page.h"

#include <algorithm>
#include <cstdio>

#include "app/platform/errors.h"
#include "app/platform/files.h"
#include "app/platform/platform_services.h"
#include "app/platform/translation.h"
#include "app/views/report_pdf.h"
#include "app/views/rows/workload_csv.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"

namespace gradeloom {

namespace {

// The staff's names scroll beyond this height.
constexpr int kNamesAtMostPx = 240;

}  // namespace

ReportPage::ReportPage(AppContext& context, CourseId courseId)
    : Page(_("Grader Report"), [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      courseId_(std::move(courseId)) {
  body_.set_border_width(24);
  heading_.set_xalign(0.0f);
  heading_.get_style_context()->add_class("gl-label-large");
  lines_.set_selection_mode(Gtk::SELECTION_NONE);
  lines_.get_accessible()->set_name(_("Course staff"));
  // As tall as its names, up to a third of a small window; the workload takes the rest.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Without this the scroller would ask only for its small minimum height. With it, names 200 px
  // tall in all get 200 px, while 500 px of names get 240 and scroll.
  scroller_.set_propagate_natural_height(true);
  scroller_.set_max_content_height(kNamesAtMostPx);
  scroller_.add(lines_);
  body_.pack_start(heading_, Gtk::PACK_SHRINK);
  body_.pack_start(scroller_, Gtk::PACK_SHRINK);
  workloadTable_.set_name("workload");
  workloadTable_.get_accessible()->set_name(_("Workload"));
  pace_.set_name("pace");
  sections_.add(workloadTable_, "workload", _("Workload"));
  sections_.add(pace_, "pace", _("Pace"));
  sectionSwitch_.set_stack(sections_);
  sectionSwitch_.set_halign(Gtk::ALIGN_START);
  body_.pack_start(sectionSwitch_, Gtk::PACK_SHRINK);
  body_.pack_start(sections_, Gtk::PACK_EXPAND_WIDGET);
  buttons_.append(save_);
  buttons_.append(reload_);
  body_.pack_start(buttons_, Gtk::PACK_SHRINK);
  setBody(body_);
  saveAs_.set_tooltip_text(_("Save the report as a PDF where you choose"));
  exportCsv_.set_tooltip_text(_("Export the workload table for a spreadsheet"));
  addToTitleBarEnd(exportCsv_);
  addToTitleBarEnd(saveAs_);
  reloading_.set_name("reloading");
  reloading_.get_accessible()->set_name(_("Loading the course"));
  // Must come before show_all_children below, which would otherwise make the idle spinner visible;
  // reloadCourse shows it explicitly.
  reloading_.set_no_show_all(true);
  addToTitleBarEnd(reloading_);
  show_all_children();

  lifetime_.keep(save_.signal_clicked().connect([this] { spawn(saveFile()); }));
  lifetime_.keep(reload_.signal_clicked().connect([this] { spawn(reloadCourse()); }));
  lifetime_.keep(saveAs_.signal_clicked().connect([this] { spawn(chooseFile(Export::pdf)); }));
  lifetime_.keep(exportCsv_.signal_clicked().connect([this] { spawn(chooseFile(Export::csv)); }));
  // The listener is in place before the activity refresh starts, so a change announced during it
  // reaches rebuild. The direct call fills the page from what the state holds already.
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &ReportPage::rebuild)));
  rebuild();
  spawn(context_.state().refreshGradingActivityOrSay(courseId_));
}

// Runs on any state change, so the workload table and the names are replaced only when their model
// differs from the kept one. With no course the workload and pace become empty tables.
void ReportPage::rebuild() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  WorkloadTable workload = course ? gradeloom::workloadTable(*course) : WorkloadTable{};
  if (workload != workload_) {
    workload_ = std::move(workload);
    showWorkload();
  }
  // Passed on at every rebuild without a comparison here, since the pace also depends on the
  // grading activity and the current time, not on the course alone.
  pace_.setTable(
      course ? paceTable(*course, context_.state().gradingActivity(courseId_), context_.now())
             : PaceTable{});
  ReportModel report = reportModel(course);
  // Leaves the whole function, so anything that must follow every state change belongs above this
  // line.
  if (report == report_) return;
  heading_.set_text(report.heading);
  for (Gtk::Widget* child : lines_.get_children()) lines_.remove(*child);
  for (const std::string& line : report.lines) {
    auto* label = Gtk::manage(new Gtk::Label(line));
    label->set_xalign(0.0f);
    lines_.append(*label);
  }
  lines_.show_all();
  report_ = std::move(report);
}

void ReportPage::showWorkload() {
  // An empty cell shows a dash: nothing held, nothing waiting.
  workloadTable_.setCells(workloadCells(workload_, context_.now(), "\u2014"));
}

// Reads the members as they are now and does not wait, so callers take the bytes before their
// first suspension. With nobody signed in the name is empty, and the PDF then says when it was
// generated but not by whom.
std::string ReportPage::bytesOf(Export kind) const {
  if (kind == Export::csv) return workloadCsv(workload_, context_.now(), &pace_.table());
  const auto& self = context_.state().currentUser;
  return reportPdf(report_, workload_, context_.now(), self ? self->name : std::string(),
                   pace_.table());
}

Task<void> ReportPage::chooseFile(Export kind) {
  const Lifetime::Token alive = lifetime_.token();
  std::optional<std::string> folder;
  try {
    folder = co_await paths().documentsDirectory();
  } catch (...) {
    // The chooser starts where it likes.
  }
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!alive || !window) co_return;
  const bool csv = kind == Export::csv;
  // Kept in a member because a native chooser is not a widget owned by the window: a local
  // reference would end with this coroutine, while the user is still choosing.
  chooser_ = Gtk::FileChooserNative::create(
      csv ? _("Export the Workload as CSV") : _("Save the Report As"), *window,
      Gtk::FILE_CHOOSER_ACTION_SAVE, _("_Save"), _("_Cancel"));
  chooser_->set_modal(true);
  // An existing file is replaced only when the chooser's question is answered so.
  chooser_->set_do_overwrite_confirmation(true);
  if (folder) {
    g_mkdir_with_parents(folder->c_str(), 0700);
    chooser_->set_current_folder(*folder);
  }
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  // Translators: file names; the course's name, then the date.
  std::string name =
      formatted(csv ? _("%s workload %s.csv") : _("%s report %s.pdf"),
                {course ? course->name : courseId_.text(), localText(context_.now(), "%Y-%m-%d")});
  // A slash would be read as a folder separator: a course called "Math 1/2" is offered as "Math
  // 1-2".
  std::replace(name.begin(), name.end(), '/', '-');
  chooser_->set_current_name(name);
  auto filter = Gtk::FileFilter::create();
  filter->set_name(csv ? _("CSV files") : _("PDF documents"));
  filter->add_pattern(csv ? "*.csv" : "*.pdf");
  chooser_->add_filter(filter);
  lifetime_.keep(chooser_->signal_response().connect([this, kind](int response) {
    if (response == Gtk::RESPONSE_ACCEPT) spawn(writeChosen(kind, chooser_->get_filename()));
  }));
  chooser_->show();
}

// The path is taken by value: the coroutine outlives the signal handler whose temporary string it
// is given.
Task<void> ReportPage::writeChosen(Export kind, std::string path) {
  const Lifetime::Token alive = lifetime_.token();
  // Built before the wait, so a rebuild during the write cannot change what goes into the file.
  const std::string bytes = bytesOf(kind);
  std::string failure;
  try {
    co_await writeFileAtomically(path, bytes);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!alive) co_return;
  const bool csv = kind == Export::csv;
  if (!failure.empty()) {
    context_.toast.show(formatted(csv ? _("The workload could not be saved: %s.")
                                      : _("The report could not be saved: %s."),
                                  {failure}),
                        8);
    co_return;
  }
  tellSaved(csv ? _("Workload exported") : _("Report saved"), path);
}

// Short, with the file's whole path in the tooltip: a path would wrap over the buttons.
void ReportPage::tellSaved(const std::string& text, const std::string& path) {
  // The button's handler holds its own copy of the address and nothing of the page, so "Open" does
  // not depend on the page still being there.
  const std::string uri = Glib::filename_to_uri(path);
  const Toast::MessageId id =
      context_.toast.show(text, 8, _("Open"), [uri] { spawn(urlLauncher().launch(uri)); });
  context_.toast.setDetail(id, path);
}

Task<std::optional<std::string>> ReportPage::saveFile() {
  const Lifetime::Token alive = lifetime_.token();
  const std::string bytes = bytesOf(Export::pdf);
  std::optional<std::string> folder;
  std::string path;
  std::string failure;
  try {
    folder = co_await paths().documentsDirectory();
    if (folder) {
      g_mkdir_with_parents(folder->c_str(), 0700);
      // The name is the same for every course, so each save replaces the report saved before it.
      path = *folder + "/" + kFileName;
      // Atomic: a failed write leaves the earlier report whole.
      co_await writeFileAtomically(path, bytes);
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Also reached when the folder lookup throws: folder is then still empty, and this text replaces
  // the exception's own.
  if (!folder) failure = _("the documents folder is not known");
  if (!failure.empty()) {
    if (alive)
      context_.toast.show(formatted(_("The report could not be saved: %s."), {failure}), 8);
    co_return std::nullopt;
  }
  // Uses only locals, so the line is printed even if the page has gone; the flush brings it out at
  // once when stdout is a pipe.
  std::printf("Saved exported PDF at: %s\n", path.c_str());
  std::fflush(stdout);
  if (alive) tellSaved(_("Report saved"), path);
  co_return path;
}

// Behind the report on screen, as a reopened course is: the page stays usable and changes when
// the course has loaded.
Task<void> ReportPage::reloadCourse() {
  // A set refreshing_ marks a reload in progress. It stays set through both waits below, so a
  // second call returns here until the first has finished.
  if (refreshing_) co_return;
  const Lifetime::Token alive = lifetime_.token();
  refreshing_ = adopt(g_cancellable_new());
  // Held by this run: the page drops its own when it goes.
  GObjectPtr<GCancellable> cancellable(G_CANCELLABLE(g_object_ref(refreshing_.get())));
  reload_.set_sensitive(false);
  reloading_.show();
  reloading_.start();
  std::optional<std::string> failure;
  try {
    co_await context_.state().populateCourse(courseId_, LoadWatch{cancellable.get(), nullptr});
  } catch (const Cancelled&) {
    // The destructor cancels this load, so nothing of the page may be touched here.
    co_return;
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  if (!alive) co_return;
  // Skipped after a failed load. This wait is not given the cancellable, so only the second check
  // of the token notices a page closed meanwhile.
  if (!failure) co_await context_.state().refreshGradingActivityOrSay(courseId_);
  if (!alive) co_return;
  refreshing_.reset();
  reloading_.stop();
  reloading_.hide();
  reload_.set_sensitive(true);
  if (failure)
    context_.toast.show(formatted(_("The course could not be reloaded: %s."), {*failure}), 8);
}

// Stops a running reload; file writes are not cancelled and run to their end. The coroutine holds
// its own reference to the cancellable, which therefore outlives the member.
ReportPage::~ReportPage() {
  if (refreshing_) g_cancellable_cancel(refreshing_.get());
}

}  // namespace gradeloom
