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

// The accessors are here in full: every record layout reads and writes its
// fields through them, a score of times a channel, and the fields are
// constants the compiler folds into one mask and shift.

// The field's value read from the layout at `base`.
inline unsigned bits_get(const uint8_t* base, const BitField& field) {
  unsigned mask = (1u << field.width) - 1u;
  return (unsigned(base[field.offset]) >> field.shift) & mask;
}

// Stores the low `width` bits of `value` into the field; the other bits of
// the byte keep their value.
inline void bits_put(uint8_t* base, const BitField& field, unsigned value) {
  unsigned mask = ((1u << field.width) - 1u) << field.shift;
  unsigned old = base[field.offset];
  base[field.offset] = uint8_t((old & ~mask) | ((value << field.shift) & mask));
}
