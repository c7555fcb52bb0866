// Draws the three schematic help pictures of the settings screen:
//   canvas_dash.png      the dashboard, with the Account button marked
//   canvas_settings.png  the account menu, with Settings marked
//   canvas_token.png     the settings page, with "+ New Access Token" marked
// Usage: draw-help-pictures OUTPUT_DIR
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The painters place things by fixed pixel coordinates chosen for this size, so changing it does
// not rescale the pictures.
constexpr int kWidth = 800;
constexpr int kHeight = 500;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kNav{0.23, 0.27, 0.33};
constexpr Rgb kPage{0.98, 0.98, 0.99};
constexpr Rgb kLine{0.82, 0.84, 0.87};
constexpr Rgb kText{0.18, 0.2, 0.24};
constexpr Rgb kMuted{0.55, 0.58, 0.62};
constexpr Rgb kMark{0.40, 0.23, 0.72};  // the application's deep purple
constexpr Rgb kWhite{1, 1, 1};

// Only sets the source colour and paints nothing; the colour also serves later strokes and text,
// until the next call.
void fill(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// Traces the four corner arcs clockwise from the top right, and cairo joins them with straight
// edges. The new sub-path matters after text(), which leaves a current point that would otherwise
// become part of the outline. A radius of 0 gives square corners; keep it within half the shorter
// side.
void box(cairo_t* cr, double x, double y, double w, double h, Rgb c, double radius = 6) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  fill(cr, c);
  cairo_fill(cr);
}

// The y coordinate is the baseline, so the letters stand above it.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, Rgb c,
          bool bold = false) {
  cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  fill(cr, c);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s.c_str());
}

// Takes the bounds of the thing to mark and draws outside them. The 4-pixel line is centred 4
// pixels out, so it covers 2 to 6 pixels beyond the edge: for a left edge at x = 120, it runs from
// 114 to 118.
void ring(cairo_t* cr, double x, double y, double w, double h) {
  cairo_set_line_width(cr, 4);
  fill(cr, kMark);
  cairo_rectangle(cr, x - 4, y - 4, w + 8, h + 8);
  cairo_stroke(cr);
}

void arrow(cairo_t* cr, double fromX, double fromY, double toX, double toY) {
  fill(cr, kMark);
  cairo_set_line_width(cr, 5);
  cairo_move_to(cr, fromX, fromY);
  cairo_line_to(cr, toX, toY);
  cairo_stroke(cr);
  // The head is a triangle with its tip at the target and two sides 18 long, each turned 0.45
  // radians from the shaft. For the arrow from (560, 360) to (232, 368), the back corners fall
  // near (248, 360) and (248, 375).
  double angle = std::atan2(toY - fromY, toX - fromX);
  cairo_move_to(cr, toX, toY);
  cairo_line_to(cr, toX - 18 * std::cos(angle - 0.45), toY - 18 * std::sin(angle - 0.45));
  cairo_line_to(cr, toX - 18 * std::cos(angle + 0.45), toY - 18 * std::sin(angle + 0.45));
  cairo_close_path(cr);
  cairo_fill(cr);
}

// Here x and y are the centre of the disc. The fixed offsets centre a single digit in it, and the
// caption starts 10 pixels past its edge.
void step(cairo_t* cr, double x, double y, const std::string& number, const std::string& caption) {
  cairo_arc(cr, x, y, 18, 0, 2 * M_PI);
  fill(cr, kMark);
  cairo_fill(cr);
  text(cr, x - 6, y + 7, number, 20, kWhite, true);
  text(cr, x + 28, y + 7, caption, 18, kMark, true);
}

// The global navigation bar on the left, with the Account button drawn as a circle.
void navigation(cairo_t* cr) {
  fill(cr, kNav);
  cairo_rectangle(cr, 0, 0, 90, kHeight);
  cairo_fill(cr);
  const char* items[] = {"Account", "Dashboard", "Courses", "Calendar", "Inbox"};
  for (int i = 0; i < 5; ++i) {
    double y = 30 + i * 80;
    if (i == 0) {
      // The circle spans 27 to 63 across and 30 to 66 down; dashboard() rings it with fixed
      // coordinates, so move both together.
      cairo_arc(cr, 45, y + 18, 18, 0, 2 * M_PI);
      fill(cr, kWhite);
      cairo_fill(cr);
    } else {
      box(cr, 29, y + 2, 32, 32, {0.45, 0.5, 0.57}, 4);
    }
    // The longer "Dashboard" label starts further left to fit the 90-pixel bar.
    text(cr, i == 1 ? 12 : 18, y + 56, items[i], 12, kWhite);
  }
}

// Covers the whole surface, so a painter must call it before drawing anything else.
void page(cairo_t* cr) {
  fill(cr, kPage);
  cairo_paint(cr);
}

