/*
 * Exercises loading, saving and reloading of the connection settings (hostname, token and course
 * preferences) against real support files and a running main loop. A state object starts loading
 * on its own, so a test waits for the load to end before it saves or checks values. The
 * persistence tests share one shape: a first state object saves inside an inner block and is
 * destroyed there, then a second one loads, so what it shows can only have come from the stores.
 * Others plant damaged files or drop the state object part-way through its load.
 */
#include <gtest/gtest.h>

#include "app/platform/json_file_store.h"
#include "app/platform/platform_services.h"
#include "tests/support/test_environment.h"

namespace gradeloom {
namespace {

using testing::await;
using testing::ObservedState;
using testing::runUntil;

class ConnectionSettingsTest : public testing::PlatformFixture {};

TEST_F(ConnectionSettingsTest, FirstStartHasNothingAndNotifiesOnce) {
  ObservedState observed;
  observed.waitUntilLoaded();
  // Runs whatever is still queued after the load, so that a surplus second notification would be
  // counted before the check for exactly one.
  testing::drainMainLoop();
  EXPECT_EQ(observed.notifications, 1);
  EXPECT_FALSE(observed.state.hostname.has_value());
  EXPECT_FALSE(observed.state.token.has_value());
  ASSERT_TRUE(observed.state.prefs.has_value());
  EXPECT_TRUE(observed.state.courses().empty());
  EXPECT_FALSE(readSupportFile("preferences.json").has_value()) << "nothing is written at start";
}

TEST_F(ConnectionSettingsTest, SetPrefsChangesBothFieldsBeforeItsFirstWait) {
  ObservedState observed;
  observed.waitUntilLoaded();
  // Unlike await, spawn does not wait for the save to finish, so the checks below see the fields
  // as they stand at the operation's first suspension.
  spawn(observed.state.setPrefs(std::string("canvas.example.edu"), std::string("tok")));
  // No main-loop turn has happened yet.
  EXPECT_EQ(observed.state.hostname, std::optional<std::string>("canvas.example.edu"));
  EXPECT_EQ(observed.state.token, std::optional<std::string>("tok"));
  EXPECT_EQ(observed.notifications, 1) << "the notification comes after the save";
  // Turns the loop until the save has finished and the count goes from 1 to 2.
  ASSERT_TRUE(runUntil([&] { return observed.notifications == 2; }));
}

TEST_F(ConnectionSettingsTest, StoredValuesSurviveANewStateObject) {
  {
    ObservedState first;
    first.waitUntilLoaded();
    await(first.state.setPrefs(std::string("canvas.example.edu"), std::string("s3cret-token")));
    EXPECT_EQ(first.notifications, 2);
  }
  auto preferences = readSupportFile("preferences.json");
  ASSERT_TRUE(preferences.has_value()) << "setPrefs rewrites the preferences file";
  // The exact text matters: with no courses set, both lists are still written, as empty arrays.
  EXPECT_EQ(*preferences, R"({"courses":[],"favorites":[]})");
  auto settings = readSupportFile("settings.json");
  ASSERT_TRUE(settings.has_value());
  EXPECT_NE(settings->find("canvas.example.edu"), std::string::npos);
  EXPECT_EQ(settings->find("s3cret-token"), std::string::npos) << "the token never goes to a file";

  ObservedState second;
  second.waitUntilLoaded();
  EXPECT_EQ(second.state.hostname, std::optional<std::string>("canvas.example.edu"));
  // The settings file was just shown not to hold the token, so this value must have come back from
  // a separate store.
  EXPECT_EQ(second.state.token, std::optional<std::string>("s3cret-token"));
}

TEST_F(ConnectionSettingsTest, AnAbsentValueClearsTheFieldButNotTheStore) {
  {
    ObservedState first;
    first.waitUntilLoaded();
    await(first.state.setPrefs(std::string("host.one"), std::string("token-one")));
    // The nullopt empties the token in memory only; "token-one" stays stored. The second state
    // therefore loads "host.two" with "token-one", a pair that no single call had set.
    await(first.state.setPrefs(std::string("host.two"), std::nullopt));
    EXPECT_EQ(first.state.hostname, std::optional<std::string>("host.two"));
    EXPECT_FALSE(first.state.token.has_value());
  }
  ObservedState second;
  second.waitUntilLoaded();
  EXPECT_EQ(second.state.hostname, std::optional<std::string>("host.two"));
  EXPECT_EQ(second.state.token, std::optional<std::string>("token-one"));
}

TEST_F(ConnectionSettingsTest, EmptyTextsArePresentValues) {
  {
    ObservedState first;
    first.waitUntilLoaded();
    // An empty string is a value, unlike nullopt: it is stored and must come back as "", not as an
    // absent field.
    await(first.state.setPrefs(std::string(""), std::string("")));
  }
  ObservedState second;
  second.waitUntilLoaded();
  EXPECT_EQ(second.state.hostname, std::optional<std::string>(""));
  EXPECT_EQ(second.state.token, std::optional<std::string>(""));
}

TEST_F(ConnectionSettingsTest, AnUnreadablePreferencesFileIsKeptAsideAndSettingsStillLoad) {
  {
    ObservedState first;
    first.waitUntilLoaded();
    await(first.state.setPrefs(std::string("canvas.example.edu"), std::string("tok")));
  }
  // The one course is well formed, but the missing list makes the whole file unreadable, so no
  // course is taken from it.
  writeSupportFile("preferences.json", R"({"courses":[{"id":1,"name":"A"}]})");  // no favorites
  ObservedState second;
  second.waitUntilLoaded();
  EXPECT_EQ(second.state.hostname, std::optional<std::string>("canvas.example.edu"));
  EXPECT_EQ(second.state.token, std::optional<std::string>("tok"));
  ASSERT_TRUE(second.state.prefs.has_value());
  EXPECT_TRUE(second.state.courses().empty());
  EXPECT_FALSE(readSupportFile("preferences.json").has_value());
  EXPECT_EQ(keptAside("preferences.json"),
            (std::vector<std::string>{R"({"courses":[{"id":1,"name":"A"}]})"}));
}

// The state object may go while its start-up read of the stored settings is under way, at any
// of its waits: the read then ends quietly (the asan preset shows any access to the freed
// object).
TEST_F(ConnectionSettingsTest, DeletingTheStateDuringItsSettingsReadIsHarmless) {
  {
    ObservedState first;
    first.waitUntilLoaded();
    await(first.state.setPrefs(std::string("canvas.example.edu"), std::string("tok")));
  }
  // Each pass lets the load get up to one loop iteration further before the state goes, from none
  // at all to 39. The FALSE argument keeps an iteration from blocking when nothing is ready.
  for (int turns = 0; turns < 40; ++turns) {
    auto state = std::make_unique<ServerInfoNotifier>();
    for (int i = 0; i < turns; ++i) g_main_context_iteration(nullptr, FALSE);
    // As the application lets it go: at once during the settings read, which holds no request;
    // kept until they end when the read has started one (asking Canvas whose token it is).
    ServerInfoNotifier::retire(std::move(state));
  }
  // A later state object's read completes after every earlier one's callbacks have run.
  ObservedState last;
  last.waitUntilLoaded();
  EXPECT_EQ(last.state.token, std::optional<std::string>("tok"));
}

// A damaged settings file is no empty one: it is kept aside, and the next save starts afresh.
TEST_F(ConnectionSettingsTest, AnUnreadableSettingsFileIsKeptAside) {
  // Three kinds of damage: JSON cut off after a key, valid JSON whose top level is an array
  // instead of an object, and 100000 nested brackets, which could exhaust the stack of a parser
  // that recurses without a depth limit.
  for (const std::string& damaged : {std::string("{\"gradeloom.Canvas_Server\":"),
                                     std::string("[1]"), "{\"a\":" + std::string(100000, '[')}) {
    SCOPED_TRACE(damaged.substr(0, 20));
    writeSupportFile("settings.json", damaged);
    // A new store has nothing in memory from the previous round, so the state created next depends
    // on the damaged file.
    platform().keyValueStore = std::make_unique<JsonFileStore>();
    ObservedState state;
    state.waitUntilLoaded();
    EXPECT_FALSE(state.state.hostname.has_value());
    EXPECT_FALSE(readSupportFile("settings.json").has_value());
    EXPECT_EQ(keptAside("settings.json"), std::vector<std::string>{damaged});
    await(state.state.setPrefs(std::string("canvas.example.edu"), std::nullopt));
    // With no token passed, the hostname is the only entry, and nothing of the damaged text is
    // carried over.
    EXPECT_EQ(readSupportFile("settings.json"),
              std::optional<std::string>(R"({"gradeloom.Canvas_Server":"canvas.example.edu"})"));
    // Clears the kept copy so that the next round can again expect exactly one.
    removeAside("settings.json");
  }
}

}  // namespace
}  // namespace gradeloom
