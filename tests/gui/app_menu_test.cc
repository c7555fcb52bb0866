// The window's menu, its keyboard shortcuts and what happens when Canvas refuses the token, in
// the real mapped window: presses and keys go through the X server.
#include "app/app_menu.h"

#include <gtest/gtest.h>

#include <set>

#include "app/platform/platform_services.h"
#include "app/state/server_info.h"
#include "app/state/sync/pending_file.h"
#include "app/views/my_work_page.h"
#include "app/views/server_prefs_view.h"
#include "app/views/staff_page.h"
#include "tests/support/course_fixture.h"
#include "tools/canvas_sim/records.h"

namespace gradeloom {
namespace {

using testing::find;
using testing::runUntil;
using Part = KeyedTree::Part;

// The entry of the menu that shows `label`.
Gtk::MenuItem* menuEntry(Gtk::Menu& menu, const std::string& label) {
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == label)
      return item;
  return nullptr;
}

// Every text drawn inside `widget`: labels and the keys an entry's accelerator label shows.
void collectTexts(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  if (GTK_IS_ACCEL_LABEL(widget)) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(widget), &key, &modifiers);
    gchar* accel = gtk_accelerator_get_label(key, modifiers);
    texts.emplace_back(accel);
    g_free(accel);
  }
  if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          collectTexts(child, *static_cast<std::vector<std::string>*>(data));
        },
        &texts);
}

class AppMenuTest : public testing::CourseFixture {
 protected:
  Gtk::MenuButton& menuButton() { return find<Gtk::MenuButton>(*top(), "primary-menu"); }
  Page* top() { return root().navigator().top(); }
  ServerPrefsView* preferences() { return dynamic_cast<ServerPrefsView*>(top()); }
  // Enters another account's token in Preferences and submits it; waits for the question
  // about the previous account's unsent changes.
  void enterTokenUntilAsked(const std::string& token) {
    chooseFromMenu("Preferences");
    ASSERT_TRUE(runUntil([&] { return preferences() != nullptr; }));
    find<Gtk::Entry>(*top(), "token-entry").set_text(token);
    find<Gtk::Button>(*top(), "submit-button").clicked();
    ASSERT_TRUE(runUntil([&] { return preferences() && preferences()->form().switchQuestion(); }))
        << root().toast().text();
  }
  // Opens the menu with a click on its button and presses an entry.
  void chooseFromMenu(const std::string& entry) {
    testing::clickOn(window(), menuButton());
    Gtk::Menu* menu = menuButton().get_popup();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(runUntil([&] { return menu->get_mapped(); })) << "the menu did not open";
    Gtk::MenuItem* item = menuEntry(*menu, entry);
    ASSERT_NE(item, nullptr) << entry;
    ASSERT_TRUE(runUntil([&] { return item->get_mapped() && item->get_allocated_width() > 1; }));
    // The menu is a window of its own: click through the X server at the entry.
    int x = 0, y = 0;
    item->get_toplevel()->get_window()->get_origin(x, y);
    int ex = 0, ey = 0;
    item->translate_coordinates(*item->get_toplevel(), 0, 0, ex, ey);
    std::string cmd = "xdotool mousemove --sync " +
                      std::to_string(x + ex + item->get_allocated_width() / 2) + " " +
                      std::to_string(y + ey + item->get_allocated_height() / 2) + " click 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    testing::drainMainLoop();
  }
  // Another program's window, pressed as a user would: ours loses the focus.
  std::unique_ptr<Gtk::Window> anotherProgramInFront() {
    auto other = std::make_unique<Gtk::Window>();
    auto* button = Gtk::manage(new Gtk::Button("Another program"));
    button->set_name("another-program");
    other->add(*button);
    other->set_default_size(240, 120);
    other->show_all();
    if (runUntil([&] { return other->get_mapped(); })) testing::clickOn(*other, *button);
    return other;
  }
  std::optional<std::string> keyringToken() {
    return testing::await(secureStore().read(ServerInfoNotifier::kTokenKey));
  }
};

