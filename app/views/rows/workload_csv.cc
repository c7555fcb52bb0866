/*
 * Writes the workload table as comma-separated text, one record per grader, with the pace columns
 * after the totals when a pace that has been read is given. The header and the records are built
 * separately, so a column added to one must be added to the other at the same place. Names from
 * the table go through csvText before line joins the fields, because line quotes nothing itself.
 */
#include "app/views/rows/workload_csv.h"

#include <glib.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace gradeloom {

namespace {

// Fields already written as fields.
std::string line(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) text += (i ? "," : "") + fields[i];
  return text + "\r\n";
}

void addFigures(std::vector<std::string>& fields, const WorkloadFigures& figures,
                const DateTime& now) {
  fields.push_back(std::to_string(figures.held));
  fields.push_back(std::to_string(figures.waiting));
  const std::optional<std::int64_t> days = oldestDays(figures, now);
  // Empty rather than 0 when there is no oldest wait, since 0 stands for a wait of less than a
  // whole day.
  fields.push_back(days ? std::to_string(*days) : std::string());
}

// The grader's pace; empty fields for one the pace does not know, and for "Clear in" when nothing
// was graded this week.
void addPace(std::vector<std::string>& fields, const PaceTable& pace, const UserId& graderId) {
  const auto found = std::find_if(pace.graders.begin(), pace.graders.end(),
                                  [&](const GraderPace& g) { return g.graderId == graderId; });
  if (found == pace.graders.end()) {
    // The daily figures plus three: the week's count, the average and the days until clear. resize
    // appends empty strings, which keeps this record as long as the header.
    fields.resize(fields.size() + kPaceDays + 3);
    return;
  }
  for (int day : found->pace.perDay) fields.push_back(std::to_string(day));
  fields.push_back(std::to_string(found->pace.lastWeek));
  // A point whatever the user's language: a decimal comma would split the field.
  char average[G_ASCII_DTOSTR_BUF_SIZE];
  fields.push_back(g_ascii_formatd(average, sizeof average, "%.1f", found->pace.perWorkingDay));
  fields.push_back(found->pace.clearInDays ? std::to_string(*found->pace.clearInDays) : "");
}

}  // namespace

std::string csvField(const std::string& text) {
  // Text without a comma, quote or line break goes out bare. Otherwise it is wrapped and its
  // quotes are doubled: 5" disk becomes "5"" disk".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string csvText(const std::string& text) {
  // A spreadsheet may take text that begins with one of these characters for a formula, so an
  // apostrophe goes in front: -1 lab becomes "'-1 lab". The test for empty text must come first,
  // as front() needs a character.
  if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
    return csvField(text);
  std::string quoted = "\"'";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string workloadCsv(const WorkloadTable& table, const DateTime& now, const PaceTable* pace) {
  // Dropping an unread pace here makes the header and the records leave out its columns together.
  if (pace && !pace->read) pace = nullptr;
  std::vector<std::string> header = {"Grader", "Students", "Groups"};
  auto addHeader = [&header](const std::string& column) {
    // The suffix is joined on before quoting; added afterwards, it would land outside the closing
    // quote.
    header.push_back(csvText(column + ": held"));
    header.push_back(csvText(column + ": waiting"));
    header.push_back(csvText(column + ": oldest wait (days)"));
  };
  for (const std::string& column : table.columns) addHeader(column);
  addHeader("Total");
  if (pace) {
    for (const std::string& day : pace->days) header.push_back(csvText("Graded " + day));
    for (const char* column :
         {"Graded this week", "Graded a working day (last 7 days)", "Clear in (days)"})
      header.push_back(column);
  }
  // The UTF-8 byte order mark, written once before the header, lets spreadsheets recognise the
  // encoding of accented names.
  std::string text = "\xEF\xBB\xBF" + line(header);
  for (const WorkloadRow& row : table.rows) {
    std::vector<std::string> fields = {csvText(row.grader), std::to_string(row.students),
                                       std::to_string(row.groups)};
    // Relies on each row having as many figures as the table has columns, in the same order.
    for (const WorkloadFigures& figures : row.columns) addFigures(fields, figures, now);
    addFigures(fields, row.total, now);
    if (pace) addPace(fields, *pace, row.graderId);
    text += line(fields);
  }
  return text;
}

}  // namespace gradeloom
