// The home page: the title bar "Gradeloom" and the course list. Once per run, 700 ms after its
// first build, it opens the server settings when the host name or the token is missing.
#pragma once

#include <memory>

#include "app/views/app_context.h"
#include "app/widgets/page.h"

namespace gradeloom {

class CoursesView;

// What the screen keeps between builds, private to its source file.
struct GradeloomHomePageState;

class GradeloomHomePage : public Page {
 public:
  static constexpr unsigned kSettingsCheckDelayMs = 700;

  explicit GradeloomHomePage(AppContext& context);
  ~GradeloomHomePage() override;
  bool reload() override;

 private:
  void build();
  void runSettingsCheck();

  AppContext& context_;
  std::unique_ptr<GradeloomHomePageState> screenState_;
  std::unique_ptr<CoursesView> courses_;
};

}  // namespace gradeloom
