// SHA-256 through OpenSSL's digest interface.
#include "backup/digest.h"

#include <cstdio>

#include <openssl/evp.h>

// Hashes the bytes in one call, then writes two digits per byte, each NUL overwritten by the next
// pair; `out` needs DIGEST_HEX_SIZE bytes.
int digest_sha256_hex(const uint8_t* bytes, size_t size, char* out) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  out[0] = '\0';
  if (EVP_Digest(bytes, size, digest, &length, EVP_sha256(), nullptr) != 1 || length != 32)
    return 0;
  for (unsigned int i = 0; i < length; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
  return 1;
}
