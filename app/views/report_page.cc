#include "app/views/report_page.h"

#include <cstdio>

#include "app/platform/files.h"
#include "app/platform/platform_services.h"
#include "app/views/report_pdf.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"

namespace gradeloom {

ReportPage::ReportPage(AppContext& context, CourseId courseId)
    : Page("Grader Report", [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      courseId_(std::move(courseId)),
      loader_(context) {
  body_.set_border_width(24);
  heading_.set_xalign(0.0f);
  heading_.get_style_context()->add_class("gl-label-large");
  lines_.set_selection_mode(Gtk::SELECTION_NONE);
  lines_.get_accessible()->set_name("Course staff");
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(lines_);
  body_.pack_start(heading_, Gtk::PACK_SHRINK);
  body_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  buttons_.append(save_);
  buttons_.append(reload_);
  body_.pack_start(buttons_, Gtk::PACK_SHRINK);
  setBody(body_);
  show_all_children();

  lifetime_.keep(save_.signal_clicked().connect([this] { spawn(saveFile()); }));
  lifetime_.keep(reload_.signal_clicked().connect([this] { spawn(reloadCourse()); }));
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &ReportPage::rebuild)));
  rebuild();
}

void ReportPage::rebuild() {
  ReportModel report = reportModel(context_.state().courseInfo(courseId_));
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

Task<std::optional<std::string>> ReportPage::saveFile() {
  const Lifetime::Token alive = lifetime_.token();
  const std::string bytes = reportPdf(report_);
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
  if (!folder) failure = "the documents folder is not known";
  if (!failure.empty()) {
    if (alive) context_.toast.show("The report could not be saved: " + failure + ".", 8);
    co_return std::nullopt;
  }
  std::printf("Saved exported PDF at: %s\n", path.c_str());
  std::fflush(stdout);
  if (alive) {
    const std::string uri = Glib::filename_to_uri(path);
    context_.toast.show("Report saved as " + path, 8, "Open",
                        [uri] { spawn(urlLauncher().launch(uri)); });
  }
  co_return path;
}

Task<void> ReportPage::reloadCourse() {
  const CourseInfo* course = context_.state().courseInfo(courseId_);
  co_await loader_.load(courseId_, course ? course->name : courseId_);
}

}  // namespace gradeloom
