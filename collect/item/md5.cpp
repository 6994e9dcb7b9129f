#include "collect/item/md5.h"

#include <openssl/evp.h>

#include "text/hexText.h"

namespace shopmover {
namespace {

// OpenSSL 3 looks the algorithm up again on every digest unless it is
// fetched once; the fetched object lives as long as the process.
const EVP_MD* md5Algorithm() {
  static const EVP_MD* const algorithm = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
  }();
  return algorithm;
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, md5Algorithm(), nullptr);
  return hexText(std::string_view(reinterpret_cast<const char*>(digest), length),
                 HexLetters::lower);
}

}  // namespace shopmover
