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

ReportPage::ReportPage(AppContext& context, CourseId courseId)
    : Page(_("Grader Report"), [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      courseId_(std::move(courseId)) {
  body_.set_border_width(24);
  heading_.set_xalign(0.0f);
  heading_.get_style_context()->add_class("gl-label-large");
  lines_.set_selection_mode(Gtk::SELECTION_NONE);
  lines_.get_accessible()->set_name(_("Course staff"));
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(lines_);
  body_.pack_start(heading_, Gtk::PACK_SHRINK);
  body_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  workloadHeading_.set_xalign(0.0f);
  workloadHeading_.get_style_context()->add_class("gl-label-large");
  workloadGrid_.set_column_spacing(24);
  workloadGrid_.set_row_spacing(8);
  workloadGrid_.set_name("workload");
  workloadGrid_.get_accessible()->set_name(_("Workload"));
  workloadScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  workloadScroller_.add(workloadGrid_);
  body_.pack_start(workloadHeading_, Gtk::PACK_SHRINK);
  body_.pack_start(workloadScroller_, Gtk::PACK_EXPAND_WIDGET);
  buttons_.append(save_);
  buttons_.append(saveAs_);
  buttons_.append(exportCsv_);
  buttons_.append(reload_);
  saveAs_.set_tooltip_text(_("Save the report as a PDF where you choose"));
  exportCsv_.set_tooltip_text(_("Export the workload table for a spreadsheet"));
  body_.pack_start(buttons_, Gtk::PACK_SHRINK);
  setBody(body_);
  reloading_.set_name("reloading");
  reloading_.get_accessible()->set_name(_("Loading the course"));
  reloading_.set_no_show_all(true);
  addToTitleBarEnd(reloading_);
  show_all_children();

  lifetime_.keep(save_.signal_clicked().connect([this] { spawn(saveFile()); }));
  lifetime_.keep(reload_.signal_clicked().connect([this] { spawn(reloadCourse()); }));
  lifetime_.keep(saveAs_.signal_clicked().connect([this] { spawn(chooseFile(Export::pdf)); }));
  lifetime_.keep(exportCsv_.signal_clicked().connect([this] { spawn(chooseFile(Export::csv)); }));
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &ReportPage::rebuild)));
  rebuild();
}

void ReportPage::rebuild() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  WorkloadTable workload = course ? workloadTable(*course) : WorkloadTable{};
  if (workload != workload_) {
    workload_ = std::move(workload);
    showWorkload();
  }
  ReportModel report = reportModel(course);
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

namespace {

Gtk::Label* cell(const std::string& text, bool heading) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  label->set_xalign(0.0f);
  label->set_yalign(0.0f);
  if (heading) label->get_style_context()->add_class("gl-section-heading");
  return label;
}

}  // namespace

void ReportPage::showWorkload() {
  for (Gtk::Widget* child : workloadGrid_.get_children()) workloadGrid_.remove(*child);
  const DateTime now = context_.now();
  auto figures = [&now](const WorkloadFigures& f) {
    const std::string oldest = oldestText(f, now);
    return heldText(f) + (oldest.empty() ? "" : "\n" + oldest);
  };
  const int columns = static_cast<int>(workload_.columns.size());
  workloadGrid_.attach(*cell(_("Grader"), true), 0, 0);
  workloadGrid_.attach(*cell(_("Claimed"), true), 1, 0);
  for (int c = 0; c < columns; ++c)
    workloadGrid_.attach(*cell(workload_.columns[static_cast<std::size_t>(c)], true), c + 2, 0);
  workloadGrid_.attach(*cell(_("Total"), true), columns + 2, 0);
  int r = 1;
  for (const WorkloadRow& row : workload_.rows) {
    workloadGrid_.attach(*cell(row.grader, false), 0, r);
    workloadGrid_.attach(*cell(counted(row.students, "%lu student", "%lu students") + "\n" +
                                   counted(row.groups, "%lu group", "%lu groups"),
                               false),
                         1, r);
    for (int c = 0; c < columns; ++c)
      workloadGrid_.attach(*cell(figures(row.columns[static_cast<std::size_t>(c)]), false), c + 2,
                           r);
    workloadGrid_.attach(*cell(figures(row.total), false), columns + 2, r);
    ++r;
  }
  workloadGrid_.show_all();
}

std::string ReportPage::workloadCell(int row, int column) {
  auto* label = dynamic_cast<Gtk::Label*>(workloadGrid_.get_child_at(column, row));
  return label ? std::string(label->get_text()) : std::string();
}

std::string ReportPage::bytesOf(Export kind) const {
  return kind == Export::csv ? workloadCsv(workload_, context_.now())
                             : reportPdf(report_, workload_, context_.now());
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

Task<void> ReportPage::writeChosen(Export kind, std::string path) {
  const Lifetime::Token alive = lifetime_.token();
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
  const std::string uri = Glib::filename_to_uri(path);
  context_.toast.show(
      formatted(csv ? _("Workload exported as %s") : _("Report saved as %s"), {path}), 8, _("Open"),
      [uri] { spawn(urlLauncher().launch(uri)); });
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
      path = *folder + "/" + kFileName;
      // Atomic: a failed write leaves the earlier report whole.
      co_await writeFileAtomically(path, bytes);
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!folder) failure = _("the documents folder is not known");
  if (!failure.empty()) {
    if (alive)
      context_.toast.show(formatted(_("The report could not be saved: %s."), {failure}), 8);
    co_return std::nullopt;
  }
  std::printf("Saved exported PDF at: %s\n", path.c_str());
  std::fflush(stdout);
  if (alive) {
    const std::string uri = Glib::filename_to_uri(path);
    context_.toast.show(formatted(_("Report saved as %s"), {path}), 8, _("Open"),
                        [uri] { spawn(urlLauncher().launch(uri)); });
  }
  co_return path;
}

// Behind the report on screen, as a reopened course is: the page stays usable and changes when
// the course has loaded.
Task<void> ReportPage::reloadCourse() {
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
    co_return;
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  if (!alive) co_return;
  refreshing_.reset();
  reloading_.stop();
  reloading_.hide();
  reload_.set_sensitive(true);
  if (failure)
    context_.toast.show(formatted(_("The course could not be reloaded: %s."), {*failure}), 8);
}

ReportPage::~ReportPage() {
  if (refreshing_) g_cancellable_cancel(refreshing_.get());
}

}  // namespace gradeloom
