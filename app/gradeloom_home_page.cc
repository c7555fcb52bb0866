#include "app/gradeloom_home_page.h"

#include "app/views/courses_view.h"
#include "app/views/server_prefs_view.h"
#include "app/widgets/navigator.h"

namespace gradeloom {

// What the home page keeps across rebuilds.
struct GradeloomHomePageState {
  // Set at the first build, so that the settings check runs once per run.
  bool settingsChecked = false;
  sigc::connection settingsTimer;
  sigc::connection listener;
};

GradeloomHomePage::GradeloomHomePage(AppContext& context)
    : Page("Gradeloom", nullptr),
      context_(context),
      screenState_(std::make_unique<GradeloomHomePageState>()) {
  build();
  screenState_->listener = context_.state().addListener([this] { build(); });
  courses_ = std::make_unique<CoursesView>(context_);
  courses_->set_halign(Gtk::ALIGN_FILL);
  setBody(*courses_);
}

GradeloomHomePage::~GradeloomHomePage() {
  screenState_->settingsTimer.disconnect();
  screenState_->listener.disconnect();
}

bool GradeloomHomePage::reload() {
  Gtk::Button& button = courses_->reloadButton();
  if (button.is_sensitive()) button.clicked();
  return true;
}

void GradeloomHomePage::build() {
  context_.state();  // the first lookup creates the state object and starts loading
  if (!screenState_->settingsChecked) {
    screenState_->settingsChecked = true;
    screenState_->settingsTimer =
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
