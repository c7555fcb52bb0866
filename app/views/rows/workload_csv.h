// The workload table as CSV (RFC 4180: CRLF line ends, fields quoted when they hold a comma, a
// quote or a line break), UTF-8 with a byte-order mark (so that spreadsheets read "Åsa Núñez"
// as such), with a header row: the figures the screen shows.
#pragma once

#include <string>

#include "app/views/rows/pace_table.h"
#include "app/views/rows/workload.h"

namespace gradeloom {

// With `pace` read, each grader's row goes on with what they graded each of the last 14 days,
// this week, per working day, and in how many days their queue is clear at that pace.
std::string workloadCsv(const WorkloadTable& table, const DateTime& now,
                        const PaceTable* pace = nullptr);

// One field as RFC 4180 writes it.
std::string csvField(const std::string& text);
// A name as a field: one that a spreadsheet would take for a formula (it starts with "=", "+",
// "-", "@", a tab or a carriage return) is quoted with an apostrophe before it, so that it
// shows as the text it is.
std::string csvText(const std::string& text);

}  // namespace gradeloom
