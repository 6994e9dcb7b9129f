#pragma once
// The certificates of the simulated marketplace's TLS mode, made afresh at
// every start so that nothing secret is ever stored: a test CA and a server
// certificate for 127.0.0.1 and localhost that it signed, or one made bad on
// purpose for the verification tests. Thread-safe; the results are values.

#include <openssl/types.h>

#include <string>

namespace shopmover::sim {

enum class BadCertificate {
  none,        // valid now, for 127.0.0.1 and localhost, signed by the test CA
  expired,     // signed by the test CA, but its validity ended yesterday
  wrongHost,   // signed by the test CA, but for another host name only
  selfSigned,  // for 127.0.0.1 and localhost, but signed by its own key
};

struct TestCertificates {
  std::string caPem;      // the test CA's certificate: what clients trust
  std::string serverPem;  // the server's certificate
  std::string keyPem;     // the server's private key, held in memory only
};

// Throws std::runtime_error when OpenSSL cannot make them.
TestCertificates makeTestCertificates(BadCertificate kind);

// Puts the server certificate and its key into a TLS server's context.
bool useServerCertificate(SSL_CTX& context, const TestCertificates& certificates);

}  // namespace shopmover::sim
