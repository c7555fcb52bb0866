#include "app/gradeloom_home_page.h"

#include "app/views/courses_view.h"
#include "app/views/server_prefs_view.h"
#include "app/widgets/navigator.h"

namespace gradeloom {

// What the home page keeps across rebuilds.
struct GradeloomHomePage::State {
  // Set at the first build, so that the settings check runs once per run.
  bool settingsChecked = false;
  sigc::connection settingsTimer;
  sigc::connection listener;
};

GradeloomHomePage::GradeloomHomePage(AppContext& context)
    : Page("Gradeloom", nullptr), context_(context), state_(std::make_unique<State>()) {
  build();
  state_->listener = context_.state().addListener([this] { build(); });
  courses_ = std::make_unique<CoursesView>(context_);
  courses_->set_halign(Gtk::ALIGN_FILL);
  setBody(*courses_);
}

GradeloomHomePage::~GradeloomHomePage() {
  state_->settingsTimer.disconnect();
  state_->listener.disconnect();
}

bool GradeloomHomePage::reload() {
  Gtk::Button& button = courses_->reloadButton();
  if (button.is_sensitive()) button.clicked();
  return true;
}

void GradeloomHomePage::build() {
  context_.state();  // the first lookup creates the state object and starts loading
  if (!state_->settingsChecked) {
    state_->settingsChecked = true;
    state_->settingsTimer =
        context_.scheduler.once(kSettingsCheckDelayMs, [this] { runSettingsCheck(); });
  }
}

void GradeloomHomePage::runSettingsCheck() {
  ServerInfoNotifier& state = context_.state();
  // Only absence counts: an empty text is a value.
  if (!state.hostname || !state.token)
    context_.navigator.push(std::make_unique<ServerPrefsView>(context_));
}

}  // namespace gradeloom
