// gradeloom-screenshots DIR: walks through the program's screens against the demo's Canvas
// simulator, as a first-time user would, and saves a picture of each (home.png, settings.png,
// course.png, divide-by-section.png, assignment.png, staff.png, hand-over.png, report.png,
// report-saved.png, report-pace.png) and the exported report
// (report.pdf) in DIR. Runs on a display of its own with a window manager (./run demo
// --screenshots DIR starts it under Xvfb with openbox). Each picture is what the X server shows:
// the program's window at its real size, with the window manager's frame, read from the screen.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/gradeloom.h"
#include "app/platform/scheduler.h"
#include "app/views/assignment_page.h"
#include "app/views/assignments_view.h"
#include "app/views/courses_view.h"
#include "app/views/report_page.h"
#include "app/views/server_prefs_view.h"
#include "app/views/single_course_page.h"
#include "app/views/staff_page.h"
#include "app/views/staff_view.h"
#include "app/views/students_view.h"
#include "app/widgets/widget_lookup.h"
#include "tools/canvas_sim/simulator.h"
#include "tools/demo/host_window.h"
#include "tools/demo/standalone_platform.h"

namespace gradeloom {
namespace {

constexpr unsigned kDemoSeed = 2026;
constexpr const char* kCourse = "3301";

// Runs the main loop until `done` holds; throws after `limit`.
void waitFor(const char* what, const std::function<bool()>& done,
             std::chrono::seconds limit = std::chrono::seconds(30)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(std::string("timed out waiting for ") + what);
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
}

// Lets pending layout, idle work and drawing run.
void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(600)) {
  auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
}

class Tour {
 public:
  Tour(std::string outDir, canvas_sim::Simulator& sim)
      : outDir_(std::move(outDir)),
        sim_(sim),
        window_(GRADELOOM_SOURCE_DIR "/assets", std::make_unique<MainLoopScheduler>()),
        root_(&window_.root()) {}

  void run() {
    // First start: the Preferences screen opens by itself.
    waitFor("the Preferences screen", [&] { return top<ServerPrefsView>() != nullptr; });
    find<Gtk::Entry>(*root_, "hostname-entry").set_text(sim_.authority());
    find<Gtk::Entry>(*root_, "token-entry").set_text(sim_.token());
    snapshot("settings.png");
    find<Gtk::Button>(*root_, "submit-button").clicked();
    waitFor("the home page", [&] { return top<ServerPrefsView>() == nullptr; });

    CoursesView& courses = find<CoursesView>(*root_, "courses-view");
    courses.reloadButton().clicked();
    waitFor("the course list", [&] { return courses.shownRows().size() == 3; });
    courses.pressStar(kCourse);
    snapshot("home.png");

    courses.pressCourse(kCourse);
    waitFor("the course page", [&] { return top<SingleCoursePage>() != nullptr; });
    SingleCoursePage& course = *top<SingleCoursePage>();
    CourseInfo& info = *state().courseInfo(kCourse);
    waitFor("the ungraded submissions", [&] { return !info.ungradedByGrader.empty(); });
    claimSomeStudents(course, info);
    snapshot("course.png");

    course.students().divideButton().clicked();
    DivideDialog* divide = course.students().divideDialog();
    waitFor("the Divide dialog", [&] { return divide && divide->get_mapped(); });
    divide->bySection().set_active(true);
    snapshot("divide-by-section.png");
    divide->hide();

    KeyedTree& assignments = course.assignments().tree();
    assignments.view().expand_all();
    const std::string essay =
        info.assignmentGroupsByName.find("Essays")->assignments.at(0).id.text();
    assignments.press({"Essays", essay}, KeyedTree::Part::row);
    waitFor("the assignment page", [&] { return top<AssignmentPage>() != nullptr; });
    snapshot("assignment.png");
    back();

    course.staff().openStaff("2412");
    waitFor("the staff page", [&] { return top<StaffPage>() != nullptr; });
    snapshot("staff.png");
    top<StaffPage>()->handOverButton().clicked();
    HandOverDialog* handOver = top<StaffPage>()->handOverDialog();
    waitFor("the Hand Over dialog", [&] { return handOver && handOver->get_mapped(); });
    snapshot("hand-over.png");
    handOver->hide();
    back();

    course.staff().reportButton().clicked();
    waitFor("the report page", [&] { return top<ReportPage>() != nullptr; });
    snapshot("report.png");
    top<ReportPage>()->saveButton().clicked();
    const std::string pdf = documentsDir() + "/foo.pdf";
    waitFor("the exported report", [&] { return g_file_test(pdf.c_str(), G_FILE_TEST_EXISTS); });
    snapshot("report-saved.png");
    copyFile(pdf, outDir_ + "/report.pdf");
    ReportPage* report = top<ReportPage>();
    report->sectionSwitch().get_children().at(1)->activate();
    waitFor("the pace", [&] { return report->pace().table().read; });
    snapshot("report-pace.png");
  }

