// "preferences.json" and "settings.json" as found on disk.
#include "app/platform/json_file_store.h"
#include "app/state/account/preferences.h"
#include "fuzz/fuzz_support.h"

using namespace gradeloom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string contents = fuzz::text(data, size);
  fuzz::expectingFailures([&] {
    Preferences prefs = Preferences::fromJson(parseJson(contents));
    // What is saved loads back as the same list and favourites.
    Preferences again = Preferences::fromJson(parseJson(compactJson(prefs.toJson())));
    fuzz::require(again.favorites == prefs.favorites);
    fuzz::require(again.courses.size() == prefs.courses.size());
  });
  fuzz::expectingFailures([&] { readSettings(contents); });
  return 0;
}