TEST_F(AppMenuTest, EveryPageHasTheMenuWithItsEntries) {
  startWithCourses();
  std::vector<Page*> pages = {top()};
  openCourse();
  pages.push_back(top());
  for (Page* page : pages) {
    auto& button = find<Gtk::MenuButton>(*page, "primary-menu");
    EXPECT_EQ(button.get_accessible()->get_name(), "Main menu");
    EXPECT_TRUE(button.is_ancestor(page->titleBar())) << page->title();
  }
  testing::typeKeys(window(), {"F10"});
  Gtk::Menu* menu = menuButton().get_popup();
  ASSERT_TRUE(runUntil([&] { return menu && menu->get_mapped(); })) << "F10 opens the menu";
  for (const char* entry :
       {"My Work", "Preferences", "Sign Out", "Keyboard Shortcuts", "About Gradeloom"})
    EXPECT_NE(menuEntry(*menu, entry), nullptr) << entry;
  // The entries with keys show them, as GTK spells them for the user's keyboard.
  const std::pair<const char*, const char*> keys[] = {{"Preferences", "<Primary>comma"},
                                                      {"Keyboard Shortcuts", "<Primary>question"}};
  for (const auto& [entry, accel] : keys) {
    guint key = 0;
    GdkModifierType modifiers{};
    gtk_accelerator_parse(accel, &key, &modifiers);
    gchar* label = gtk_accelerator_get_label(key, modifiers);
    std::vector<std::string> texts;
    collectTexts(GTK_WIDGET(menuEntry(*menu, entry)->gobj()), texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), label), texts.end())
        << entry << ": " << ::testing::PrintToString(texts);
    g_free(label);
  }
  testing::typeKeys(window(), {"Escape"});
  ASSERT_TRUE(runUntil([&] { return !menu->get_mapped(); }));
}

// Notifications, as the desktop would be asked to show them.
struct RecordingNotifier : DesktopNotifier {
  struct Sent {
    std::string id, title, body, action, target;
  };
  std::vector<Sent>* sent;
  explicit RecordingNotifier(std::vector<Sent>* sent) : sent(sent) {}
  void send(const std::string& id, const std::string& title, const std::string& body,
            const std::string& action, const std::string& target) override {
    sent->push_back({id, title, body, action, target});
  }
};

// One's own queue gains work waiting longer than the setting: one notification while another
// window has the focus, none while ours has it, at most one a day; pressing it shows the queue;
// Preferences turn it off.
// The user's own waiting work across courses, from the home page and from the menu: a course
// not held here says Canvas's count and opens when pressed; one held here lists exactly the
// user's waiting items, grouped by course and assignment, oldest first, each opening the
// grading page when pressed where it is drawn.
TEST_F(AppMenuTest, MyWorkListsTheUsersOwnWaitingWorkAndOpensIt) {
  startWithCourses();
  ASSERT_TRUE(runUntil([&] { return courses().workTotal() == "16 to grade in 1 course"; }));
  testing::clickOn(window(), courses().myWorkButton());
  auto myWork = [&] { return dynamic_cast<MyWorkPage*>(top()); };
  ASSERT_TRUE(runUntil([&] { return myWork() && myWork()->refreshButton().is_sensitive(); }));
  ASSERT_EQ(myWork()->work().size(), 1u) << "courses where Canvas counts nothing are left out";
  EXPECT_FALSE(myWork()->work()[0].known);
  EXPECT_EQ(myWork()->work()[0].canvasCount, 16);
  Gtk::ListBoxRow* courseRow = myWork()->list().get_row_at_index(0);
  ASSERT_NE(courseRow, nullptr);
  EXPECT_EQ(courseRow->get_accessible()->get_name(),
            "Data Structures (Fall), 16 to grade. Open course to see the items");
  ASSERT_TRUE(runUntil([&] { return courseRow->get_mapped(); }));
  testing::clickOn(window(), *courseRow);
  ASSERT_TRUE(runUntil([this] { return page() != nullptr; })) << "the course opens";

  // Dana takes the homework; back on My Work, what waits for her there.
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, testing::kMe));
  const CourseInfo& course = *state().courseInfo("118");
  ASSERT_TRUE(runUntil([&] { return !course.ungraded(testing::kMe).empty(); }));
  chooseFromMenu("My Work");
  ASSERT_TRUE(runUntil([&] { return myWork() && myWork()->refreshButton().is_sensitive(); }));
  ASSERT_EQ(myWork()->work().size(), 1u);
  const MyWorkCourse& held = myWork()->work()[0];
  ASSERT_TRUE(held.known);
  std::vector<QueueRow> expected = queueRows(course, testing::kMe);
  sortOldestFirst(expected);
  EXPECT_EQ(held.rows, expected);
  std::set<AssignmentId> assignments;
  for (const QueueRow& row : expected) assignments.insert(row.assignmentId);
  EXPECT_EQ(held.headings.size(), assignments.size()) << "one heading per assignment";
  // Headings inside the rows, drawn: the course's, then each assignment's.
  std::vector<std::string> headings;
  for (Gtk::Widget* child : myWork()->list().get_children())
    for (Gtk::Widget* label : testing::findAll(*child, "my-work-heading"))
      if (auto* text = dynamic_cast<Gtk::Label*>(label);
          text && text->get_mapped() && text->get_accessible()->get_role() == Atk::ROLE_HEADING)
        headings.push_back(text->get_text());
  ASSERT_EQ(headings.size(), 1 + assignments.size()) << ::testing::PrintToString(headings);
  EXPECT_EQ(headings[0], "Data Structures (Fall)");
  EXPECT_EQ(headings[1].rfind(expected[0].assignment + " — ", 0), 0u) << headings[1];

  std::vector<std::string> opened;
  auto previous = std::move(platform().urlLauncher);
  platform().urlLauncher = std::make_unique<testing::RecordingLauncher>(&opened);
  const std::size_t last = expected.size() - 1;
  Gtk::ListBoxRow* lastRow = myWork()->list().get_row_at_index(static_cast<int>(last));
  ASSERT_TRUE(runUntil([&] { return lastRow->get_mapped(); }));
  testing::clickOn(window(), *lastRow);
  ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
  platform().urlLauncher = std::move(previous);
  EXPECT_EQ(opened[0], "https://" + sim().authority() +
                           "/courses/118/gradebook/speed_grader?assignment_id=" +
                           expected[last].assignmentId + "&student_id=" + expected[last].studentId);
}

