// The workload table as CSV (RFC 4180: CRLF line ends, fields quoted when they hold a comma, a
// quote or a line break), UTF-8, with a header row: the figures the screen shows.
#pragma once

#include <string>

#include "app/views/rows/workload.h"

namespace gradeloom {

std::string workloadCsv(const WorkloadTable& table, const DateTime& now);

// One field as RFC 4180 writes it.
std::string csvField(const std::string& text);

}  // namespace gradeloom
