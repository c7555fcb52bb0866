/*
 * Creates a P-256 key and an X.509 certificate in memory with GnuTLS and returns both as PEM text.
 * The key comes first, because the certificate carries its public half and is then signed with it.
 * GnuTLS status codes pass through check, which turns a failure into an exception, and guards
 * release the two handles on both normal and exceptional exits.
 */
#include "tools/canvas_sim/tls_certificate.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace canvas_sim {

namespace {

// GnuTLS reports errors as negative codes, so zero and positive results pass.
void check(int rc, const char* what) {
  if (rc < 0) throw std::runtime_error(std::string(what) + ": " + gnutls_strerror(rc));
}

// The void* parameter lets one function serve both handle types; the callers' captureless lambdas
// cast it back. The text is copied by size before the buffer GnuTLS allocated is freed.
std::string exportPem(int (*exporter)(void*, gnutls_x509_crt_fmt_t, gnutls_datum_t*), void* obj) {
  gnutls_datum_t datum{};
  check(exporter(obj, GNUTLS_X509_FMT_PEM, &datum), "export");
  std::string pem(reinterpret_cast<char*>(datum.data), datum.size);
  gnutls_free(datum.data);
  return pem;
}

}  // namespace

SelfSignedCertificate makeSelfSignedCertificate() {
  gnutls_x509_privkey_t key;
  check(gnutls_x509_privkey_init(&key), "key init");
  std::unique_ptr<std::remove_pointer_t<gnutls_x509_privkey_t>, void (*)(gnutls_x509_privkey_t)>
      keyGuard(key, gnutls_x509_privkey_deinit);
  check(gnutls_x509_privkey_generate(key, GNUTLS_PK_ECDSA,
                                     GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0),
        "key generation");

  gnutls_x509_crt_t crt;
  check(gnutls_x509_crt_init(&crt), "certificate init");
  std::unique_ptr<std::remove_pointer_t<gnutls_x509_crt_t>, void (*)(gnutls_x509_crt_t)> crtGuard(
      crt, gnutls_x509_crt_deinit);
  check(gnutls_x509_crt_set_version(crt, 3), "version");
  unsigned char serial[8];
  std::time_t now = std::time(nullptr);
  // The lowest byte of the time goes first. The mask clears each top bit (0xC8 becomes 0x48), so
  // the serial cannot read as a negative DER integer.
  for (int i = 0; i < 8; ++i) serial[i] = static_cast<unsigned char>((now >> (i * 8)) & 0x7f);
  check(gnutls_x509_crt_set_serial(crt, serial, sizeof serial), "serial");
  // Starting an hour back lets a client whose clock runs slightly behind accept the certificate.
  check(gnutls_x509_crt_set_activation_time(crt, now - 3600), "activation");
  check(gnutls_x509_crt_set_expiration_time(crt, now + 30L * 24 * 3600), "expiration");
  const char* cn = "canvas-sim";
  check(gnutls_x509_crt_set_dn_by_oid(crt, GNUTLS_OID_X520_COMMON_NAME, 0, cn, std::strlen(cn)),
        "name");
  check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_DNSNAME, "localhost", 9,
                                             GNUTLS_FSAN_APPEND),
        "dns name");
  const unsigned char loopback[4] = {127, 0, 0, 1};
  // The address is passed as four raw bytes, not as text, and APPEND keeps the DNS name added
  // before it.
  check(gnutls_x509_crt_set_subject_alt_name(crt, GNUTLS_SAN_IPADDRESS, loopback, 4,
                                             GNUTLS_FSAN_APPEND),
        "ip address");
  check(gnutls_x509_crt_set_key(crt, key), "set key");
  // Marks the certificate as a CA, with -1 for no path length limit.
  check(gnutls_x509_crt_set_basic_constraints(crt, 1, -1), "constraints");
  check(gnutls_x509_crt_set_key_usage(crt, GNUTLS_KEY_DIGITAL_SIGNATURE | GNUTLS_KEY_KEY_CERT_SIGN),
        "key usage");
  check(gnutls_x509_crt_set_key_purpose_oid(crt, GNUTLS_KP_TLS_WWW_SERVER, 0), "purpose");
  // Passing crt as its own issuer makes it self-signed. This comes last because the signature
  // covers the fields set above.
  check(gnutls_x509_crt_sign2(crt, crt, key, GNUTLS_DIG_SHA256, 0), "sign");

  SelfSignedCertificate out;
  out.certificatePem = exportPem(
      [](void* o, gnutls_x509_crt_fmt_t f, gnutls_datum_t* d) {
        return gnutls_x509_crt_export2(static_cast<gnutls_x509_crt_t>(o), f, d);
      },
      crt);
  out.privateKeyPem = exportPem(
      [](void* o, gnutls_x509_crt_fmt_t f, gnutls_datum_t* d) {
        return gnutls_x509_privkey_export2(static_cast<gnutls_x509_privkey_t>(o), f, d);
      },
      key);
  return out;
}

}  // namespace canvas_sim
