/*
 * Maps each grading arrangement to its display text and its stored name, and a stored name back to
 * its arrangement.
 */
#include "app/state/config/grading.h"

#include "app/platform/translation.h"

namespace gradeloom {

const char* label(Grading grading) {
  switch (grading) {
    case Grading::undefined:
      return _("Not specified");
    case Grading::autograded:
      return _("Autograded");
    case Grading::single:
      return _("Assigned to a single grader");
    case Grading::byStudent:
      return _("Grader assigned per student");
    case Grading::byGroup:
      return _("Grader assigned per group");
  }
  // Reached only by a value outside the enumeration, such as one made by a cast.
  return "";
}

// These names are untranslated because they go into the shared file: after renaming one,
// AssignmentGrading::fromJson would refuse entries stored under the old name.
const char* name(Grading grading) {
  switch (grading) {
    case Grading::undefined:
      return "undefined";
    case Grading::autograded:
      return "autograded";
    case Grading::single:
      return "single";
    case Grading::byStudent:
      return "byStudent";
    case Grading::byGroup:
      return "byGroup";
  }
  return "";
}

std::optional<Grading> gradingNamed(const std::string& text) {
  // Searching through name() keeps both directions in step; a new arrangement must also join
  // kAllGradings to be found.
  for (Grading g : kAllGradings)
    if (text == name(g)) return g;
  return std::nullopt;
}

}  // namespace gradeloom
