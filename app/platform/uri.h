// Addresses received from the server.
#pragma once

#include <optional>
#include <string>

namespace gradeloom {

// The address as received, checked and written back in its normal form. Fails with
// FormatError (naming `what`) when it is no address, or one that cannot be written back (a
// path starting with "//" and no host).
std::string requireUri(const std::string& text, const std::string& what);

// https://AUTHORITY/PATH?QUERY from an encoded path and query. `authority` is a configured host
// name, "host" or "host:port"; nothing when it is not one (it would change the address's
// structure).
std::optional<std::string> httpsUri(const std::string& authority, const std::string& path,
                                    const std::string& query);

}  // namespace gradeloom
