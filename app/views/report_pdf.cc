#include "app/views/report_pdf.h"

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <memory>

#include "app/platform/gobject_ptr.h"
#include "app/platform/translation.h"

namespace gradeloom {

namespace {

constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kMargin = 56.69;  // 2 cm

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// One paragraph at the current height, moving the height on; a new page first when it does not
// fit in what is left of this one.
class PageWriter {
 public:
  explicit PageWriter(cairo_t* cairo) : cairo_(cairo), layout_(pango_cairo_create_layout(cairo)) {
    pango_layout_set_width(layout_.get(),
                           static_cast<int>((kPageWidth - 2 * kMargin) * PANGO_SCALE));
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
  }

  void write(const std::string& text, const char* font, double spaceAfter) {
    auto* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout_.get(), description);
    pango_font_description_free(description);
    // Plain text: names are never read as markup.
    pango_layout_set_text(layout_.get(), text.empty() ? " " : text.c_str(), -1);
    int width = 0, height = 0;
    pango_layout_get_size(layout_.get(), &width, &height);
    const double lineHeight = static_cast<double>(height) / PANGO_SCALE;
    if (y_ + lineHeight > kPageHeight - kMargin && y_ > kMargin) {
      cairo_show_page(cairo_);
      y_ = kMargin;
    }
    cairo_move_to(cairo_, kMargin, y_);
    pango_cairo_show_layout(cairo_, layout_.get());
    y_ += lineHeight + spaceAfter;
  }

 private:
  cairo_t* cairo_;
  GObjectPtr<PangoLayout> layout_;
  double y_ = kMargin;
};

// "Ann — claimed 1 student, 0 groups; HW 1: 2 waiting of 3, oldest 8 days; …; total: …".
std::string workloadParagraph(const WorkloadTable& workload, const WorkloadRow& row,
                              const DateTime& now) {
  auto figures = [&now](const WorkloadFigures& f) {
    const std::string oldest = oldestText(f, now);
    return oldest.empty() ? heldText(f) : formatted(_("%s, %s"), {heldText(f), oldest});
  };
  std::string text = formatted(_("%s \u2014 claimed %s, %s"),
                               {row.grader, counted(row.students, "%lu student", "%lu students"),
                                counted(row.groups, "%lu group", "%lu groups")});
  for (std::size_t i = 0; i < row.columns.size() && i < workload.columns.size(); ++i)
    text = formatted(_("%s; %s: %s"), {text, workload.columns[i], figures(row.columns[i])});
  return formatted(_("%s; total: %s"), {text, figures(row.total)});
}

}  // namespace

std::string reportPdf(const ReportModel& report, const WorkloadTable& workload,
                      const DateTime& now) {
  std::string bytes;
  {
    CPtr<cairo_surface_t, cairo_surface_destroy> surface(
        cairo_pdf_surface_create_for_stream(appendBytes, &bytes, kPageWidth, kPageHeight));
    CPtr<cairo_t, cairo_destroy> cairo(cairo_create(surface.get()));
    cairo_set_source_rgb(cairo.get(), 0, 0, 0);
    PageWriter writer(cairo.get());
    writer.write(report.heading, "Sans 16", 12);
    for (const std::string& line : report.lines) writer.write(line, "Sans 11", 4);
    if (!workload.rows.empty()) {
      writer.write("", "Sans 11", 4);
      writer.write(_("Workload"), "Sans 13", 8);
      for (const WorkloadRow& row : workload.rows)
        writer.write(workloadParagraph(workload, row, now), "Sans 10", 6);
    }
    cairo.reset();
    cairo_surface_finish(surface.get());
  }
  return bytes;
}

}  // namespace gradeloom
