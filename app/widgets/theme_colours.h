// The program's few colours of its own (claimed, waiting and the age of waiting work), chosen
// for the theme in use: its light or dark variant, or a high-contrast theme. Everything else
// takes the theme's own named colours, so a theme styles the program as it styles any other.
#pragma once

#include <sigc++/sigc++.h>

#include <string>

namespace gradeloom {

enum class ThemeVariant { light, dark, highContrast, highContrastDark };

struct Palette {
  const char* claimed;
  const char* waiting;
  const char* ageGreen;
  const char* ageAmber;
  const char* ageRed;
  // The bars of a chart of gradings.
  const char* chart;
};

const Palette& paletteFor(ThemeVariant variant);

// The variant of the theme now in use, from its name and the lightness of its background.
ThemeVariant currentThemeVariant();

// The palette of the theme in use when the style was last loaded.
const Palette& currentPalette();

// Installs the program's style on the default screen (once) and renews it whenever the theme
// or its dark preference changes.
void installTheme();

// Emitted after the style was renewed for another theme; widgets that paint a palette colour
// themselves (tree cells) repaint.
sigc::signal<void()>& themeChanged();

}  // namespace gradeloom
