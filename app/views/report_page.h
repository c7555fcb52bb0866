// "Grader Report": the course's name and its staff, saved as foo.pdf in the documents folder,
// and the workload table (per grader and assignment), kept as a PDF or exported as CSV wherever
// the user chooses (from the title bar, leaving the page's own button row as it is).
#pragma once

#include <gtkmm.h>

#include <string>

#include "app/platform/gobject_ptr.h"
#include "app/platform/lifetime.h"
#include "app/platform/translation.h"
#include "app/views/app_context.h"
#include "app/views/pace_view.h"
#include "app/views/rows/report_model.h"
#include "app/views/rows/workload.h"
#include "app/views/undo_message.h"
#include "app/widgets/evenly_spaced_row.h"
#include "app/widgets/frozen_table.h"
#include "app/widgets/page.h"

namespace gradeloom {

class ReportPage : public Page {
 public:
  static constexpr const char* kFileName = "foo.pdf";

  ReportPage(AppContext& context, CourseId courseId);
  ~ReportPage() override;

  const ReportModel& report() const { return report_; }
  const WorkloadTable& workload() const { return workload_; }
  // The text of the workload table's cell (row 0: the headings).
  std::string workloadCell(int row, int column) const {
    return workloadTable_.cellText(row, column);
  }
  FrozenTable& workloadTable() { return workloadTable_; }
  // "Pace", beside the workload: shown by the switch above them.
  PaceView& pace() { return pace_; }
  Gtk::StackSwitcher& sectionSwitch() { return sectionSwitch_; }
  Gtk::Widget& namesFrame() { return scroller_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Button& saveAsButton() { return saveAs_; }
  Gtk::Button& exportCsvButton() { return exportCsv_; }
  Gtk::Button& reloadButton() { return reload_; }
  // The course's last change of this run (Ctrl+Z).
  bool undo() override {
    undoLastChange(context_, courseId_);
    return true;
  }
  void focusFirst() override { save_.grab_focus(); }
  bool reload() override {
    if (reload_.is_sensitive()) reload_.clicked();
    return true;
  }
  // Writes the report; the path written, or nothing when it could not be (already said).
  Task<std::optional<std::string>> saveFile();

 private:
  enum class Export { pdf, csv };
  void rebuild();
  void showWorkload();
  // Asks where to keep the report or the workload (the desktop's own chooser), then writes it.
  Task<void> chooseFile(Export kind);
  Task<void> writeChosen(Export kind, std::string path);
  std::string bytesOf(Export kind) const;
  void tellSaved(const std::string& text, const std::string& path);
  Task<void> reloadCourse();

  AppContext& context_;
  const CourseId courseId_;
  ReportModel report_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label heading_;
  Gtk::ScrolledWindow scroller_;
  Gtk::ListBox lines_;
  WorkloadTable workload_;
  Gtk::StackSwitcher sectionSwitch_;
  Gtk::Stack sections_;
  FrozenTable workloadTable_;
  PaceView pace_;
  EvenlySpacedRow buttons_;
  Gtk::Button save_{_("Save to PDF")};
  Gtk::Button saveAs_{_("Save As…")};
  Gtk::Button exportCsv_{_("Export CSV…")};
  Glib::RefPtr<Gtk::FileChooserNative> chooser_;
  Gtk::Button reload_{_("Reload")};
  // The course's load behind the page, while it runs, and its spinner.
  GObjectPtr<GCancellable> refreshing_;
  Gtk::Spinner reloading_;
  Lifetime lifetime_;
};

}  // namespace gradeloom
