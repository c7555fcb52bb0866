#include "app/views/report_pdf.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>

#include "app/platform/gobject_ptr.h"
#include "app/platform/translation.h"
#include "app/widgets/bar_chart.h"

namespace gradeloom {

namespace {

struct PageSize {
  double width;
  double height;
};
constexpr PageSize kPortrait{595.28, 841.89};
constexpr PageSize kLandscape{841.89, 595.28};
constexpr double kMargin = 56.69;  // 2 cm
constexpr double kCellGap = 10;
constexpr double kRowGap = 5;
constexpr const char* kTableFont = "Sans 9";
constexpr const char* kTableHeadingFont = "Sans Bold 9";

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Writes from the top of a page down, starting a new page where what comes does not fit.
class PageWriter {
 public:
  PageWriter(cairo_surface_t* surface, cairo_t* cairo)
      : surface_(surface), cairo_(cairo), layout_(pango_cairo_create_layout(cairo)) {
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
  }

  PageSize page() const { return page_; }
  double width() const { return page_.width - 2 * kMargin; }
  double left() const { return page_.height - kMargin - y_; }
  double fullHeight() const { return page_.height - 2 * kMargin; }

  // Text set in `font`, `width` wide (-1: unwrapped); its size in points.
  std::pair<double, double> measure(const std::string& text, const char* font, double width) {
    setText(text, font, width);
    return size();
  }

  // The width of the text's longest word: the least its column can be without breaking one.
  double longestWord(const std::string& text, const char* font) {
    setText(text, font, 1);
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD);
    const double width = size().first;
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
    return width;
  }

  std::pair<double, double> size() {
    int w = 0, h = 0;
    pango_layout_get_size(layout_.get(), &w, &h);
    return {static_cast<double>(w) / PANGO_SCALE, static_cast<double>(h) / PANGO_SCALE};
  }

  void draw(const std::string& text, const char* font, double x, double width) {
    setText(text, font, width);
    cairo_move_to(cairo_, kMargin + x, y_);
    pango_cairo_show_layout(cairo_, layout_.get());
  }

  // One paragraph across the page.
  void write(const std::string& text, const char* font, double spaceAfter) {
    const double height = measure(text, font, width()).second;
    if (height > left() && !atTop()) newPage(page_);
    draw(text, font, 0, width());
    y_ += height + spaceAfter;
  }

  void rule(double lineWidth) {
    cairo_save(cairo_);
    cairo_set_line_width(cairo_, lineWidth);
    cairo_move_to(cairo_, kMargin, y_ - kRowGap / 2);
    cairo_line_to(cairo_, kMargin + width(), y_ - kRowGap / 2);
    cairo_stroke(cairo_);
    cairo_restore(cairo_);
  }

  void moveDown(double height) { y_ += height; }
  // Room for `height` on this page (a new one when it is not there); where it starts.
  double reserve(double height) {
    if (height > left() && !atTop()) newPage(page_);
    return y_;
  }
  cairo_t* cairo() const { return cairo_; }
  bool atTop() const { return y_ <= kMargin; }

  void newPage(PageSize size) {
    cairo_show_page(cairo_);
    // Takes effect on the page begun by the next drawing.
    cairo_pdf_surface_set_size(surface_, size.width, size.height);
    page_ = size;
    y_ = kMargin;
  }

 private:
  void setText(const std::string& text, const char* font, double width) {
    auto* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout_.get(), description);
    pango_font_description_free(description);
    pango_layout_set_width(layout_.get(), width < 0 ? -1 : static_cast<int>(width * PANGO_SCALE));
    // Plain text: names are never read as markup.
    pango_layout_set_text(layout_.get(), text.empty() ? " " : text.c_str(), -1);
  }

  cairo_surface_t* surface_;
  cairo_t* cairo_;
  GObjectPtr<PangoLayout> layout_;
  PageSize page_ = kPortrait;
  double y_ = kMargin;
};

using Cells = std::vector<std::vector<std::string>>;