 private:
  template <typename T>
  T* top() {
    return dynamic_cast<T*>(root_->navigator().top());
  }
  ServerInfoNotifier& state() { return root_->context().state(); }

  void back() {
    Gtk::Button* button = root_->navigator().top()->backButton();
    if (!button) throw std::runtime_error("no back button");
    button->clicked();
    settle(std::chrono::milliseconds(200));
  }

  // Claims a few students nobody has claimed and opens two rows, so the page shows both
  // kinds of line.
  void claimSomeStudents(SingleCoursePage& course, CourseInfo& info) {
    KeyedTree& tree = course.students().tree();
    int claimed = 0;
    for (const auto& [id, student] : info.studentsById) {
      if (claimed == 3) break;
      if (info.configFile.students.find(id)) continue;
      tree.press({id.text()}, KeyedTree::Part::claim);
      ++claimed;
    }
    waitFor("the claims to be saved", [&] { return !state().uploading(); });
    tree.view().expand_row(Gtk::TreePath("0"), false);
  }

  std::string documentsDir() const {
    const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (!dir) throw std::runtime_error("no documents folder");
    return dir;
  }

  // Reads the window, with its frame, from the X server's root window into a PNG: the picture
  // is what the screen shows, not a drawing of the widgets at a size of their own.
  void snapshot(const std::string& name) {
    settle();
    // The server draws what the program has sent; wait until it has taken all of it.
    gdk_display_sync(gdk_display_get_default());
    GdkRectangle frame;
    gdk_window_get_frame_extents(window_.get_window()->gobj(), &frame);
    GdkWindow* screen = gdk_get_default_root_window();
    const int right = std::min(frame.x + frame.width, gdk_window_get_width(screen));
    const int bottom = std::min(frame.y + frame.height, gdk_window_get_height(screen));
    frame.x = std::max(frame.x, 0);
    frame.y = std::max(frame.y, 0);
    GdkPixbuf* picture =
        gdk_pixbuf_get_from_window(screen, frame.x, frame.y, right - frame.x, bottom - frame.y);
    if (!picture) throw std::runtime_error("could not read the screen for " + name);
    const std::string path = outDir_ + "/" + name;
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(picture, path.c_str(), "png", &error, nullptr);
    g_object_unref(picture);
    if (!saved) {
      std::string message = error ? error->message : "unknown error";
      g_clear_error(&error);
      throw std::runtime_error("could not write " + path + ": " + message);
    }
    std::printf("%s\n", path.c_str());
  }

  static void copyFile(const std::string& from, const std::string& to) {
    GFile* source = g_file_new_for_path(from.c_str());
    GFile* target = g_file_new_for_path(to.c_str());
    GError* error = nullptr;
    g_file_copy(source, target, G_FILE_COPY_OVERWRITE, nullptr, nullptr, nullptr, &error);
    g_object_unref(source);
    g_object_unref(target);
    if (error) {
      std::string message = error->message;
      g_error_free(error);
      throw std::runtime_error("could not copy the report: " + message);
    }
    std::printf("%s\n", to.c_str());
  }

  std::string outDir_;
  canvas_sim::Simulator& sim_;
  HostWindow window_;
  Gradeloom* root_;
};

// The report goes to the documents folder: give the session one.
void useDocumentsFolderInHome() {
  const std::string config = g_get_user_config_dir();
  g_mkdir_with_parents(config.c_str(), 0700);
  g_file_set_contents((config + "/user-dirs.dirs").c_str(),
                      "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", -1, nullptr);
  g_reload_user_special_dirs_cache();
}

}  // namespace
}  // namespace gradeloom

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gradeloom-screenshots DIR\n");
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "gradeloom-screenshots needs a display (./run demo --screenshots DIR)\n");
    return 1;
  }
  Gtk::Main::init_gtkmm_internals();
  try {
    gradeloom::useDocumentsFolderInHome();
    canvas_sim::Simulator sim(
        canvas_sim::demoDataSet(gradeloom::kDemoSeed, g_get_real_time() / G_USEC_PER_SEC));
    g_setenv("SSL_CERT_FILE", sim.certificatePath().c_str(), TRUE);
    gradeloom::StandalonePlatform platform;
    gradeloom::Tour tour(argv[1], sim);
    tour.run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Screenshots failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
