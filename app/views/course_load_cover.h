// Loads a course's contents behind the progress cover, as opening a course and reloading it
// do: says what is being fetched, lets Cancel abandon the load, and says at the bottom of the
// window why a load failed, or that the grading arrangement could not be fetched.
#pragma once

#include <string>

#include "app/platform/gobject_ptr.h"
#include "app/platform/lifetime.h"
#include "app/views/app_context.h"

namespace gradeloom {

class CourseLoadCover {
 public:
  explicit CourseLoadCover(AppContext& context) : context_(context) {}
  // Abandons a load under way (the cover closes).
  ~CourseLoadCover() { abandon(); }
  CourseLoadCover(const CourseLoadCover&) = delete;
  CourseLoadCover& operator=(const CourseLoadCover&) = delete;

  // Whether a course is being opened or loaded (a press meanwhile is one too many).
  bool loading() const { return loading_ != nullptr || opening_; }
  // Opens the course's page: at once on the copy held here, in this run or kept by an earlier
  // one (the page loads it again behind it), or once it is loaded behind the cover.
  Task<void> open(CourseId courseId, std::string courseName);
  // True when the course was loaded and whoever owns this loader still exists; false after a
  // failure (already reported), Cancel, or when the owner went away meanwhile.
  Task<bool> load(CourseId courseId, std::string courseName);
  void abandon();

 private:
  AppContext& context_;
  GObjectPtr<GCancellable> loading_;
  bool opening_ = false;
  Lifetime lifetime_;
};

}  // namespace gradeloom
