#include "app/views/staff_detail.h"

namespace gradeloom {

namespace {

const char* colourClass(AgeColour colour) {
  switch (colour) {
    case AgeColour::red:
      return "gl-age-red";
    case AgeColour::amber:
      return "gl-age-amber";
    case AgeColour::green:
      break;
  }
  return "gl-age-green";
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

StaffDetail::StaffDetail(const StaffRow& row) {
  title_.set_xalign(0.0f);
  title_.get_style_context()->add_class("gl-label-large");
  star_.set_from_icon_name("starred-symbolic", Gtk::ICON_SIZE_BUTTON);
  star_.get_accessible()->set_name("You");
  star_.set_no_show_all(true);
  titleLine_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
  titleLine_.pack_end(star_, Gtk::PACK_SHRINK);
  lines_.set_xalign(0.0f);
  ungraded_.set_xalign(0.0f);
  ungraded_.set_name("ungraded");
  ungraded_.set_no_show_all(true);
  box_.set_border_width(6);
  box_.pack_start(titleLine_, Gtk::PACK_SHRINK);
  box_.pack_start(lines_, Gtk::PACK_SHRINK);
  box_.pack_start(ungraded_, Gtk::PACK_SHRINK);
  add(box_);
  row_.userId = row.userId;
  row_.name = "\x01";  // differs from any name, so that the first update writes everything
  update(row);
  show_all();
}

void StaffDetail::update(const StaffRow& row) {
  if (row.name != row_.name) {
    title_.set_text(row.name);
    get_accessible()->set_name(row.name);
  }
  if (row.isMe != row_.isMe || row_.name == "\x01") star_.set_visible(row.isMe);
  if (row.lines != row_.lines) lines_.set_text(joined(row.lines));
  if (row.ungraded.has_value() != row_.ungraded.has_value() ||
      (row.ungraded && (row.ungraded->text != row_.ungraded->text ||
                        row.ungraded->colour != row_.ungraded->colour ||
                        row.ungraded->description != row_.ungraded->description))) {
    auto style = ungraded_.get_style_context();
    for (const char* name : {"gl-age-red", "gl-age-amber", "gl-age-green"})
      style->remove_class(name);
    if (row.ungraded) {
      ungraded_.set_text(row.ungraded->text);
      style->add_class(colourClass(row.ungraded->colour));
      // The colour is not the only signal: the age is said in words.
      ungraded_.get_accessible()->set_description(row.ungraded->description);
      ungraded_.set_tooltip_text(row.ungraded->description);
    }
    ungraded_.set_visible(row.ungraded.has_value());
  }
  row_ = row;
}

}  // namespace gradeloom
