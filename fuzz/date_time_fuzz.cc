// ISO 8601 date-times as Canvas sends them ("submitted_at", "updated_at").
#include "app/platform/date_time.h"
#include "app/platform/json.h"
#include "fuzz/fuzz_support.h"

using namespace gradeloom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = DateTime::parseIso8601(fuzz::text(data, size));
  if (!parsed) return 0;
  // The text we write reads back as the same point in time.
  auto again = DateTime::parseIso8601(parsed->toIso8601());
  fuzz::require(again && *again == *parsed);
  return 0;
}
