// Bit fields of single bytes, used by every byte layout of the radio image and
// the personality file.
#pragma once

#include <cstdint>

// One field of `width` bits (1..8) starting at bit `shift` (bit 0 = least
// significant) of the byte at `offset` from the start of a layout.
struct BitField {
  uint16_t offset;
  uint8_t shift;
  uint8_t width;
};

// The field's value read from the layout at `base`.
unsigned bits_get(const uint8_t *base, const BitField &field);
// Stores the low `width` bits of `value` into the field; the other bits of
// the byte keep their value.
void bits_put(uint8_t *base, const BitField &field, unsigned value);
