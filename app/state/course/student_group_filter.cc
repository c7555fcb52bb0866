/*
 * Gives each filter value its translated label, looked up at each call, and an empty text for a
 * value outside the enumeration.
 */
#include "app/state/course/student_group_filter.h"

#include "app/platform/translation.h"

namespace gradeloom {

const char* label(StudentGroupFilter filter) {
  switch (filter) {
    case StudentGroupFilter::all:
      return _("All");
    case StudentGroupFilter::unclaimed:
      return _("Unclaimed");
    case StudentGroupFilter::mine:
      return _("Mine");
  }
  return "";
}

}  // namespace gradeloom