// Desktop notifications recorded for the test's length.
struct NotificationsRecorded {
  std::vector<RecordingNotifier::Sent> sent;
  std::unique_ptr<DesktopNotifier> previous = std::move(platform().notifier);
  NotificationsRecorded() { platform().notifier = std::make_unique<RecordingNotifier>(&sent); }
  ~NotificationsRecorded() { platform().notifier = std::move(previous); }
};

TEST_F(AppMenuTest, LongWaitingWorkIsNotifiedOnceADayWhenAwayFromTheWindow) {
  NotificationsRecorded notifications;
  std::vector<RecordingNotifier::Sent>& sent = notifications.sent;
  startWithCourses();
  openCourse();
  DateTime now = *DateTime::parseIso8601("2026-12-20T00:00:00Z");
  root().context().now = [&now] { return now; };
  // A key press gives our window the focus, as a user's click would.
  testing::typeKeys(window(), {"shift"});
  ASSERT_TRUE(runUntil([&] { return window().is_active(); }));
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, testing::kMe));
  testing::await(state().getUngraded("118"));
  ASSERT_EQ(state().courseInfo("118")->ungraded(testing::kMe).size(), 8u);
  EXPECT_TRUE(sent.empty()) << "the window has the focus";

  // Another program in front; two submissions of three weeks ago come to the queue.
  const std::unique_ptr<Gtk::Window> other = anotherProgramInFront();
  ASSERT_TRUE(runUntil([&] { return !window().is_active(); }));
  // What waited long already when the course opened is told within a minute of leaving.
  clock().advance(QueueNudger::kCheckEveryMs);
  ASSERT_TRUE(runUntil([&] { return sent.size() == 1u; }));
  EXPECT_EQ(sent[0].title, "Work waiting in Data Structures (Fall)");
  EXPECT_EQ(sent[0].body, "8 submissions in your queue have waited more than 7 days.");
  EXPECT_EQ(sent[0].id, "waiting-118");
  EXPECT_EQ(sent[0].action, QueueNudger::kAction);
  EXPECT_EQ(sent[0].target, "118");
  ASSERT_EQ(state().nudgeRecords().at("118").told, 8u) << "kept for the next start";
  ASSERT_TRUE(runUntil([&] { return readSupportFile(accountFile("nudges.json")).has_value(); }));

  // Three submissions of three weeks ago come to the queue the same day: nothing; a day later,
  // with one more: told.
  auto submitOld = [&](long long id, long long student) {
    sim().data()["submissions"]["118"].push_back(
        canvas_sim::records::submission(id, 9002, student, "2026-11-29T10:00:00Z", nullptr));
  };
  state().setGrading("9002", "118", AssignmentGrading("9002", Grading::single, testing::kMe));
  submitOld(700500, 3101);
  submitOld(700501, 3102);
  submitOld(700502, 3103);
  testing::await(state().getUngraded("118"));
  clock().advance(QueueNudger::kCheckEveryMs);
  EXPECT_EQ(sent.size(), 1u) << "at most once a day";
  now = *DateTime::parseIso8601("2026-12-21T01:00:00Z");
  submitOld(700503, 3104);
  testing::await(state().getUngraded("118"));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].body, "12 submissions in your queue have waited more than 7 days.");

  // Pressing it: the user's own queue, the window in front.
  root().nudger().openOwnQueue(CourseId(sent[1].target));
  auto* queue = dynamic_cast<StaffPage*>(top());
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->title(), "Dana Whitfield");
  EXPECT_EQ(queue->queue().size(), 12u);
  ASSERT_TRUE(runUntil([&] { return window().is_active(); }));

  // Turned off in Preferences (applied at once, kept with the settings): nothing more.
  chooseFromMenu("Preferences");
  ASSERT_TRUE(runUntil([&] { return preferences() != nullptr; }));
  Gtk::Switch& nudge = preferences()->form().nudgeSwitch();
  ASSERT_TRUE(nudge.get_active());
  // The keyboard starts in the form's first field; the notifications sit apart, under the
  // form's Submit, as they do not wait for it.
  EXPECT_TRUE(runUntil([&] { return find<Gtk::Entry>(*top(), "hostname-entry").has_focus(); }));
  int submitY = 0, groupY = 0, unused = 0;
  Gtk::Widget& submit = preferences()->form().submitButton();
  ASSERT_TRUE(runUntil([&] {
    return submit.get_mapped() && submit.get_allocated_height() > 1 &&
           preferences()->form().notificationSettings().get_mapped();
  }));
  submit.translate_coordinates(window(), 0, 0, unused, submitY);
  preferences()->form().notificationSettings().translate_coordinates(window(), 0, 0, unused,
                                                                     groupY);
  EXPECT_GE(groupY, submitY + submit.get_allocated_height());
  EXPECT_TRUE(nudge.is_ancestor(preferences()->form().notificationSettings()));
  EXPECT_EQ(preferences()->form().nudgeDays().get_value_as_int(), 7);
  testing::drainMainLoop(std::chrono::milliseconds(200));
  testing::onScreen(window())->save("/tmp/gradeloom-prefs-nudge.png", "png");
  testing::clickOn(window(), nudge);
  ASSERT_TRUE(runUntil([&] { return !state().nudges.enabled; }));
  ASSERT_TRUE(runUntil([&] {
    auto stored = testing::await(keyValueStore().getString(ServerInfoNotifier::kNudgeKey));
    return stored && !NudgeSettings::fromText(*stored).enabled;
  }));
  testing::clickOn(*other, find<Gtk::Button>(*other, "another-program"));
  ASSERT_TRUE(runUntil([&] { return !window().is_active(); }));
  now = *DateTime::parseIso8601("2026-12-23T01:00:00Z");
  submitOld(700504, 3105);
  testing::await(state().getUngraded("118"));
  EXPECT_EQ(sent.size(), 2u) << "turned off";
}

