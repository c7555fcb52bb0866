#include "app/views/staff_detail.h"

#include "app/platform/translation.h"

namespace gradeloom {

namespace {

// How a band of age is shown: its colour's style class, and its icon (recent, getting old, too
// old: a tick, a warning, an error sign).
struct AgeLook {
  const char* styleClass;
  const char* icon;
};

AgeLook lookOf(AgeColour colour) {
  switch (colour) {
    case AgeColour::red:
      return {"gl-age-red", "dialog-error-symbolic"};
    case AgeColour::amber:
      return {"gl-age-amber", "dialog-warning-symbolic"};
    case AgeColour::green:
      break;
  }
  return {"gl-age-green", "emblem-ok-symbolic"};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

StaffDetail::StaffDetail(const StaffRow& row) {
  title_.set_xalign(0.0f);
  // Very long names (a member's, a section's) are cut, whole in the tooltip, rather than
  // widening the panel past the screen.
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.get_style_context()->add_class("gl-label-large");
  star_.set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_BUTTON);
  star_.get_accessible()->set_name(_("You"));
  star_.set_no_show_all(true);
  titleLine_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  titleLine_.pack_end(star_, Gtk::PACK_SHRINK);
  lines_.set_xalign(0.0f);
  lines_.set_ellipsize(Pango::ELLIPSIZE_END);
  ungraded_.set_xalign(0.0f);
  ungraded_.set_name("ungraded");
  ageIcon_.set_name("age-icon");
  // Told in words by the line itself: the icon adds nothing for a screen reader.
  ageIcon_.get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);
  ungradedLine_.pack_start(ageIcon_, Gtk::PACK_SHRINK);
  ungradedLine_.pack_start(ungraded_, Gtk::PACK_SHRINK);
  ungradedLine_.set_no_show_all(true);
  ageIcon_.show();
  ungraded_.show();
  box_.set_border_width(6);
  box_.pack_start(titleLine_, Gtk::PACK_SHRINK);
  box_.pack_start(lines_, Gtk::PACK_SHRINK);
  box_.pack_start(ungradedLine_, Gtk::PACK_SHRINK);
  add(box_);
  write(row, true);
  show_all();
}

void StaffDetail::update(const StaffRow& row) { write(row, false); }

void StaffDetail::write(const StaffRow& row, bool everything) {
  if (everything || row.name != row_.name) {
    title_.set_text(row.name);
    title_.set_tooltip_text(row.name);
    get_accessible()->set_name(row.name);
  }
  if (everything || row.isMe != row_.isMe) star_.set_visible(row.isMe);
  if (everything || row.lines != row_.lines) {
    lines_.set_text(joined(row.lines));
    lines_.set_tooltip_text(joined(row.lines));
  }
  if (everything || row.ungraded != row_.ungraded) {
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&ungraded_, &ageIcon_})
      for (const char* name : {"gl-age-red", "gl-age-amber", "gl-age-green"})
        part->get_style_context()->remove_class(name);
    if (row.ungraded) {
      ungraded_.set_text(row.ungraded->text);
      const AgeLook look = lookOf(row.ungraded->colour);
      ungraded_.get_style_context()->add_class(look.styleClass);
      ageIcon_.get_style_context()->add_class(look.styleClass);
      ageIcon_.set_from_icon_name(look.icon, Gtk::ICON_SIZE_MENU);
      // The colour is not the only signal: the age is said in words.
      ungraded_.get_accessible()->set_description(row.ungraded->description);
      ungraded_.set_tooltip_text(row.ungraded->description);
    }
    ungradedLine_.set_visible(row.ungraded.has_value());
  }
  row_ = row;
}

}  // namespace gradeloom
