// The course report as a PDF document: real text, A4 pages with 2 cm margins; a staff list
// longer than one page continues on the next. The workload table follows, a paragraph per grader.
#pragma once

#include <string>

#include "app/views/rows/report_model.h"
#include "app/views/rows/workload.h"

namespace gradeloom {

// The document's bytes.
std::string reportPdf(const ReportModel& report, const WorkloadTable& workload,
                      const DateTime& now);

}  // namespace gradeloom