// A course kept from an earlier run and not opened in this one: where Canvas says work waits, its
// waiting work is refreshed in the background and what has waited too long is told.
TEST_F(AppMenuTest, WorkWaitingInAKeptCourseIsToldWithoutOpeningIt) {
  NotificationsRecorded notifications;
  startWithCourses();
  openCourse();
  testing::typeKeys(window(), {"shift"});
  ASSERT_TRUE(runUntil([&] { return window().is_active(); }));
  state().setGrading("9001", "118", AssignmentGrading("9001", Grading::single, testing::kMe));
  testing::await(state().getUngraded("118"));
  ASSERT_EQ(state().courseInfo("118")->ungraded(testing::kMe).size(), 8u);
  ASSERT_TRUE(runUntil([&] { return !state().busy() && !state().hasUnsavedChanges(); }));
  EXPECT_TRUE(notifications.sent.empty()) << "the window has the focus";

  closeApp();
  start();
  ASSERT_TRUE(runUntil([this] { return courses().shownRows().size() == 3; }));
  ASSERT_FALSE(state().loadedAt("118").has_value()) << "not opened in this run";
  const std::unique_ptr<Gtk::Window> other = anotherProgramInFront();
  ASSERT_TRUE(runUntil([&] { return !window().is_active(); }));
  sim().clearRequests();
  clock().advance(QueueNudger::kKeptCoursesEveryMs);
  ASSERT_TRUE(runUntil([&] { return notifications.sent.size() == 1u; }));
  EXPECT_EQ(notifications.sent[0].title, "Work waiting in Data Structures (Fall)");
  EXPECT_EQ(notifications.sent[0].body,
            "8 submissions in your queue have waited more than 7 days.");
  EXPECT_EQ(root().navigator().depth(), 1u) << "no page was opened";
  // Told from the kept copy as soon as it is read; then Canvas is asked what waits now.
  EXPECT_TRUE(runUntil([&] {
    return !sim().requestsTo("/api/v1/courses/118/students/submissions").empty() && !state().busy();
  })) << "what waits was asked for";
  EXPECT_TRUE(sim().requestsTo("/api/v1/courses/204/").empty()) << "Canvas counts nothing there";
  EXPECT_EQ(notifications.sent.size(), 1u) << "told once";
}

