/*
 * Runs the GTK application until it ends, returning its exit status.
 */
#include "shell/my_application.h"

int main(int argc, char** argv) {
  // The reference is dropped only after the run returns.
  g_autoptr(MyApplication) app = my_application_new();
  return g_application_run(G_APPLICATION(app), argc, argv);
}
