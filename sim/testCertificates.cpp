/*
 * Builds a fresh P-256 test CA and a server certificate with its key on each call, and hands them
 * out as PEM text. issue sets up the fields common to both certificates. addExtension adds each
 * extension in the context of the certificate's signer. sign runs last, because the signature
 * covers only what is already in the certificate. The BadCertificate kind picks the server
 * certificate's names, validity or signer. useServerCertificate parses that text back and loads it
 * into a TLS server context, reporting failure by its result instead of throwing.
 */
#include "sim/testCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace shopmover::sim {
namespace {

constexpr long kDaySeconds = 24 * 60 * 60;

// Turns an OpenSSL free function, given as a template argument, into a unique_ptr deleter, so each
// handle type below releases itself with its own call.
template <auto release>
struct Releaser {
  template <typename T>
  void operator()(T* object) const {
    release(object);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Releaser<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Releaser<X509_free>>;
using Memory = std::unique_ptr<BIO, Releaser<BIO_free>>;

// Checked OpenSSL steps report failure here as a runtime_error that names the step.
void require(bool done, const char* step) {
  if (!done) throw std::runtime_error(std::string("test certificates: ") + step + " failed");
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key generation");
  return key;
}

void addExtension(X509* certificate, X509* issuer, int id, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The issuer is passed so that "keyid:always" can copy the issuer's subject key identifier into
  // the authority key identifier; a self-issued certificate passes itself.
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
  require(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
  X509_EXTENSION_free(extension);
}

struct Subject {
  const char* commonName;
  long validFromSeconds;  // relative to now
  long validToSeconds;
};

// A certificate for `subject` carrying `key`, issued by `issuer` (itself when
// null) and signed with `issuerKey`.
Certificate issue(const Subject& subject, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
  Certificate certificate(X509_new());
  require(certificate != nullptr, "certificate");
  X509* made = certificate.get();
  // The version is 0-based: 2 marks an X.509 v3 certificate, which is what carries the extensions.
  X509_set_version(made, 2);
  // Every start makes a new CA; random serials keep a client's session
  // caches from mixing certificates of two starts.
  unsigned char serial[16];
  require(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Clearing the top bit keeps the 128-bit serial positive, with no extra leading zero byte in its
  // encoding.
  serial[0] &= 0x7f;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  require(number != nullptr && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(made)) != nullptr,
          "serial");
  BN_free(number);
  X509_gmtime_adj(X509_getm_notBefore(made), subject.validFromSeconds);
  X509_gmtime_adj(X509_getm_notAfter(made), subject.validToSeconds);
  X509_NAME* name = X509_get_subject_name(made);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("ShopMover simulator"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(subject.commonName), -1, -1, 0);
  X509* signer = issuer == nullptr ? made : issuer;
  require(X509_set_issuer_name(made, X509_get_subject_name(signer)) == 1, "issuer");
  require(X509_set_pubkey(made, key) == 1, "public key");
  // Each certificate made here gets a subject key identifier, so a CA made here can be named by
  // its key in the certificates it signs.
  addExtension(made, signer, NID_subject_key_identifier, "hash");
  // Only a certificate with a separate issuer gets an authority key identifier; a self-signed one,
  // CA or bad server, does without.
  if (issuer != nullptr) addExtension(made, signer, NID_authority_key_identifier, "keyid:always");
  return certificate;
}

void sign(X509* certificate, EVP_PKEY* key) {
  require(X509_sign(certificate, key, EVP_sha256()) > 0, "signing");
}

// BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the caller's
// BIO is freed.
std::string textOf(BIO* memory) {
  char* data = nullptr;
  const long size = BIO_get_mem_data(memory, &data);
  return std::string(data, static_cast<size_t>(size));
}

std::string certificatePem(X509* certificate) {
  const Memory memory(BIO_new(BIO_s_mem()));
  require(memory != nullptr && PEM_write_bio_X509(memory.get(), certificate) == 1, "PEM");
  return textOf(memory.get());
}

std::string keyPem(EVP_PKEY* key) {
  const Memory memory(BIO_new(BIO_s_mem()));
  require(memory != nullptr && PEM_write_bio_PrivateKey(memory.get(), key, nullptr, nullptr, 0,
                                                        nullptr, nullptr) == 1,
          "key PEM");
  return textOf(memory.get());
}

Memory memoryOf(const std::string& text) {
  // BIO_new_mem_buf makes a read-only BIO over the string's bytes, so `text` must outlive the
  // returned BIO.
  return Memory(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

}  // namespace

TestCertificates makeTestCertificates(BadCertificate kind) {
  const Key caKey = newKey();
  const Certificate ca = issue({"ShopMover simulator test CA", -kDaySeconds, 30 * kDaySeconds},
                               caKey.get(), nullptr, caKey.get());
  // The CA constraints go in after issue and before sign, since the signing has to follow the last
  // extension.
  addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  sign(ca.get(), caKey.get());

  const bool wrongHost = kind == BadCertificate::wrongHost;
  const bool expired = kind == BadCertificate::expired;
  const bool selfSigned = kind == BadCertificate::selfSigned;
  // Windows relative to now: a good server certificate runs from an hour ago to 30 days ahead; an
  // expired one runs from two days ago to one day ago.
  const Subject subject{wrongHost ? "wrong-host.invalid" : "127.0.0.1",
                        expired ? -2 * kDaySeconds : -60 * 60,
                        expired ? -kDaySeconds : 30 * kDaySeconds};
  const Key serverKey = newKey();
  const Certificate server = issue(subject, serverKey.get(), selfSigned ? nullptr : ca.get(),
                                   selfSigned ? serverKey.get() : caKey.get());
  // The server's extensions are made in the context of its signer: the CA, or the server
  // certificate itself when it is self-signed.
  X509* signer = selfSigned ? server.get() : ca.get();
  addExtension(server.get(), signer, NID_subject_alt_name,
               wrongHost ? "DNS:wrong-host.invalid" : "IP:127.0.0.1,DNS:localhost");
  addExtension(server.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(server.get(), signer, NID_ext_key_usage, "serverAuth");
  sign(server.get(), selfSigned ? serverKey.get() : caKey.get());

  return {certificatePem(ca.get()), certificatePem(server.get()), keyPem(serverKey.get())};
}

bool useServerCertificate(SSL_CTX& context, const TestCertificates& certificates) {
  const Memory certificateText = memoryOf(certificates.serverPem);
  const Memory keyText = memoryOf(certificates.keyPem);
  // The certificate and key are parsed back from the PEM strings; a failed parse or a failed load
  // makes the result false.
  const Certificate certificate(
      PEM_read_bio_X509(certificateText.get(), nullptr, nullptr, nullptr));
  const Key key(PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr));
  return certificate != nullptr && key != nullptr &&
         SSL_CTX_use_certificate(&context, certificate.get()) == 1 &&
         SSL_CTX_use_PrivateKey(&context, key.get()) == 1;
}

}  // namespace shopmover::sim