TEST_F(AppMenuTest, PreferencesAreCheckedBeforeTheyReplaceTheStoredOnes) {
  startWithCourses();
  chooseFromMenu("Preferences");
  ASSERT_TRUE(runUntil([&] { return preferences() != nullptr; }));
  auto& host = find<Gtk::Entry>(*top(), "hostname-entry");
  auto& token = find<Gtk::Entry>(*top(), "token-entry");
  EXPECT_EQ(host.get_text(), sim().authority());
  EXPECT_EQ(token.get_text(), "") << "a stored token is never shown";
  EXPECT_TRUE(testing::shown(find<Gtk::Label>(*top(), "token-kept")));

  token.set_text("not-the-token");
  find<Gtk::Button>(*top(), "submit-button").clicked();
  ASSERT_TRUE(runUntil([&] { return root().toast().text() == ServerPrefsForm::kRefusedMessage; }));
  EXPECT_NE(preferences(), nullptr) << "the screen stays open";
  EXPECT_EQ(state().token, sim().token());
  EXPECT_EQ(keyringToken(), sim().token()) << "nothing stored";

  // An empty field keeps the stored token.
  token.set_text("");
  find<Gtk::Button>(*top(), "submit-button").clicked();
  ASSERT_TRUE(runUntil([&] { return preferences() == nullptr; }));
  EXPECT_EQ(state().token, sim().token());
  EXPECT_EQ(keyringToken(), sim().token());
}

// A token of another user in Preferences: with a change not sent yet, the user is asked
// first; then the previous account's files on this computer are gone, the course list is
// empty, and the new account's claims name the new user.
TEST_F(AppMenuTest, AnotherAccountAsksThenLeavesNothingOfThePreviousOne) {
  sim().addUser("ravi-token", canvas_sim::records::user(2499, "Ravi Menon", "rmenon", "RM2499",
                                                        canvas_sim::Json::array()));
  startWithCourses();
  openCourse();
  canvas_sim::Fault refused = canvas_sim::Fault::throttle("/api/v1/courses/118/files", 500);
  refused.method = "POST";
  sim().addFault(refused);
  students().press({"3102"}, Part::claim);
  const std::string pending = supportDir() + "/" + accountFile("pending-118.json");
  ASSERT_TRUE(runUntil([&] { return g_file_test(pending.c_str(), G_FILE_TEST_EXISTS); }));
  ASSERT_TRUE(runUntil([this] { return !state().uploading(); }));
  ASSERT_TRUE(state().hasUnsavedChanges());

  ASSERT_NO_FATAL_FAILURE(enterTokenUntilAsked("ravi-token"));
  Gtk::MessageDialog& question = *preferences()->form().switchQuestion();
  ASSERT_TRUE(runUntil([&] { return question.get_mapped(); }));
  // Given time to paint: until then its place shows the page beneath, which passes as painted.
  testing::drainMainLoop(std::chrono::milliseconds(800));
  EXPECT_TRUE(testing::paintedOnScreen(question)) << "shown over the window";
  EXPECT_EQ(question.property_text().get_value(),
            "1 change not sent to " + sim().authority() + " will be lost");
  question.get_widget_for_response(Gtk::RESPONSE_ACCEPT)->activate();
  ASSERT_TRUE(runUntil([&] { return preferences() == nullptr; }));
  ASSERT_TRUE(runUntil([&] { return keyringToken() == std::string("ravi-token"); }));
  EXPECT_FALSE(g_file_test(pending.c_str(), G_FILE_TEST_EXISTS));
  EXPECT_FALSE(state().hasUnsavedChanges());
  ASSERT_TRUE(state().currentUser.has_value());
  EXPECT_EQ(state().currentUser->id, UserId("2499"));
  EXPECT_EQ(courses().shownRows().size(), 0u) << "the list was the previous account's";

  sim().clearFaults();
  while (root().navigator().depth() > 1) root().navigator().pop();
  courses().reloadButton().clicked();
  ASSERT_TRUE(runUntil([this] { return courses().shownRows().size() == 3; }));
  openCourse();
  students().press({"3103"}, Part::claim);
  ASSERT_TRUE(runUntil([this] { return serverGrader("students", "3103") == "2499"; }));
  EXPECT_EQ(serverGrader("students", "3102"), "none") << "the old account's claim was not sent";
}

