// The shared grading file as downloaded, and the merge of a pending change into it.
#include "app/state/config/config_file.h"
#include "app/state/sync/config_merge.h"
#include "fuzz/fuzz_support.h"

using namespace gradeloom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::expectingFailures([&] {
    ConfigFile config = ConfigFile::fromText(fuzz::text(data, size));
    // What is written reads back as the same configuration.
    std::string written = compactJson(config.toJson());
    fuzz::require(ConfigFile::fromText(written) == config);

    // A pending claim survives any copy read from the server that does not hold it.
    ConfigFile shown;
    PendingChanges pending;
    const std::string key = config.students.empty() ? "1" : config.students.begin()->first;
    applyChange(shown, pending.record(shown, key, StudentGrading(key, "me")));
    ConfigFile merged = pending.reconcile(config, 0);
    const StudentGrading* entry = merged.students.find(key);
    fuzz::require(entry != nullptr);
    fuzz::require(entry->graderId == std::optional<std::string>("me") || pending.empty());
  });
  return 0;
}
