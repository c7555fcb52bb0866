/*
 * Gives the display text of a student group filter; a value outside the three cases yields an
 * empty string.
 */
#include "app/state/student_group_filter.h"

namespace gradeloom {

const char* label(StudentGroupFilter filter) {
  switch (filter) {
    case StudentGroupFilter::all:
      return "All";
    case StudentGroupFilter::unclaimed:
      return "Unclaimed";
    case StudentGroupFilter::mine:
      return "Mine";
  }
  return "";
}

}  // namespace gradeloom
