// Runs the GUI tests on a real display. Without one they are skipped (exit 77), except in CI,
// where a missing display is a failure.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!gtk_init_check(&argc, &argv)) {
    if (std::getenv("CI")) {
      std::fprintf(stderr, "No display for the GUI tests in CI\n");
      return 1;
    }
    std::fprintf(stderr, "No display: skipping the GUI tests\n");
    return 77;
  }
  Gtk::Main::init_gtkmm_internals();
  return RUN_ALL_TESTS();
}
