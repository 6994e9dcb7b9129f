#include "collect/item/md5.h"

// OpenSSL 3 marks its MD5 functions deprecated in favour of EVP. EVP's
// provider machinery, linked statically as on Windows, adds about 3.5 MB to
// every program; the gateway's signature needs MD5 and nothing else.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include "text/hexText.h"

namespace shopmover {

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[MD5_DIGEST_LENGTH];
  MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return hexText(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest),
                 HexLetters::lower);
}

}  // namespace shopmover
