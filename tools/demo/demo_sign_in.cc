// gradeloom-demo-sign-in HOST TOKEN: stores the host name and token exactly as the Preferences
// screen does (settings file and Secret Service of the current session) and fetches the course
// list, so that the program starts on its home page with the courses listed.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/platform/task.h"
#include "app/state/server_info.h"
#include "tools/demo/standalone_platform.h"

namespace {

struct Outcome {
  bool done = false;
  std::string error;
};

gradeloom::Task<void> signIn(gradeloom::ServerInfoNotifier* state, std::string host,
                             std::string token, Outcome* outcome, GMainLoop* loop) {
  try {
    co_await state->setPrefs(host, token);
    std::vector<gradeloom::Course> courses = co_await state->getCourses();
    // The list is saved in the background; save it once more and wait, before the exit.
    co_await state->saveCourseData();
    std::printf("Signed in to %s; %zu courses listed.\n", host.c_str(), courses.size());
  } catch (const std::exception& error) {
    outcome->error = error.what();
  }
  outcome->done = true;
  g_main_loop_quit(loop);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gradeloom-demo-sign-in HOST TOKEN\n");
    return 2;
  }
  gradeloom::StandalonePlatform platform;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  Outcome outcome;
  {
    gradeloom::ServerInfoNotifier state;
    // The stored settings are read first, so that the new ones are not overwritten by them.
    bool loaded = false;
    sigc::connection listener = state.addListener([&] {
      if (!loaded) g_main_loop_quit(loop);
      loaded = true;
    });
    g_main_loop_run(loop);
    listener.disconnect();
    gradeloom::spawn(signIn(&state, argv[1], argv[2], &outcome, loop));
    if (!outcome.done) g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  if (!outcome.error.empty()) {
    std::fprintf(stderr, "Could not sign in: %s\n", outcome.error.c_str());
    return 1;
  }
  return 0;
}
