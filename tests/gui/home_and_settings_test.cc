/*
 * Drives the home page and the settings form against a simulated Canvas server and a clock that
 * moves only when a test advances it. A test arranges stored values or server faults, calls
 * openApp, waits for the state's prefs, then advances 700 ms so that the settings check may open
 * the form. SettingsScreenTest builds on that path to type, submit and read the messages, and two
 * parameterized suites run one body over a table of cases. Storage and server answers need
 * main-loop turns and are awaited with runUntil, while the check's delay and the toast's lifetime
 * follow clock().advance.
 */
#include <gtest/gtest.h>

#include "app/gradeloom_home_page.h"
#include "app/platform/errors.h"
#include "app/platform/platform_services.h"
#include "app/views/server_prefs_view.h"
#include "tests/support/gui_support.h"

namespace gradeloom {
namespace {

using canvas_sim::Fault;
using testing::find;
using testing::runUntil;
using testing::shown;

class HomePageTest : public testing::GuiFixture {
 protected:
  // Held prefs are the sign that loading is over; the drain then runs what that queued. A failed
  // ASSERT leaves only this helper, so the calling test goes on after it.
  void waitForLoad() {
    ASSERT_TRUE(runUntil([this] { return state().prefs.has_value(); }));
    testing::drainMainLoop();
  }
  // Looks at the top page only, so settings covered by another page would count as closed.
  bool settingsOpen() {
    return dynamic_cast<ServerPrefsView*>(root().navigator().top()) != nullptr;
  }
};

// An absent optional means nothing stored, which is not the same as an empty text. The name
// becomes part of the test's name, so it must be unique and free of spaces.
struct StoredSettings {
  const char* name;
  std::optional<std::string> host;
  std::optional<std::string> token;
  bool opensSettings;
};

class SettingsCheckTest : public HomePageTest,
                          public ::testing::WithParamInterface<StoredSettings> {};

TEST_P(SettingsCheckTest, OpensTheSettingsWhenAValueIsMissing) {
  const StoredSettings& c = GetParam();
  // With both absent nothing is written at all, as on a first start. An empty text is still a
  // present value and does get stored.
  if (c.host || c.token) storeSettings(c.host, c.token);
  openApp();
  waitForLoad();
  EXPECT_EQ(root().navigator().top()->title(), "Gradeloom");
  // Stops at 699 ms, and the single millisecond below lands on 700, so both sides of the limit are
  // pinned.
  clock().advance(GradeloomHomePage::kSettingsCheckDelayMs - 1);
  EXPECT_FALSE(settingsOpen()) << "not before 700 ms";
  clock().advance(1);
  EXPECT_EQ(settingsOpen(), c.opensSettings);
  // Depth 2 is the home page with the settings above it; depth 1 is the home page alone.
  EXPECT_EQ(root().navigator().depth(), c.opensSettings ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCheckTest,
    ::testing::Values(StoredSettings{"NothingStored", std::nullopt, std::nullopt, true},
                      StoredSettings{"HostOnly", "canvas.example.edu", std::nullopt, true},
                      StoredSettings{"Both", "canvas.example.edu", "tok", false},
                      StoredSettings{"EmptyTextsArePresent", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomePageTest, ManyRebuildsStartOneCheckAndItRunsOnce) {
  openApp();
  waitForLoad();
  // Each notification makes listeners rebuild; a check started per rebuild would raise the pending
  // count above three.
  for (int i = 0; i < 5; ++i) state().notifyListeners();
  EXPECT_EQ(clock().pending(), 3u)
      << "one check, the home page's periodic count of work and the kept courses' look";
  clock().advance(700);
  EXPECT_EQ(root().navigator().depth(), 2u);
  root().navigator().pop();
  state().notifyListeners();
  // Far longer than the 700 ms delay, so a check restarted by the notification above would have
  // opened the settings again.
  clock().advance(10000);
  EXPECT_EQ(root().navigator().depth(), 1u) << "the check does not run again in this run";
}

TEST_F(HomePageTest, TheCheckDoesNotWaitForTheStoredValues) {
  storeSettings(sim().authority(), sim().token());
  // 700 ms pass before the stored values have been read (no main-loop turn yet): the check
  // looks at what is held at that moment and opens the settings although both are stored.
  openApp();
  // Guards the premise: had the values been read by now, the rest would prove nothing about the
  // order.
  ASSERT_FALSE(state().hostname.has_value());
  clock().advance(700);
  EXPECT_TRUE(settingsOpen());
  // The token arrives after the form has opened, and the entry must still be empty: the form does
  // not follow later changes of the state.
  ASSERT_TRUE(runUntil([this] { return state().token.has_value(); }));
  EXPECT_EQ(find<Gtk::Entry>(root(), "hostname-entry").get_text(), "")
      << "the form showed what was held when it opened";
}

class SettingsScreenTest : public HomePageTest {
 protected:
  // Needs the host or the token to be missing from storage. With both present the check opens
  // nothing, and the cast would be applied to the home page.
  ServerPrefsForm& openSettings() {
    openApp();
    waitForLoad();
    clock().advance(700);
    EXPECT_TRUE(settingsOpen());
    return static_cast<ServerPrefsView*>(root().navigator().top())->form();
  }
  void enter(const std::string& host, const std::string& token) {
    find<Gtk::Entry>(root(), "hostname-entry").set_text(host);
    find<Gtk::Entry>(root(), "token-entry").set_text(token);
  }
  // Emits the button's signal directly, so its handler has run up to its first wait when this
  // returns. Tests rely on that to look at the form straight afterwards.
  void pressSubmit() { find<Gtk::Button>(root(), "submit-button").clicked(); }
  Gtk::Label& hostError() { return find<Gtk::Label>(root(), "hostname-error"); }
  Gtk::Label& tokenError() { return find<Gtk::Label>(root(), "token-error"); }
  bool toastSays(const std::string& text) {
    return root().toast().showing() && root().toast().text() == text;
  }
};

TEST_F(SettingsScreenTest, EmptyFieldsShowBothMessagesAndSendNothing) {
  openSettings();
  EXPECT_FALSE(shown(hostError()));
  pressSubmit();
  // Gives a wrongly started request or save the turns it needs to show up, so that the empty
  // results below mean something.
  testing::drainMainLoop();
  EXPECT_TRUE(shown(hostError()));
  EXPECT_EQ(hostError().get_text(), "No hostname provided");
  EXPECT_TRUE(shown(tokenError()));
  EXPECT_EQ(tokenError().get_text(), "No token provided");
  EXPECT_TRUE(sim().requests().empty());
  EXPECT_FALSE(state().hostname.has_value());
  EXPECT_FALSE(readSupportFile("settings.json").has_value());

  // A second submit judges both fields afresh: the token's message goes away while the host's
  // stays.
  enter("", "only-token");
  pressSubmit();
  EXPECT_TRUE(shown(hostError()));
  EXPECT_FALSE(shown(tokenError()));
}

TEST_F(SettingsScreenTest, CorrectValuesCloseTheScreenAndAreKept) {
  openSettings();
  enter(sim().authority(), sim().token());
  pressSubmit();
  ASSERT_TRUE(runUntil([this] { return !settingsOpen(); }));
  EXPECT_EQ(root().navigator().top()->title(), "Gradeloom");
  EXPECT_EQ(sim().requestsTo("/api/v1/users/self").size(), 1u);
  ASSERT_TRUE(state().currentUser.has_value());
  EXPECT_EQ(state().currentUser->name, "Dana Whitfield");
  // The file is written after the screen closes, so the test waits for it before a second state
  // reads the same storage.
  ASSERT_TRUE(
      runUntil([this] { return readSupportFile(accountFile("preferences.json")).has_value(); }));

  // Plays the next run: a fresh state that can know the values only from storage.
  testing::ObservedState restarted;
  restarted.waitUntilLoaded();
  EXPECT_EQ(restarted.state.hostname, std::optional<std::string>(sim().authority()));
  EXPECT_EQ(restarted.state.token, std::optional<std::string>(sim().token()));
}

// An address pasted from the browser: the field shows the host that is used and stored.
TEST_F(SettingsScreenTest, APastedAddressGivesItsHost) {
  openSettings();
  // Nothing left once the scheme is gone: said as an empty field is.
  enter("https://", sim().token());
  pressSubmit();
  EXPECT_TRUE(shown(hostError()));
  EXPECT_TRUE(sim().requests().empty());

  // A slow answer: the button turns and waits, as the window shows it.
  sim().addFault(Fault::delay("/api/v1/users/self", 1500));
  // Blanks, scheme and path are all cut, leaving just the authority. The field shows it right
  // after the click, before the delayed answer.
  enter(" https://" + sim().authority() + "/courses/118 ", sim().token());
  pressSubmit();
  EXPECT_EQ(find<Gtk::Entry>(root(), "hostname-entry").get_text(), sim().authority());
  auto& spinner = find<Gtk::Spinner>(root(), "checking");
  // GTK reports a width of 1 for a widget not yet laid out, so a larger one shows that the spinner
  // really has its place.
  ASSERT_TRUE(runUntil([&] { return spinner.get_mapped() && spinner.get_allocated_width() > 1; }));
  // These 500 ms fit within the 1500 ms delay, so the check is still waiting when the button is
  // examined below.
  testing::drainMainLoop(std::chrono::milliseconds(500));
  testing::onScreen(window())->save("/tmp/gradeloom-checking.png", "png");
  EXPECT_FALSE(find<Gtk::Button>(root(), "submit-button").is_sensitive());
  ASSERT_TRUE(runUntil([this] { return !settingsOpen(); }));
  EXPECT_EQ(state().hostname, std::optional<std::string>(sim().authority()));
  ASSERT_TRUE(state().currentUser.has_value());
}

struct FailingCheck {
  const char* name;
  std::function<void(canvas_sim::Simulator&)> arrange;
  // A function rather than a pair, because the table is built before the test's simulator, with
  // its authority and token, exists.
  std::function<std::pair<std::string, std::string>(canvas_sim::Simulator&)> values;
  // Nothing answered: said apart from a refusal, with the reason, for longer.
  bool unreachable = false;
};

class FailingCheckTest : public SettingsScreenTest,
                         public ::testing::WithParamInterface<FailingCheck> {};

TEST_P(FailingCheckTest, ShowsTheMessageForFourSecondsAndStaysOpen) {
  GetParam().arrange(sim());
  ServerPrefsForm& form = openSettings();
  auto [host, token] = GetParam().values(sim());
  enter(host, token);
  pressSubmit();
  EXPECT_TRUE(form.checking());
  EXPECT_FALSE(find<Gtk::Button>(root(), "submit-button").is_sensitive()) << "while asked";
  ASSERT_TRUE(runUntil([this] { return root().toast().showing(); }));
  EXPECT_FALSE(form.checking());
  EXPECT_TRUE(find<Gtk::Button>(root(), "submit-button").is_sensitive());
  // Despite the test's name, the unreachable cases keep the toast for eight seconds; the steps
  // below check 7999 and 8000 ms, or 3999 and 4000.
  const unsigned shownMs = GetParam().unreachable ? 8000 : 4000;
  if (GetParam().unreachable) {
    const std::string said = root().toast().text();
    // rfind with position 0 matches only at the start, so this is a prefix test; the reason
    // follows the prefix.
    EXPECT_EQ(said.rfind("Canvas could not be reached: ", 0), 0u) << said;
    EXPECT_NE(said.find(host), std::string::npos) << "the reason names the host: " << said;
    EXPECT_EQ(said.find(token), std::string::npos) << "never the token: " << said;
  } else {
    EXPECT_TRUE(toastSays("Either hostname or token is incorrect!"));
  }
  EXPECT_TRUE(settingsOpen());
  EXPECT_EQ(find<Gtk::Entry>(root(), "hostname-entry").get_text(), host);
  // The values are held and stored although the check failed.
  EXPECT_EQ(state().hostname, std::optional<std::string>(host));
  EXPECT_EQ(state().token, std::optional<std::string>(token));
  clock().advance(shownMs - 1);
  EXPECT_TRUE(root().toast().showing());
  clock().advance(1);
  EXPECT_FALSE(root().toast().showing());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailingCheckTest,
    ::testing::Values(FailingCheck{"WrongToken", [](canvas_sim::Simulator&) {},
                                   [](canvas_sim::Simulator& s) {
                                     return std::pair{s.authority(), std::string("wrong")};
                                   }},
                      FailingCheck{"TokenOfBlanks", [](canvas_sim::Simulator&) {},
                                   [](canvas_sim::Simulator& s) {
                                     // Three blanks are not an empty field: they are sent and held
                                     // unchanged, and end in the refusal message instead of "No
                                     // token provided".
                                     return std::pair{s.authority(), std::string("   ")};
                                   }},
                      FailingCheck{
                          "UnresolvableHost", [](canvas_sim::Simulator&) {},
                          [](canvas_sim::Simulator& s) {
                            // The .invalid domain is reserved and never resolves, so this case
                            // fails before any server is reached.
                            return std::pair{std::string("no-such-host.invalid"), s.token()};
                          },
                          true},
                      FailingCheck{"ServerError",
                                   [](canvas_sim::Simulator& s) {
                                     Fault f;
                                     f.pathPrefix = "/api/v1/users/self";
                                     // A status of 500 is still an answer, so this case expects
                                     // the short message, unlike the dropped connection below.
                                     f.status = 500;
                                     f.body = "{}";
                                     s.addFault(f);
                                   },
                                   [](canvas_sim::Simulator& s) {
                                     return std::pair{s.authority(), s.token()};
                                   }},
                      FailingCheck{"DroppedConnection",
                                   [](canvas_sim::Simulator& s) {
                                     s.addFault(Fault::drop("/api/v1/users/self"));
                                   },
                                   [](canvas_sim::Simulator& s) {
                                     return std::pair{s.authority(), s.token()};
                                   },
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsScreenTest, FieldsStartWithTheHeldValues) {
  // Only the host is stored, so the check still opens the form and there is one held value to
  // show.
  storeSettings(std::string("canvas.example.edu"), std::nullopt);
  openSettings();
  EXPECT_EQ(find<Gtk::Entry>(root(), "hostname-entry").get_text(), "canvas.example.edu");
  EXPECT_EQ(find<Gtk::Entry>(root(), "token-entry").get_text(), "");
  // An entry's visibility concerns its characters, not whether the widget is on screen.
  EXPECT_FALSE(find<Gtk::Entry>(root(), "token-entry").get_visibility()) << "the token is hidden";
}

TEST_F(SettingsScreenTest, BackStoresNothing) {
  openSettings();
  enter("typed.example.edu", "typed-token");
  Page* page = root().navigator().top();
  ASSERT_NE(page->backButton(), nullptr);
  EXPECT_EQ(page->backButton()->get_tooltip_text(), "Back");
  page->backButton()->clicked();
  EXPECT_EQ(root().navigator().depth(), 1u);
  testing::drainMainLoop();
  EXPECT_FALSE(state().hostname.has_value());
  EXPECT_FALSE(readSupportFile("settings.json").has_value());
  EXPECT_TRUE(sim().requests().empty());
}

TEST_F(SettingsScreenTest, ClosingDuringTheCheckIsHarmless) {
  sim().addFault(Fault::delay("/api/v1/users/self", 300));
  openSettings();
  enter(sim().authority(), sim().token());
  pressSubmit();
  root().navigator().top()->backButton()->clicked();
  // Leaves the screen while the request is under way; the 500 ms drain then outlasts the 300 ms
  // delay, so the answer arrives with the form gone and must neither pop the home page nor raise a
  // toast.
  ASSERT_TRUE(runUntil([this] { return !sim().requestsTo("/api/v1/users/self").empty(); }));
  testing::drainMainLoop(std::chrono::milliseconds(500));
  EXPECT_EQ(root().navigator().depth(), 1u);
  EXPECT_FALSE(root().toast().showing());
}

}  // namespace
}  // namespace gradeloom

namespace gradeloom {
namespace {

// A keyring that refuses every write: what a broken or missing Secret Service does.
class RefusingSecureStore : public SecureStore {
 public:
  Task<std::optional<std::string>> read(std::string) override { co_return std::nullopt; }
  Task<void> write(std::string, std::string) override {
    throw StorageError("The name org.freedesktop.secrets was not provided");
    // Never reached, but its presence makes this function a coroutine, so the error arises inside
    // the task's body and not from a plain call.
    co_return;
  }
  Task<void> remove(std::string) override { co_return; }
};

class UnsavedSettingsTest : public testing::GuiFixture {};

TEST_F(UnsavedSettingsTest, AFailedSaveIsShownWhileTheCheckStillCloses) {
  // Put in place before openApp, because loading starts there. Reads give no token, so the check
  // opens the settings.
  platform().secureStore = std::make_unique<RefusingSecureStore>();
  openApp();
  ASSERT_TRUE(runUntil([this] { return state().prefs.has_value(); }));
  clock().advance(700);
  find<Gtk::Entry>(root(), "hostname-entry").set_text(sim().authority());
  find<Gtk::Entry>(root(), "token-entry").set_text(sim().token());
  find<Gtk::Button>(root(), "submit-button").clicked();
  // Both at once: the form has closed because the check succeeded, and the toast about the failed
  // save outlives it.
  ASSERT_TRUE(
      runUntil([this] { return root().navigator().depth() == 1 && root().toast().showing(); }));
  EXPECT_EQ(root().toast().text().rfind(ServerPrefsForm::kNotStoredMessage, 0), 0u)
      << root().toast().text();
  EXPECT_EQ(state().token, std::optional<std::string>(sim().token())) << "held for this run";
}

}  // namespace
}  // namespace gradeloom
