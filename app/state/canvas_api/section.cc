/*
 * Reads a section's id and name from JSON and refuses a record without an id; `members` stays
 * empty here.
 */
#include "app/state/canvas_api/section.h"

#include "app/platform/errors.h"

namespace gradeloom {

Section Section::fromJson(const Json& json) {
  requireObject(json, "A section");
  Section section;
  section.id = SectionId(textForm(json, "id"));
  if (section.id.empty()) throw FormatError("A section has no \"id\"");
  section.name = requiredText(json, "name");
  return section;
}

}  // namespace gradeloom
