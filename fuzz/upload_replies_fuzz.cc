// The replies of the configuration's download and upload: the Files search page, the file
// record and step one's upload ticket. The first byte picks the reply.
#include "app/state/sync/config_replies.h"
#include "fuzz/fuzz_support.h"

using namespace gradeloom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string body = fuzz::text(data + 1, size - 1);
  fuzz::expectingFailures([&] {
    switch (data[0] % 3) {
      case 0:
        findConfigFile(parseJson(body));
        break;
      case 1:
        readConfigFileRecord(body);
        break;
      default: {
        UploadTicket ticket = readUploadTicket(body);
        fuzz::require(!ticket.uploadUrl.empty());
        break;
      }
    }
  });
  return 0;
}
