#include "app/views/claim_panel.h"

#include "app/platform/translation.h"
#include "app/views/rows/name_search.h"
#include "app/views/undo_message.h"
#include "app/widgets/toast.h"

namespace gradeloom {

ClaimPanel::ClaimPanel(AppContext& context, CourseId courseId, const std::string& treeName)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      context_(context),
      courseId_(std::move(courseId)),
      tree_(treeName) {
  set_border_width(8);
  heading_.get_style_context()->add_class("gl-label-large");
  heading_.get_style_context()->add_class("gl-panel-heading");
  heading_.set_xalign(0.0f);
  // The heading, with "Divide…" at its end (the row below is as full as a narrow window allows).
  headingRow_.pack_start(heading_, Gtk::PACK_EXPAND_WIDGET);
  headingRow_.pack_end(divide_, Gtk::PACK_SHRINK);
  pack_start(headingRow_, Gtk::PACK_SHRINK);

  // A segmented control: three radio buttons drawn as one row of linked buttons.
  filterBox_.get_style_context()->add_class("linked");
  filterBox_.set_halign(Gtk::ALIGN_START);
  Gtk::RadioButton::Group group;
  for (std::size_t i = 0; i < kAllStudentGroupFilters.size(); ++i) {
    Gtk::RadioButton& button = filterButtons_[i];
    const StudentGroupFilter value = kAllStudentGroupFilters[i];
    button.set_label(label(value));
    button.set_mode(false);
    button.set_group(group);
    button.signal_toggled().connect([this, value, &button] {
      if (button.get_active() && filter_ != value) {
        filter_ = value;
        rebuild();
      }
    });
    filterBox_.pack_start(button, Gtk::PACK_SHRINK);
  }
  filterButtons_[0].set_active(true);
  search_.set_name(treeName + "-search");
  search_.set_placeholder_text(_("Find by name"));
  search_.get_accessible()->set_name(_("Find by name"));
  search_.set_hexpand(true);
  // It takes the row's free width; its least width leaves room for the filter and the order at
  // a window of 1024 px.
  search_.set_width_chars(8);
  search_.signal_search_changed().connect(sigc::mem_fun(*this, &ClaimPanel::rebuild));
  // Escape empties the field (and stays on the page).
  search_.signal_stop_search().connect([this] { search_.set_text(""); });
  controls_.pack_start(filterBox_, Gtk::PACK_SHRINK);
  controls_.pack_start(search_, Gtk::PACK_EXPAND_WIDGET);
  divide_.set_name(treeName + "-divide");
  divide_.set_tooltip_text(_("Divide the list among staff members in one step"));
  divide_.signal_clicked().connect([this] {
    dialog_ = std::make_unique<DivideDialog>(dynamic_cast<Gtk::Window*>(get_toplevel()), context_,
                                             courseId_, divides());
    dialog_->show();
  });
  pack_start(controls_, Gtk::PACK_SHRINK);
  pack_start(tree_, Gtk::PACK_EXPAND_WIDGET);

  lifetime_.keep(tree_.signalClaim().connect(sigc::mem_fun(*this, &ClaimPanel::claim)));
  lifetime_.keep(tree_.signalRelease().connect(
      [this](const std::string& subject) { setGrader(subject, std::nullopt); }));
  lifetime_.keep(context_.state().addListener(sigc::mem_fun(*this, &ClaimPanel::rebuild)));
}

void ClaimPanel::chooseFilter(StudentGroupFilter filter) {
  for (std::size_t i = 0; i < kAllStudentGroupFilters.size(); ++i)
    if (kAllStudentGroupFilters[i] == filter) filterButtons_[i].set_active(true);
}

void ClaimPanel::rebuild() {
  ServerInfoNotifier& state = context_.state();
  const CourseInfo* course = state.courseInfo(courseId_);
  std::optional<UserId> me;
  if (state.currentUser) me = state.currentUser->id;
  heading_.set_text(heading(course));
  beforeRows(course);
  std::vector<KeyedRow> shown = rows(course, filter_, me);
  const std::string query = search_.get_text();
  if (!query.empty())
    std::erase_if(shown,
                  [&](const KeyedRow& row) { return !nameMatches(row.nameForActions(), query); });
  tree_.show(std::move(shown));
}

void ClaimPanel::addBelowControls(Gtk::Widget& row) {
  pack_start(row, Gtk::PACK_SHRINK);
  reorder_child(row, 2);
}

void ClaimPanel::addBesideFilter(Gtk::Widget& control) {
  controls_.pack_start(control, Gtk::PACK_SHRINK);
  controls_.reorder_child(control, 1);
}

void ClaimPanel::setGrader(const std::string& subject, std::optional<UserId> graderId) {
  // The row's name as shown (a group's row is keyed by its name, not its id), and who held it.
  std::string name = subject;
  std::string heldBy;
  for (const std::string& key : tree_.topKeys())
    if (const KeyedRow* row = tree_.rowAt({key}); row && row->subject == subject) {
      name = row->nameForActions();
      if (row->claimTone == RowTone::claimed) heldBy = row->claimedBy;
    }
  // Taking a colleague's student over is said as such: the colleague lost it.
  const std::string message = !graderId         ? formatted(_("Released %s"), {name})
                              : !heldBy.empty() ? formatted(_("Took %s from %s"), {name, heldBy})
                                                : formatted(_("Claimed %s"), {name});
  // Claims and releases one after another join in one message; a take-over stays on its own.
  std::optional<RepeatedAction> repeated;
  if (heldBy.empty()) repeated = repeatedAction(graderId.has_value());
  offerUndo(context_, courseId_, message,
            context_.state().applyBatch(courseId_, {entryFor(subject, std::move(graderId))}),
            std::move(repeated));
}

RepeatedAction ClaimPanel::repeatedAction(bool claiming) const {
  const bool students = divides() == DivisionRequest::What::students;
  if (students && claiming)
    return {"claim-student", [](std::size_t n) {
              return counted(n, "%lu student claimed", "%lu students claimed");
            }};
  if (students)
    return {"release-student", [](std::size_t n) {
              return counted(n, "%lu student released", "%lu students released");
            }};
  if (claiming)
    return {"claim-group",
            [](std::size_t n) { return counted(n, "%lu group claimed", "%lu groups claimed"); }};
  return {"release-group",
          [](std::size_t n) { return counted(n, "%lu group released", "%lu groups released"); }};
}

void ClaimPanel::claim(const std::string& subject) {
  // The signed-in user becomes the grader, whoever held the claim.
  const auto& user = context_.state().currentUser;
  if (user)
    setGrader(subject, user->id);
  else
    spawn(claimOnceKnown(subject));
}

Task<void> ClaimPanel::claimOnceKnown(std::string subject) {
  const Lifetime::Token alive = lifetime_.token();
  ServerInfoNotifier& state = context_.state();
  std::string why = _("Canvas did not say who is signed in");
  try {
    const bool accepted = co_await state.checkCredentials();
    if (!accepted) why = _("Canvas did not accept the access token");
  } catch (...) {
    why = describeError(std::current_exception());
  }
  if (!alive) co_return;
  if (state.currentUser)
    setGrader(subject, state.currentUser->id);
  else
    context_.toast.show(formatted(_("Not claimed: %s"), {why}), 8);
}

void ClaimPanel::addHeadingControl(Gtk::Widget& control) {
  // Packed from the end: before "Divide…".
  headingRow_.pack_end(control, Gtk::PACK_SHRINK);
}

}  // namespace gradeloom