// Settings of an earlier version whose token Canvas no longer accepts: whose the kept files
// are is not known. A token of another user is then another account: asked first, and the
// unsent claim is not sent in the new user's name.
TEST_F(AppMenuTest, AnotherUsersTokenWhenThePreviousUserWasNeverNamedIsAnotherAccount) {
  sim().addUser("ravi-token", canvas_sim::records::user(2499, "Ravi Menon", "rmenon", "RM2499",
                                                        canvas_sim::Json::array()));
  storeSettings(sim().authority(), std::string("expired-token"));
  writeSupportFile(ServerInfoNotifier::kPreferencesFile,
                   R"x({"courses":[{"id":118,"name":"Data Structures (Fall)"}],"favorites":[]})x");
  PendingChanges earlier;
  earlier.record(ConfigFile{}, "3102", StudentGrading("3102", UserId("2411")));
  writeSupportFile("pending-118.json", compactJson(pendingChangesToJson(earlier)));
  start();
  ASSERT_TRUE(runUntil([&] { return state().hasUnsavedChanges() && !state().busy(); }));
  ASSERT_FALSE(state().accountUserId().has_value());

  ASSERT_NO_FATAL_FAILURE(enterTokenUntilAsked("ravi-token"));
  preferences()->form().switchQuestion()->get_widget_for_response(Gtk::RESPONSE_ACCEPT)->activate();
  ASSERT_TRUE(runUntil([&] { return keyringToken() == std::string("ravi-token"); }));
  ASSERT_TRUE(runUntil([&] { return !state().busy(); }));
  EXPECT_FALSE(readSupportFile("pending-118.json").has_value());
  EXPECT_FALSE(readSupportFile(accountFile("pending-118.json", "2499")).has_value());
  EXPECT_EQ(state().accountUserId(), std::optional<UserId>("2499"));
  EXPECT_EQ(serverGrader("students", "3102"), "none");
}

class SignOutTest : public AppMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SignOutTest, LeavesNoTokenAndOpensTheSettings) {
  const bool forgetCourses = GetParam();
  startWithCourses();
  openCourse();
  // A claim whose message offers Undo: neither stays for whoever signs in next.
  page()->students().tree().press({"3103"}, Part::claim);
  ASSERT_TRUE(runUntil([&] { return serverGrader("students", "3103") == testing::kMe; }));
  ASSERT_TRUE(runUntil([&] { return root().toast().showing(); }));
  chooseFromMenu("Sign Out");
  ASSERT_TRUE(runUntil([&] { return root().menu().signOutQuestion() != nullptr; }));
  root().menu().forgetCourses().set_active(forgetCourses);
  root().menu().signOutQuestion()->get_widget_for_response(Gtk::RESPONSE_ACCEPT)->activate();
  ASSERT_TRUE(runUntil([&] { return preferences() != nullptr; }));
  EXPECT_EQ(root().navigator().depth(), 2u) << "the settings screen over the course list";
  EXPECT_FALSE(state().token.has_value());
  EXPECT_FALSE(state().hostname.has_value());
  EXPECT_EQ(keyringToken(), std::nullopt);
  EXPECT_EQ(testing::await(keyValueStore().getString(ServerInfoNotifier::kServerKey)),
            std::nullopt);
  EXPECT_EQ(courses().shownRows().size(), forgetCourses ? 0u : 3u);
  EXPECT_FALSE(root().toast().showing());
  if (const CourseInfo* course = state().courseInfo("118")) {
    EXPECT_TRUE(course->studentsById.empty()) << "nothing of the course's contents";
  }
  EXPECT_EQ(state().syncStatus("118"), SyncStatus{});
}

