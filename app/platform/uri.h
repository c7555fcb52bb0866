// Addresses received from the server.
#pragma once

#include <string>

namespace gradeloom {

// The address as received, checked and written back in its normal form. Fails with
// FormatError (naming `what`) when it is no address, or one that cannot be written back (a
// path starting with "//" and no host).
std::string requireUri(const std::string& text, const std::string& what);

}  // namespace gradeloom
