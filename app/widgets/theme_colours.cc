/*
 * Builds the program's style sheet from a palette chosen for the GTK theme in use, and keeps both
 * in step with that theme. installTheme creates the one shared provider, loads it and connects to
 * two theme settings; a change in either queues a reload, after which themeChanged tells painters
 * to repaint. The variant found at each load is kept in a function-local static that
 * currentPalette reads, so until the first load the palette is the light one.
 */
#include "app/widgets/theme_colours.h"

#include <gtkmm.h>

#include <cmath>
#include <cstdio>
#include <string_view>

namespace gradeloom {

namespace {

// Each colour stands at 4.5:1 or more against the theme's window and list backgrounds and the
// title bar's tint.
constexpr Palette kLight{"#146c2e", "#b3261e", "#146c2e", "#8a5100", "#b3261e", "#1a5fb4"};
constexpr Palette kDark{"#8ff0a4", "#ff938a", "#8ff0a4", "#f8c45c", "#ff938a", "#99c1f1"};
constexpr Palette kHighContrast{"#0b5d1e", "#8c1d18", "#0b5d1e", "#6b3f00", "#8c1d18", "#0f3f7a"};
constexpr Palette kHighContrastDark{"#8ff0a4", "#ffaba3", "#8ff0a4",
                                    "#ffd27f", "#ffaba3", "#b5d3f7"};

// Sizes and weights, and colours only through the theme's names, so that they follow it.
constexpr const char* kLayoutCss = R"css(
.gl-title-bar { background-color: mix(@theme_bg_color, @theme_selected_bg_color, 0.12); padding: 6px 12px; border-bottom: 1px solid @borders; }
.gl-title { font-size: 16pt; font-weight: bold; color: @theme_fg_color; }
.gl-headline { font-size: 20pt; font-weight: bold; }
.gl-label-large { font-size: 13pt; }
.gl-error { color: @gl_waiting_color; }
.gl-age-green { color: @gl_age_green_color; font-weight: bold; }
.gl-age-amber { color: @gl_age_amber_color; font-weight: bold; }
.gl-age-red { color: @gl_age_red_color; font-weight: bold; }
.gl-section-heading { font-size: 12pt; font-weight: bold; }
.gl-progress-cover { background-color: alpha(@theme_bg_color, 0.85); }
list.gl-course-list { background-color: transparent; }
.gl-star { color: @theme_fg_color; }
.gl-count { font-weight: bold; }
.gl-chart { color: @gl_chart_color; }
.gl-chart-waiting { color: @gl_waiting_color; }
.gl-secondary { color: mix(@theme_fg_color, @theme_bg_color, 0.25); }
.gl-toast { border-radius: 6px; padding: 8px 12px 8px 20px; margin: 3px 16px; background-image: none; background-color: @theme_base_color; color: @theme_text_color; border: 1px solid mix(@theme_fg_color, @theme_base_color, 0.45); box-shadow: 0 2px 6px alpha(black, 0.35); }
)css";

// Lists as white as the page they are on get a plain edge.
constexpr const char* kHighContrastCss = R"css(
scrolledwindow.frame { border: 1px solid @theme_fg_color; }
)css";

// Linearises each channel before weighting it, since equal steps in a stored channel are not equal
// steps in light. The weights sum to 1, so black gives 0 and white 1.
double relativeLuminance(const Gdk::RGBA& colour) {
  const auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.get_red()) + 0.7152 * channel(colour.get_green()) +
         0.0722 * channel(colour.get_blue());
}

bool themeBackgroundIsDark() {
  // A bare window path is enough to ask the theme for its colour, so no widget has to exist yet. A
  // theme that does not define the name counts as light.
  auto context = Gtk::StyleContext::create();
  Gtk::WidgetPath path;
  path.path_append_type(GTK_TYPE_WINDOW);
  context->set_path(path);
  context->set_screen(Gdk::Screen::get_default());
  Gdk::RGBA background;
  if (!context->lookup_color("theme_bg_color", background)) return false;
  // The limit applies to linear light: a grey of 0.5 per channel comes to about 0.21 and counts as
  // light, one of 0.2 to about 0.03 and counts as dark.
  return relativeLuminance(background) < 0.2;
}

