// The course report as a PDF document: real text, A4 pages with 2 cm margins; a staff list
// longer than one page continues on the next. The workload table follows as a table, with when
// and by whom it was made, then the pace of grading: charts of the waiting work and of each
// grader's gradings per day, and its tables per grader and per assignment.
#pragma once

#include <string>

#include "app/views/rows/pace_table.h"
#include "app/views/rows/report_model.h"
#include "app/views/rows/workload.h"

namespace gradeloom {

// The document's bytes.
// `generatedBy`: the signed-in user's name (may be empty). With `pace` read, its charts and
// tables follow the workload.
std::string reportPdf(const ReportModel& report, const WorkloadTable& workload, const DateTime& now,
                      const std::string& generatedBy, const PaceTable& pace = {});

}  // namespace gradeloom
