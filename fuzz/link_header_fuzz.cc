// The "link" header of a listing page: the next page's address, and the query compared with
// the current one. The input is the header, a line break, and the current address.
#include "app/state/canvas_api/link_header.h"
#include "fuzz/fuzz_support.h"

using namespace gradeloom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string input = fuzz::text(data, size);
  std::size_t split = input.find('\n');
  std::string header = input.substr(0, split);
  std::string current = split == std::string::npos ? "https://canvas.example.edu/api/v1/x?page=1"
                                                   : input.substr(split + 1);
  fuzz::expectingFailures([&] {
    std::string next = nextPageUri(header, current);
    queryOf(next);
  });
  return 0;
}