// Each column as wide as its widest cell where the page allows; otherwise every column keeps
// its longest word and the page's remaining width goes to the columns in proportion to what
// they lack; words break only where even that does not fit.
std::vector<double> columnWidths(PageWriter& writer, const Cells& cells, double available) {
  const std::size_t columns = cells.front().size();
  std::vector<double> natural(columns, 0), least(columns, 0);
  for (std::size_t r = 0; r < cells.size(); ++r)
    for (std::size_t c = 0; c < columns; ++c) {
      const char* font = r == 0 ? kTableHeadingFont : kTableFont;
      natural[c] = std::max(natural[c], writer.measure(cells[r][c], font, -1).first);
      least[c] = std::max(least[c], writer.longestWord(cells[r][c], font));
    }
  const double room = available - kCellGap * static_cast<double>(columns - 1);
  const double naturalSum = std::accumulate(natural.begin(), natural.end(), 0.0);
  const double leastSum = std::accumulate(least.begin(), least.end(), 0.0);
  if (naturalSum <= room) return natural;
  std::vector<double> widths(columns);
  for (std::size_t c = 0; c < columns; ++c)
    widths[c] = leastSum <= room ? least[c] + (natural[c] - least[c]) * (room - leastSum) /
                                                  (naturalSum - leastSum)
                                 : least[c] * room / leastSum;
  return widths;
}

double tableWidth(const std::vector<double>& widths) {
  return std::accumulate(widths.begin(), widths.end(), 0.0) +
         kCellGap * static_cast<double>(widths.size() - 1);
}

double rowHeight(PageWriter& writer, const std::vector<std::string>& row,
                 const std::vector<double>& widths, const char* font) {
  double height = 0;
  for (std::size_t c = 0; c < widths.size(); ++c)
    height = std::max(height, writer.measure(row[c], font, widths[c]).second);
  return height;
}

void drawRow(PageWriter& writer, const std::vector<std::string>& row,
             const std::vector<double>& widths, const char* font, double height) {
  double x = 0;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (!row[c].empty()) writer.draw(row[c], font, x, widths[c]);
    x += widths[c] + kCellGap;
  }
  writer.moveDown(height + kRowGap);
}

// The workload as the screen's table: its headings above every page's part, on a landscape
// page of its own when it is too wide for the portrait one, and on a fresh page when it would
// fit whole there but not in what is left of this one.
void writeTable(PageWriter& writer, const Cells& cells, const std::string& heading,
                const std::string& generated) {
  const double portraitWidth = kPortrait.width - 2 * kMargin;
  const bool wide = tableWidth(columnWidths(writer, cells, 1e9)) > portraitWidth;
  const double headingHeight =
      writer.measure(heading, "Sans 13", writer.width()).second + 8 +
      (generated.empty() ? 0 : writer.measure(generated, "Sans 9", writer.width()).second + 8);
  std::vector<double> widths;
  if (wide) {
    writer.newPage(kLandscape);
    widths = columnWidths(writer, cells, writer.width());
  } else {
    widths = columnWidths(writer, cells, portraitWidth);
    double whole = headingHeight;
    for (std::size_t r = 0; r < cells.size(); ++r)
      whole +=
          rowHeight(writer, cells[r], widths, r == 0 ? kTableHeadingFont : kTableFont) + kRowGap;
    if (whole > writer.left() && whole <= writer.fullHeight()) writer.newPage(kPortrait);
  }
  writer.write(heading, "Sans 13", 8);
  if (!generated.empty()) writer.write(generated, "Sans 9", 8);
  const double headingsHeight = rowHeight(writer, cells.front(), widths, kTableHeadingFont);
  drawRow(writer, cells.front(), widths, kTableHeadingFont, headingsHeight);
  writer.rule(0.8);
  for (std::size_t r = 1; r < cells.size(); ++r) {
    const double height = rowHeight(writer, cells[r], widths, kTableFont);
    if (height > writer.left()) {
      writer.newPage(writer.page());
      drawRow(writer, cells.front(), widths, kTableHeadingFont, headingsHeight);
      writer.rule(0.8);
    }
    drawRow(writer, cells[r], widths, kTableFont, height);
    writer.rule(0.3);
  }
}

constexpr Rgba kInk{0, 0, 0, 1};
constexpr Rgba kBaseLine{0.5, 0.5, 0.5, 1};
constexpr double kChartHeight = 28;
constexpr double kChartsAcross = 3;