bool highContrastTheme() {
  // GTK_THEME, when set, wins over the setting.
  std::string name = Glib::getenv("GTK_THEME");
  if (auto settings = Gtk::Settings::get_default(); name.empty() && settings)
    name = settings->property_gtk_theme_name().get_value().raw();
  // Only the start of the name is compared, so HighContrastInverse and HighContrast:dark match
  // too; which of the two palettes they get depends on the background.
  return std::string_view(name).starts_with("HighContrast");
}

// Writes one line per colour, such as "@define-color gl_chart_color #1a5fb4;". The names must stay
// the same as those the layout rules refer to with @.
std::string paletteCss(const Palette& palette) {
  std::string css;
  const std::pair<const char*, const char*> names[] = {
      {"gl_claimed_color", palette.claimed},    {"gl_waiting_color", palette.waiting},
      {"gl_age_green_color", palette.ageGreen}, {"gl_age_amber_color", palette.ageAmber},
      {"gl_age_red_color", palette.ageRed},     {"gl_chart_color", palette.chart}};
  for (const auto& [name, value] : names)
    css += std::string("@define-color ") + name + " " + value + ";\n";
  return css;
}

// Found when the style is loaded, so that painting a cell does not ask the theme again.
ThemeVariant& variantInUse() {
  static ThemeVariant variant = ThemeVariant::light;
  return variant;
}

Glib::RefPtr<Gtk::CssProvider>& provider() {
  static Glib::RefPtr<Gtk::CssProvider> installed;
  return installed;
}

void loadStyle() {
  // Must come first: currentPalette below reads this value, and would otherwise give the colours
  // of the previous theme.
  variantInUse() = currentThemeVariant();
  try {
    const bool highContrast = variantInUse() == ThemeVariant::highContrast ||
                              variantInUse() == ThemeVariant::highContrastDark;
    provider()->load_from_data(paletteCss(currentPalette()) + kLayoutCss +
                               (highContrast ? kHighContrastCss : ""));
  } catch (const Glib::Error& e) {
    std::fprintf(stderr, "Cannot load the style: %s\n", e.what().c_str());
  }
}

void renewForTheme() {
  // GTK switches its own style sheet in the same notification; ours follows once it is done.
  Glib::signal_idle().connect_once([] {
    loadStyle();
    // Emitted after the load, so that a handler calling currentPalette gets the new colours.
    themeChanged().emit();
  });
}

}  // namespace

const Palette& paletteFor(ThemeVariant variant) {
  switch (variant) {
    case ThemeVariant::dark:
      return kDark;
    case ThemeVariant::highContrast:
      return kHighContrast;
    case ThemeVariant::highContrastDark:
      return kHighContrastDark;
    case ThemeVariant::light:
      // Light leaves the switch to share the return below, which also serves as the fallback for a
      // value outside the enumeration.
      break;
  }
  return kLight;
}

ThemeVariant currentThemeVariant() {
  const bool dark = themeBackgroundIsDark();
  if (highContrastTheme())
    return dark ? ThemeVariant::highContrastDark : ThemeVariant::highContrast;
  return dark ? ThemeVariant::dark : ThemeVariant::light;
}

const Palette& currentPalette() { return paletteFor(variantInUse()); }

sigc::signal<void()>& themeChanged() {
  static sigc::signal<void()> signal;
  return signal;
}

void installTheme() {
  // The provider doubles as the mark that installation has happened: a second call neither adds it
  // again nor connects the handlers twice.
  if (provider()) return;
  // Needed before loadStyle, which loads into this object.
  provider() = Gtk::CssProvider::create();
  loadStyle();
  Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider(),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_theme_name().signal_changed().connect(&renewForTheme);
  settings->property_gtk_application_prefer_dark_theme().signal_changed().connect(&renewForTheme);
}

}  // namespace gradeloom
