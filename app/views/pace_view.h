// The report's "Pace": the course's waiting work at the end of each of the last 14 days, and
// per grader and per assignment what was graded each day and when what waits is clear at that
// pace, as small bar charts with their figures beside them.
#pragma once

#include <gtkmm.h>

#include <memory>
#include <vector>

#include "app/views/rows/pace_table.h"
#include "app/widgets/bar_chart.h"

namespace gradeloom {

class PaceView : public Gtk::ScrolledWindow {
 public:
  PaceView();

  void setTable(const PaceTable& table);
  const PaceTable& table() const { return table_; }
  BarChart& waitingChart() { return waitingChart_; }
  // Each grader's chart, in the table's order.
  BarChart& graderChart(std::size_t i) { return *graderCharts_.at(i); }

 private:
  void fillGraders();
  void fillAssignments();

  PaceTable table_;
  bool shown_ = false;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label status_;
  Gtk::Label waitingHeading_;
  BarChart waitingChart_;
  // Under the chart: its first day at the left, "today" at the right.
  Gtk::Box waitingDays_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label firstDay_;
  Gtk::Label today_;
  Gtk::Label gradersHeading_;
  Gtk::Grid graders_;
  std::vector<std::unique_ptr<BarChart>> graderCharts_;
  Gtk::Label assignmentsHeading_;
  Gtk::Grid assignments_;
};

}  // namespace gradeloom
