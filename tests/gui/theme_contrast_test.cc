// The program's own colours against what is drawn behind them, read from the X server's screen
// under the default theme, its dark variant and the high-contrast theme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "app/views/staff_view.h"
#include "app/widgets/theme_colours.h"
#include "tests/support/course_fixture.h"

namespace gradeloom {
namespace {

using testing::onScreen;
using testing::runUntil;
using Part = KeyedTree::Part;

struct Rgb {
  int r, g, b;
  auto operator<=>(const Rgb&) const = default;
};

double luminance(const Rgb& c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(const Rgb& a, const Rgb& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What a rectangle of the screen shows: its commonest colour (what is behind) and the colour
// that stands out most from it (the core of the text or icon).
struct Drawn {
  Rgb background{};
  Rgb ink{};
  double ratio() const { return contrast(ink, background); }
};

Drawn drawnIn(const Glib::RefPtr<Gdk::Pixbuf>& screen, Gdk::Rectangle area) {
  std::map<Rgb, int> counts;
  const int channels = screen->get_n_channels(), stride = screen->get_rowstride();
  const guint8* data = screen->get_pixels();
  const int right = std::min(area.get_x() + area.get_width(), screen->get_width());
  const int bottom = std::min(area.get_y() + area.get_height(), screen->get_height());
  for (int y = std::max(area.get_y(), 0); y < bottom; ++y)
    for (int x = std::max(area.get_x(), 0); x < right; ++x) {
      const guint8* p = data + static_cast<std::ptrdiff_t>(y) * stride +
                        static_cast<std::ptrdiff_t>(x) * channels;
      ++counts[Rgb{p[0], p[1], p[2]}];
    }
  Drawn drawn;
  int most = 0;
  for (const auto& [colour, count] : counts)
    if (count > most) most = count, drawn.background = colour;
  double best = 0;
  for (const auto& [colour, count] : counts)
    if (double ratio = contrast(colour, drawn.background); ratio > best)
      best = ratio, drawn.ink = colour;
  return drawn;
}

// Where `widget` is drawn in `window`'s content.
Gdk::Rectangle areaOf(Gtk::Window& window, Gtk::Widget& widget) {
  int x = 0, y = 0;
  widget.translate_coordinates(window, 0, 0, x, y);
  return {x, y, widget.get_allocated_width(), widget.get_allocated_height()};
}

// Where the claim cell of the tree's row `path` is drawn in `window`'s content.
Gdk::Rectangle claimCellOf(Gtk::Window& window, KeyedTree& tree, const Gtk::TreePath& path) {
  Gdk::Rectangle cell;
  tree.view().get_cell_area(path, tree.claimColumn(), cell);
  int wx = 0, wy = 0;
  tree.view().convert_bin_window_to_widget_coords(cell.get_x(), cell.get_y(), wx, wy);
  int x = 0, y = 0;
  tree.view().translate_coordinates(window, wx, wy, x, y);
  return {x, y, cell.get_width(), cell.get_height()};
}

struct ThemeCase {
  const char* name;
  const char* themeName;
  bool preferDark;
  ThemeVariant variant;
};

class ThemeContrastTest : public testing::CourseFixture,
                          public ::testing::WithParamInterface<ThemeCase> {
 protected:
  void TearDown() override {
    testing::useTheme("Adwaita", false);
    CourseFixture::TearDown();
  }
};

TEST_P(ThemeContrastTest, ClaimWaitingAndTitleTextsStandOutFromWhatIsBehindThem) {
  const ThemeCase& theme = GetParam();
  startWithCourses();
  SingleCoursePage& course = openCourse();
  // One student claimed, the next not: both tones are on screen.
  students().press({"3101"}, Part::claim);
  // A colleague with work waiting: the staff panel's "N ungraded" line.
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, "2412"));
  testing::await(state().getUngraded("118"));
  course.staff().rebuild();
  Gtk::Label& ungraded = testing::find<Gtk::Label>(*course.staff().rows()[2], "ungraded");
  ASSERT_TRUE(ungraded.get_visible());

  testing::useTheme(theme.themeName, theme.preferDark);
  ASSERT_TRUE(runUntil([&] { return &currentPalette() == &paletteFor(theme.variant); }));
  ASSERT_TRUE(waitUntilQuietGui());
  // Painted in the new theme once the title bar's background has its lightness.
  const bool dark = theme.variant == ThemeVariant::dark;
  ASSERT_TRUE(runUntil([&] {
    auto screen = onScreen(window());
    if (!screen) return false;
    const Drawn bar = drawnIn(screen, areaOf(window(), course.titleBar()));
    return (luminance(bar.background) < 0.2) == dark;
  }));

  // Where each is drawn, once the page has stopped sliding in.
  const auto placesNow = [&] {
    return std::vector<std::pair<std::string, Gdk::Rectangle>>{
        {"claimed", claimCellOf(window(), students(), Gtk::TreePath("0"))},
        {"claim (waiting for a grader)", claimCellOf(window(), students(), Gtk::TreePath("1"))},
        {"N ungraded", areaOf(window(), ungraded)},
        {"the page title", areaOf(window(), course.titleLabel())},
        {"the back arrow", areaOf(window(), *course.backButton())},
        {"the sync line", areaOf(window(), course.syncLine())}};
  };
  auto places = placesNow();
  std::vector<Drawn> drawn;
  // Measured once every one of them is still and drawn (more than one colour in its place).
  runUntil([&] {
    auto now = placesNow();
    const bool still = now == places;
    places = std::move(now);
    auto screen = onScreen(window());
    if (!still || !screen) return false;
    drawn.clear();
    for (const auto& [what, area] : places) drawn.push_back(drawnIn(screen, area));
    return std::ranges::all_of(drawn, [](const Drawn& d) { return d.ratio() > 1.0; });
  });
  ASSERT_EQ(drawn.size(), places.size());
  for (std::size_t i = 0; i < drawn.size(); ++i)
    EXPECT_GE(drawn[i].ratio(), 4.5) << places[i].first << " under " << theme.name;

  // The home page's favourite star, a control's graphic: 3:1 at least.
  ASSERT_TRUE(course.goBack());
  Gtk::Button& star = testing::find<Gtk::Button>(courses(), "course-star");
  Gdk::Rectangle starArea;
  Drawn starDrawn;
  ASSERT_TRUE(runUntil([&] {
    const Gdk::Rectangle now = areaOf(window(), star);
    const bool still = now == starArea;
    starArea = now;
    auto screen = onScreen(window());
    if (!still || !screen || !star.get_mapped()) return false;
    starDrawn = drawnIn(screen, starArea);
    return starDrawn.ratio() > 1.0;
  }));
  EXPECT_GE(starDrawn.ratio(), 3.0) << "the favourite star under " << theme.name;
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ThemeContrastTest,
    ::testing::Values(ThemeCase{"Default", "Adwaita", false, ThemeVariant::light},
                      ThemeCase{"Dark", "Adwaita", true, ThemeVariant::dark},
                      ThemeCase{"HighContrast", "HighContrast", false, ThemeVariant::highContrast}),
    [](const ::testing::TestParamInfo<ThemeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gradeloom