INSTANTIATE_TEST_SUITE_P(CourseList, SignOutTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Forgotten" : "Kept"; });

TEST_F(AppMenuTest, ARefusedTokenIsSaidWithAWayToThePreferences) {
  startWithCourses();
  state().token = "revoked";
  courses().reloadButton().clicked();
  ASSERT_TRUE(runUntil([&] { return root().toast().text() == AppMenu::kTokenRefused; }));
  EXPECT_EQ(root().toast().actionButton().get_label(), "Open Preferences");
  testing::clickOn(window(), root().toast().actionButton());
  ASSERT_TRUE(runUntil([&] { return preferences() != nullptr; }));
}

TEST_F(AppMenuTest, KeysReloadGoBackAndReturnTheFocusToTheRowThatOpenedThePage) {
  startWithCourses();
  const std::size_t listings = sim().requestsTo("/api/v1/courses").size();
  testing::typeKeys(window(), {"ctrl+r"});
  ASSERT_TRUE(runUntil([&] { return sim().requestsTo("/api/v1/courses").size() > listings; }))
      << "Ctrl+R reloads the course list";
  ASSERT_TRUE(runUntil([&] { return courses().reloadButton().is_sensitive(); }));

  // The first course row, opened with the keyboard.
  auto& list = find<Gtk::ListBox>(root(), "course-list");
  Gtk::ListBoxRow* row = list.get_row_at_index(0);
  ASSERT_NE(row, nullptr);
  row->grab_focus();
  testing::typeKeys(window(), {"Return"});
  ASSERT_TRUE(runUntil([&] { return page() != nullptr; })) << "Enter opens the course";
  testing::typeKeys(window(), {"alt+Left"});
  ASSERT_TRUE(runUntil([&] { return page() == nullptr; })) << "Alt+Left goes back";
  Gtk::Widget* focus = window().get_focus();
  EXPECT_EQ(focus, list.get_row_at_index(0)) << "the focus is back on the row";

  testing::typeKeys(window(), {"ctrl+question"});
  ASSERT_TRUE(runUntil([&] {
    return root().menu().shortcutsWindow() && root().menu().shortcutsWindow()->get_mapped();
  }));
  EXPECT_TRUE(testing::paintedOnScreen(*root().menu().shortcutsWindow()));
  root().menu().shortcutsWindow()->hide();
}

// A black probe window (what an unpainted X window shows) is told apart from a painted one.
TEST_F(AppMenuTest, AnUnpaintedWindowIsNotTakenForPainted) {
  start();
  Gtk::Window probe;
  probe.set_transient_for(window());
  probe.set_default_size(200, 120);
  probe.signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
    cr->set_source_rgb(0, 0, 0);
    cr->paint();
    return true;
  });
  probe.show();
  ASSERT_TRUE(runUntil([&] { return probe.get_mapped(); }));
  testing::drainMainLoop(std::chrono::milliseconds(200));
  EXPECT_FALSE(testing::paintedOnScreen(probe, std::chrono::milliseconds(300)));
}

TEST_F(AppMenuTest, AboutNamesTheVersion) {
  start();
  chooseFromMenu("About Gradeloom");
  ASSERT_TRUE(runUntil([&] { return root().menu().aboutDialog() != nullptr; }));
  Gtk::AboutDialog& about = *root().menu().aboutDialog();
  EXPECT_EQ(about.get_program_name(), "Gradeloom");
  EXPECT_EQ(about.get_version(), GRADELOOM_VERSION);
  EXPECT_NE(about.get_comments().find("Canvas LMS REST API"), std::string::npos);
  EXPECT_TRUE(testing::paintedOnScreen(about)) << "over the main window, as the X server shows it";
  about.hide();
}

}  // namespace
}  // namespace gradeloom
