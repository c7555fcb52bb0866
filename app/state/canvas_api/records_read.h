// Records read from a listing page by page as the pages arrive, so that no listing is held
// whole as JSON. Reading stops at the first element that cannot be read; its failure is kept
// for the moment the records are filed, so that what is filed is what reading the whole list
// at once would have filed.
#pragma once

#include <exception>
#include <vector>

#include "app/platform/json.h"
#include "app/state/canvas_api/canvas_client.h"

namespace gradeloom {

template <typename T>
struct RecordsRead {
  std::vector<T> records;
  std::exception_ptr unreadable;

  // Reads one page's elements and drops the page's JSON.
  void read(Json& elements) {
    for (const Json& element : elements) {
      if (unreadable) break;
      try {
        records.push_back(T::fromJson(element));
      } catch (...) {
        unreadable = std::current_exception();
      }
    }
    elements = Json();
  }
  void rethrowUnreadable() const {
    if (unreadable) std::rethrow_exception(unreadable);
  }
};

// A listing's watch that turns each page into records as it arrives.
template <typename T>
ListingWatch readingInto(ListingWatch watch, RecordsRead<T>* records) {
  watch.takePage = [records](Json& elements) { records->read(elements); };
  return watch;
}

}  // namespace gradeloom
