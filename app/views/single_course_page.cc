#include "app/views/single_course_page.h"

#include <locale>
#include <sstream>

#include "app/platform/errors.h"
#include "app/platform/gobject_ptr.h"
#include "app/platform/platform_services.h"
#include "app/platform/translation.h"
#include "app/views/assignments_view.h"
#include "app/views/groups_view.h"
#include "app/views/rows/course_freshness.h"
#include "app/views/staff_view.h"
#include "app/views/students_view.h"
#include "app/widgets/navigator.h"
#include "app/widgets/toast.h"

namespace gradeloom {

// The page's periodic fetches and its load behind a kept copy; they end with the page.
struct SingleCoursePageState {
  Lifetime lifetime;
  // The user moved a divider in this page (a stored place read late does not undo that).
  bool splitsMoved = false;
  sigc::connection keepSplits;
  Freshness freshness;
  GObjectPtr<GCancellable> refreshing;
  ~SingleCoursePageState() {
    keepSplits.disconnect();
    if (refreshing) g_cancellable_cancel(refreshing.get());
  }
};

SingleCoursePage::SingleCoursePage(AppContext& context, CourseId courseId, const std::string& name,
                                   Opened opened)
    : Page(formatted(_("%s (%s)"), {name, courseId.text()}),
           [&context, this] { context.navigator.remove(*this); }),
      context_(context),
      courseId_(std::move(courseId)),
      screenState_(std::make_unique<SingleCoursePageState>()) {
  freshnessLine_.set_name("freshness");
  freshnessLine_.set_xalign(0.0f);
  freshnessLine_.set_margin_start(12);
  freshnessLine_.set_margin_top(4);
  freshnessLine_.get_style_context()->add_class("gl-secondary");
  freshnessLine_.set_no_show_all(true);
  syncLine_.set_name("sync-status");
  syncLine_.set_xalign(0.0f);
  syncLine_.set_margin_start(12);
  syncLine_.set_margin_top(4);
  syncLine_.get_style_context()->add_class("gl-secondary");
  dismissYielded_.set_label(_("Dismiss"));
  dismissYielded_.set_name("dismiss-yielded");
  dismissYielded_.set_relief(Gtk::RELIEF_NONE);
  dismissYielded_.set_no_show_all(true);
  dismissYielded_.signal_clicked().connect([this] { context_.state().dismissYielded(courseId_); });
  // The line keeps the button's height whether it shows or not, so the panels never jump.
  int minimumHeight = 0, naturalHeight = 0;
  dismissYielded_.get_preferred_height(minimumHeight, naturalHeight);
  syncRow_.set_size_request(-1, naturalHeight);
  syncRow_.pack_start(freshnessLine_, Gtk::PACK_SHRINK);
  syncRow_.pack_start(syncLine_, Gtk::PACK_SHRINK);
  syncRow_.pack_start(dismissYielded_, Gtk::PACK_SHRINK);
  body_.pack_start(notice_, Gtk::PACK_SHRINK);
  body_.pack_start(syncRow_, Gtk::PACK_SHRINK);

  assignments_ = std::make_unique<AssignmentsView>(context_, courseId_);
  students_ = std::make_unique<StudentsView>(context_, courseId_);
  staff_ = std::make_unique<StaffView>(context_, courseId_);
  groups_ = std::make_unique<GroupsView>(context_, courseId_);
  // Two columns and two rows that share whatever the page gets, equally until the user moves a
  // divider; below a window of about 900 x 600 the grid keeps its minimum height and scrolls.
  panels_ = std::make_unique<PanelGrid>(*assignments_, *students_, *staff_, *groups_);
  panels_->set_size_request(-1, kMinGridHeight);
  const std::array<Gtk::Widget*, 4> panels = panelsInOrder();
  assignments_->addHeadingControl(enlargeButtons_[0]);
  students_->addHeadingControl(enlargeButtons_[1]);
  staff_->addHeadingControl(enlargeButtons_[2]);
  groups_->addHeadingControl(enlargeButtons_[3]);
  for (std::size_t i = 0; i < panels.size(); ++i)
    enlargeButtons_[i].signal_clicked().connect([this, panel = panels[i]] {
      enlargePanel(panels_->enlarged() == panel ? nullptr : panel);
    });
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(*panels_);
  body_.pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  setBody(body_);
  show_all_children();

  Lifetime& lifetime = screenState_->lifetime;
  lifetime.keep(
      panels_->signalSplitsMoved().connect(sigc::mem_fun(*this, &SingleCoursePage::keepSplits)));
  spawn(readSplits());
  lifetime.keep(context_.state().addListener([this] { showSyncStatus(); }));
  showSyncStatus();
  if (opened == Opened::fromCache) {
    screenState_->freshness.loadedAt = context_.state().loadedAt(courseId_);
    spawn(refreshCourse());
  }

  // One fetch of each at once, then one per period; the page neither waits for nor reads them.
  ServerInfoNotifier& state = context_.state();
  spawn(state.getConfigFile(courseId_));
  spawn(state.getUngraded(courseId_));
  lifetime.keep(context_.scheduler.every(kConfigFilePeriodMs, [this] {
    spawn(context_.state().getConfigFile(courseId_));
    // Offline, or refused: the course is loaded again as often as its arrangement.
    const Freshness::Refresh refresh = screenState_->freshness.refresh;
    if (refresh == Freshness::Refresh::offline || refresh == Freshness::Refresh::failed)
      spawn(refreshCourse());
  }));
  lifetime.keep(context_.scheduler.every(
      kUngradedPeriodMs, [this] { spawn(context_.state().refreshUngraded(courseId_)); }));
}

SingleCoursePage::~SingleCoursePage() = default;

bool SingleCoursePage::find() {
  Gtk::SearchEntry& students = students_->search();
  (students.is_focus() ? groups_->search() : students).grab_focus();
  return true;
}

bool SingleCoursePage::enlarge() {
  Gtk::Widget* focused = panels_->panelWithFocus();
  enlargePanel(panels_->enlarged() ? nullptr : focused ? focused : students_.get());
  return true;
}

std::array<Gtk::Widget*, 4> SingleCoursePage::panelsInOrder() const {
  return {assignments_.get(), students_.get(), staff_.get(), groups_.get()};
}

void SingleCoursePage::enlargePanel(Gtk::Widget* panel) {
  panels_->enlarge(panel);
  const std::array<Gtk::Widget*, 4> panels = panelsInOrder();
  for (std::size_t i = 0; i < panels.size(); ++i)
    enlargeButtons_[i].showEnlarged(panel == panels[i]);
}

Task<void> SingleCoursePage::readSplits() {
  if (!screenState_) co_return;
  const Lifetime::Token alive = screenState_->lifetime.token();
  std::optional<std::string> stored;
  try {
    stored = co_await keyValueStore().getString(kSplitsKey);
  } catch (...) {
    // Unreadable settings: the middle.
  }
  if (!alive || !stored || screenState_->splitsMoved) co_return;
  double column = 0, row = 0;
  char comma = 0;
  std::istringstream text(*stored);
  text.imbue(std::locale::classic());
  if (text >> column >> comma >> row && comma == ',') panels_->setSplits(column, row);
}

void SingleCoursePage::keepSplits() {
  if (!screenState_) return;
  screenState_->splitsMoved = true;
  // Written once the divider has come to rest.
  screenState_->keepSplits.disconnect();
  screenState_->keepSplits = context_.scheduler.once(500, [this] {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << panels_->columnSplit() << ',' << panels_->rowSplit();
    spawn(keyValueStore().setString(kSplitsKey, text.str()));
  });
}

bool SingleCoursePage::reload() {
  spawn(context_.state().getConfigFile(courseId_));
  spawn(context_.state().getUngraded(courseId_));
  return true;
}

void SingleCoursePage::closed() { screenState_.reset(); }

Task<void> SingleCoursePage::refreshCourse() {
  if (!screenState_ || screenState_->refreshing) co_return;
  SingleCoursePageState& screenState = *screenState_;
  const Lifetime::Token alive = screenState.lifetime.token();
  screenState.refreshing = adopt(g_cancellable_new());
  // Held by this run: the page may drop its own when it closes.
  GObjectPtr<GCancellable> cancellable(G_CANCELLABLE(g_object_ref(screenState.refreshing.get())));
  screenState.freshness.refresh = Freshness::Refresh::running;
  showFreshness();
  Freshness outcome;
  try {
    co_await context_.state().populateCourse(courseId_, LoadWatch{cancellable.get(), nullptr});
    outcome.refresh = Freshness::Refresh::done;
  } catch (const Cancelled&) {
    co_return;
  } catch (const HttpError&) {
    outcome.refresh = Freshness::Refresh::offline;
  } catch (...) {
    outcome.refresh = Freshness::Refresh::failed;
    outcome.reason = describeSyncFailure(std::current_exception()).reason;
  }
  if (!alive) co_return;
  screenState.refreshing.reset();
  outcome.loadedAt = context_.state().loadedAt(courseId_);
  screenState.freshness = std::move(outcome);
  showFreshness();
}

void SingleCoursePage::showFreshness() {
  if (!screenState_) return;
  const std::string text = gradeloom::freshnessText(screenState_->freshness, context_.now());
  freshnessLine_.set_text(text);
  freshnessLine_.set_visible(!text.empty());
}

void SingleCoursePage::showSyncStatus() {
  if (!screenState_) return;
  const SyncStatus status = context_.state().syncStatus(courseId_);
  syncLine_.set_text(status.text());
  // A failure to save stands out from the quiet "All changes saved".
  auto style = syncLine_.get_style_context();
  const bool failing =
      status.state == SyncStatus::State::notSaved || status.state == SyncStatus::State::notLoaded;
  if (failing) {
    style->remove_class("gl-secondary");
    style->add_class("gl-error");
  } else {
    style->remove_class("gl-error");
    style->add_class("gl-secondary");
  }
  dismissYielded_.set_visible(status.notices > 0);
  // Each change that yields is told by name at the bottom, once.
  if (status.notices > yieldedShown_)
    // The message may outlive the page: its action holds only the state object.
    context_.toast.show(status.latestNotice, 15, _("Dismiss"),
                        [&state = context_.state(), id = courseId_] { state.dismissYielded(id); });
  yieldedShown_ = status.notices;
  if (status.fileDeletions > deletionsShown_ && status.restorable)
    tell(Lasting::fileDeleted, Gtk::MESSAGE_WARNING, _(kFileDeleted), _("Restore"),
         [&state = context_.state(), id = courseId_] { state.restoreDeletedFile(id); });
  // Restored, or a colleague's new file came: nothing is left to restore.
  else if (lasting_ == Lasting::fileDeleted && !status.restorable)
    tell(Lasting::nothing, Gtk::MESSAGE_INFO, "", "", nullptr);
  deletionsShown_ = status.fileDeletions;
}

bool SingleCoursePage::tellLasting(const std::string& text, const std::string& actionLabel,
                                   std::function<void()> action) {
  tell(Lasting::other, Gtk::MESSAGE_ERROR, text, actionLabel, std::move(action));
  return true;
}

void SingleCoursePage::tell(Lasting what, Gtk::MessageType type, const std::string& text,
                            const std::string& actionLabel, std::function<void()> action) {
  lasting_ = what;
  if (what == Lasting::nothing) {
    notice_.clear();
    return;
  }
  // Pressing the action or the close button ends what the bar says.
  notice_.tell(
      type, text, actionLabel,
      [this, action = std::move(action)] {
        lasting_ = Lasting::nothing;
        if (action) action();
      },
      [this] { lasting_ = Lasting::nothing; });
}

}  // namespace gradeloom
