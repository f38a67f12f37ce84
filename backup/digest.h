// The SHA-256 of a radio's memory, as the history keeps it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int DIGEST_HEX_SIZE = 65;  // 64 lower-case hex digits and a NUL

// Writes the SHA-256 of `size` bytes as hex into `out`. Returns 1, or 0
// (out = "") when the library could not compute it.
int digest_sha256_hex(const uint8_t* bytes, size_t size, char* out);
