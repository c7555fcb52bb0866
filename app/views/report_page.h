// "Grader Report": the course's name and its staff, saved as foo.pdf in the documents folder.
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/app_context.h"
#include "app/platform/lifetime.h"
#include "app/views/course_loader.h"
#include "app/views/rows/report_model.h"
#include "app/widgets/evenly_spaced_row.h"
#include "app/widgets/page.h"

namespace gradeloom {

class ReportPage : public Page {
 public:
  static constexpr const char* kFileName = "foo.pdf";

  ReportPage(AppContext& context, CourseId courseId);

  const ReportModel& report() const { return report_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Button& reloadButton() { return reload_; }
  bool reload() override {
    if (reload_.is_sensitive()) reload_.clicked();
    return true;
  }
  // Writes the report; the path written, or nothing when it could not be (already said).
  Task<std::optional<std::string>> saveFile();

 private:
  void rebuild();
  Task<void> reloadCourse();

  AppContext& context_;
  const CourseId courseId_;
  ReportModel report_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label heading_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox lines_;
  EvenlySpacedRow buttons_;
  Gtk::Button save_{"Save to PDF"};
  Gtk::Button reload_{"Reload"};
  CourseLoader loader_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
