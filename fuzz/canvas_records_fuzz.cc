// The Canvas records, each read from a listing page as the course loading reads them. The first
// byte picks the record.
#include "app/state/canvas_api/assignment.h"
#include "app/state/canvas_api/course.h"
#include "app/state/canvas_api/enrollment.h"
#include "app/state/canvas_api/group.h"
#include "app/state/canvas_api/submission.h"
#include "app/state/canvas_api/user.h"
#include "fuzz/fuzz_support.h"

using namespace gradeloom;

template <typename Record>
void readAll(const Json& page) {
  for (const Json& element : requireArray(page, "A page")) Record::fromJson(element);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string body = fuzz::text(data + 1, size - 1);
  fuzz::expectingFailures([&] {
    Json page = parseJson(body);
    switch (data[0] % 7) {
      case 0: {
        for (const Json& element : requireArray(page, "A page")) {
          Course course = Course::fromJson(element);
          // The saved form reads back as itself.
          fuzz::require(Course::fromJson(course.toJson()).id == course.id);
        }
        break;
      }
      case 1:
        readAll<Enrollment>(page);
        break;
      case 2:
        readAll<User>(page);
        break;
      case 3:
        readAll<Group>(page);
        break;
      case 4:
        readAll<Assignment>(page);
        break;
      case 5:
        readAll<AssignmentGroup>(page);
        break;
      default:
        readAll<Submission>(page);
        break;
    }
  });
  return 0;
}
