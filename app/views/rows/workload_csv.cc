/*
 * Writes the finished workload table as CSV text. workloadCsv turns names into fields with csvText
 * and numbers with std::to_string, and line only joins them, so whatever reaches line must already
 * be escaped. Header and rows are built in the same order, three fields per column and three for
 * the total.
 */
#include "app/views/rows/workload_csv.h"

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

// Must match addHeader in number and order. When nothing waits the days field is empty, not 0.
void addFigures(std::vector<std::string>& fields, const WorkloadFigures& figures,
                const DateTime& now) {
  fields.push_back(std::to_string(figures.held));
  fields.push_back(std::to_string(figures.waiting));
  const std::optional<std::int64_t> days = oldestDays(figures, now);
  fields.push_back(days ? std::to_string(*days) : std::string());
}

}  // namespace

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string csvText(const std::string& text) {
  // Always quoted from here on, as the apostrophe goes inside the quotes: =A"1 becomes "'=A""1".
  if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
    return csvField(text);
  std::string quoted = "\"'";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string workloadCsv(const WorkloadTable& table, const DateTime& now) {
  std::vector<std::string> header = {"Grader", "Students", "Groups"};
  // The suffix is added before escaping, so that it ends up inside the quotes.
  auto addHeader = [&header](const std::string& column) {
    header.push_back(csvText(column + ": held"));
    header.push_back(csvText(column + ": waiting"));
    header.push_back(csvText(column + ": oldest wait (days)"));
  };
  for (const std::string& column : table.columns) addHeader(column);
  addHeader("Total");
  // The byte-order mark stands once, before the first field.
  std::string text = "\xEF\xBB\xBF" + line(header);
  for (const WorkloadRow& row : table.rows) {
    std::vector<std::string> fields = {csvText(row.grader), std::to_string(row.students),
                                       std::to_string(row.groups)};
    for (const WorkloadFigures& figures : row.columns) addFigures(fields, figures, now);
    addFigures(fields, row.total, now);
    text += line(fields);
  }
  return text;
}

}  // namespace gradeloom