void dashboard(cairo_t* cr) {
  page(cr);
  navigation(cr);
  text(cr, 120, 60, "Dashboard", 30, kText, true);
  fill(cr, kLine);
  cairo_rectangle(cr, 120, 78, 640, 2);
  cairo_fill(cr);
  const Rgb colours[] = {{0.16, 0.5, 0.73}, {0.84, 0.35, 0.24}, {0.2, 0.6, 0.4},
                         {0.6, 0.4, 0.7},   {0.9, 0.6, 0.1},    {0.3, 0.3, 0.6}};
  for (int i = 0; i < 6; ++i) {
    // Cards are 195 wide with a gap of 20. Card 4, for example, is in column 1 of row 1, at x =
    // 335 and y = 280.
    double x = 120 + (i % 3) * 215;
    const int row = i / 3;  // three to a row
    double y = 105 + row * 175;
    box(cr, x, y, 195, 155, kWhite);
    // Painted over the top of the white card, which stays visible below as the body.
    box(cr, x, y, 195, 85, colours[i]);
    box(cr, x + 14, y + 102, 140, 12, kLine, 3);
    box(cr, x + 14, y + 124, 90, 10, kLine, 3);
  }
  ring(cr, 25, 28, 40, 40);
  // Drawn after the cards because the shaft crosses the left column.
  arrow(cr, 230, 470, 72, 80);
  step(cr, 260, 470, "1", "Open Account");
}

void accountMenu(cairo_t* cr) {
  page(cr);
  navigation(cr);
  box(cr, 90, 0, 300, kHeight, kWhite, 0);
  fill(cr, kLine);
  cairo_rectangle(cr, 390, 0, 2, kHeight);
  cairo_fill(cr);
  cairo_arc(cr, 240, 80, 40, 0, 2 * M_PI);
  fill(cr, kLine);
  cairo_fill(cr);
  text(cr, 180, 150, "Dana Whitfield", 18, kText, true);
  box(cr, 190, 165, 100, 28, kWhite, 4);
  text(cr, 208, 185, "Logout", 14, kMuted);
  const char* entries[] = {"Notifications", "Profile", "Files", "Settings", "ePortfolios"};
  // "Settings" is entry 3, with its baseline at 240 + 3 * 44 = 372. The ring below is fixed around
  // that line, so reordering the entries means moving it.
  for (int i = 0; i < 5; ++i) text(cr, 130, 240 + i * 44, entries[i], 18, {0.16, 0.45, 0.7});
  ring(cr, 124, 354, 90, 26);
  arrow(cr, 560, 360, 232, 368);
  step(cr, 430, 440, "2", "Choose Settings");
}

void tokenPage(cairo_t* cr) {
  page(cr);
  navigation(cr);
  text(cr, 120, 60, "Settings", 30, kText, true);
  fill(cr, kLine);
  cairo_rectangle(cr, 120, 78, 640, 2);
  cairo_fill(cr);
  text(cr, 120, 120, "Approved Integrations", 20, kText, true);
  text(cr, 120, 146, "These applications can access your account:", 14, kMuted);
  for (int i = 0; i < 3; ++i) {
    // Rows start at 165, 205 and 245, so the last ends at 277, above the button at 300.
    box(cr, 120, 165 + i * 40, 640, 32, i % 2 ? kWhite : Rgb{0.95, 0.96, 0.97}, 2);
    box(cr, 132, 177 + i * 40, 150, 10, kLine, 3);
    box(cr, 420, 177 + i * 40, 90, 10, kLine, 3);
  }
  box(cr, 120, 300, 230, 40, {0.16, 0.45, 0.7}, 5);
  text(cr, 134, 326, "+ New Access Token", 16, kWhite, true);
  ring(cr, 120, 300, 230, 40);
  // This panel overlaps the right part of the last table row, so it has to be painted after the
  // rows.
  box(cr, 430, 250, 320, 170, kWhite, 8);
  // The line width persists in the context, and ring() has just left it at 4.
  cairo_set_line_width(cr, 1.5);
  fill(cr, kLine);
  cairo_rectangle(cr, 430, 250, 320, 170);
  cairo_stroke(cr);
  text(cr, 436, 280, "Access Token Details", 16, kText, true);
  text(cr, 436, 314, "Token:", 14, kMuted);
  box(cr, 436, 324, 298, 30, {0.95, 0.96, 0.97}, 4);
  text(cr, 446, 345, "7~Xyz...(copy this text)", 14, kText);
  text(cr, 436, 392, "Paste it into Gradeloom.", 14, kMark, true);
  step(cr, 140, 440, "3", "Make a token and copy it");
}

// A surface that could not be created carries an error status, which the PNG writer returns, so
// one test covers both creation and writing. The context is released first, while the surface must
// live until the file is written.
bool draw(const std::string& path, void (*painter)(cairo_t*)) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  painter(cr);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw-help-pictures OUTPUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  // The first failure stops the chain: later pictures are not drawn, and those already written
  // stay. The directory must exist, since nothing here creates it.
  bool ok = draw(dir + "/canvas_dash.png", dashboard) &&
            draw(dir + "/canvas_settings.png", accountMenu) &&
            draw(dir + "/canvas_token.png", tokenPage);
  return ok ? 0 : 1;
}
