/*
 * Hashes the bytes in one OpenSSL call and writes each digest byte as two digits, high half first,
 * so 0Ah becomes "0a"; an OpenSSL error becomes a Failure.
 */
#include "navdb/sha256.h"

#include <openssl/evp.h>

namespace kalderun::navdb {

Result<std::string> Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return Failure{"cannot compute a SHA-256 checksum"};
  }
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * length);
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace kalderun::navdb