// The course's waiting work, then each grader's gradings per day on one scale, three across.
void writeCharts(PageWriter& writer, const PaceTable& pace) {
  writer.write(_("Waiting work over the last 14 days"), "Sans Bold 10", 4);
  const double waitingWidth = writer.width() / 2;
  double top = writer.reserve(2 * kChartHeight + 8);
  drawBars(writer.cairo(), {pace.waitingPerDay.begin(), pace.waitingPerDay.end()}, kMargin, top,
           waitingWidth, 2 * kChartHeight, kInk, kBaseLine);
  writer.moveDown(2 * kChartHeight + 12);
  writer.write(_("Graded per day, per grader"), "Sans Bold 10", 4);
  const double slot = writer.width() / kChartsAcross;
  const double nameHeight = writer.measure("Ag", "Sans 8", -1).second + 2;
  for (std::size_t i = 0; i < pace.graders.size(); i += kChartsAcross) {
    top = writer.reserve(nameHeight + kChartHeight + 10);
    for (std::size_t k = 0; k < kChartsAcross && i + k < pace.graders.size(); ++k) {
      const GraderPace& grader = pace.graders[i + k];
      const double x = slot * static_cast<double>(k);
      writer.draw(grader.name, "Sans 8", x, slot - kCellGap);
      drawBars(writer.cairo(), {grader.pace.perDay.begin(), grader.pace.perDay.end()}, kMargin + x,
               top + nameHeight, slot - 2 * kCellGap, kChartHeight, kInk, kBaseLine,
               pace.mostInADay);
    }
    writer.moveDown(nameHeight + kChartHeight + 10);
  }
}

// A pace table: a row per grader or assignment, its last cell when it is clear (`last`).
template <typename Row>
Cells paceCells(const std::string& first, const std::vector<Row>& rows,
                const std::function<std::string(const Row&)>& last) {
  Cells cells{{first, _("Graded this week"), _("A working day"), _("Waiting"), _("Clear in")}};
  for (const Row& row : rows)
    cells.push_back({row.name, std::to_string(row.pace.lastWeek),
                     oneDecimal(row.pace.perWorkingDay), std::to_string(row.pace.waiting),
                     last(row)});
  return cells;
}

void writePace(PageWriter& writer, const PaceTable& pace) {
  writer.moveDown(16);
  writer.write(_("Pace"), "Sans 13", 8);
  if (pace.lowerBound)
    writer.write(_("At least these: Canvas's log of gradings could not be read, and a submission "
                   "keeps only its last grading."),
                 "Sans 9", 8);
  writeCharts(writer, pace);
  writeTable(writer,
             paceCells<GraderPace>(_("Grader"), pace.graders,
                                   [](const GraderPace& g) { return clearText(g.pace); }),
             _("Per grader"), "");
  if (!pace.assignments.empty()) {
    writer.moveDown(12);
    writeTable(writer,
               paceCells<AssignmentPace>(_("Assignment"), pace.assignments,
                                         [](const AssignmentPace& a) {
                                           return a.dueLine.empty() ? clearText(a.pace) : a.dueLine;
                                         }),
               _("Per assignment"), "");
  }
}

}  // namespace

std::string reportPdf(const ReportModel& report, const WorkloadTable& workload, const DateTime& now,
                      const std::string& generatedBy, const PaceTable& pace) {
  std::string bytes;
  {
    CPtr<cairo_surface_t, cairo_surface_destroy> surface(cairo_pdf_surface_create_for_stream(
        appendBytes, &bytes, kPortrait.width, kPortrait.height));
    CPtr<cairo_t, cairo_destroy> cairo(cairo_create(surface.get()));
    cairo_set_source_rgb(cairo.get(), 0, 0, 0);
    PageWriter writer(surface.get(), cairo.get());
    writer.write(report.heading, "Sans 16", 12);
    for (const std::string& line : report.lines) writer.write(line, "Sans 11", 4);
    if (!workload.rows.empty()) {
      writer.moveDown(16);
      const std::string when = localText(now, "%Y-%m-%d %H:%M");
      // Translators: the date and time, then the signed-in user's name.
      const std::string generated = generatedBy.empty()
                                        ? formatted(_("Generated %s"), {when})
                                        : formatted(_("Generated %s by %s"), {when, generatedBy});
      // Empty cells stay blank on paper.
      writeTable(writer, workloadCells(workload, now, ""), _("Workload"), generated);
    }
    if (pace.read) writePace(writer, pace);
    cairo.reset();
    cairo_surface_finish(surface.get());
  }
  return bytes;
}

}  // namespace gradeloom
