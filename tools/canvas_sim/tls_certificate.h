// A self-signed certificate for 127.0.0.1 and localhost, made at start.
#pragma once

#include <string>

namespace canvas_sim {

struct SelfSignedCertificate {
  std::string certificatePem;
  std::string privateKeyPem;
};

// Throws std::runtime_error when GnuTLS fails.
SelfSignedCertificate makeSelfSignedCertificate();

}  // namespace canvas_sim
