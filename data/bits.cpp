/*
 * Reads and replaces a field inside one byte by mask and shift, leaving the neighbouring bits as
 * they were.
 */
#include "data/bits.h"

unsigned bits_get(const uint8_t *base, const BitField &field) {
  unsigned mask = (1u << field.width) - 1u;
  return (unsigned(base[field.offset]) >> field.shift) & mask;
}

void bits_put(uint8_t *base, const BitField &field, unsigned value) {
  unsigned mask = ((1u << field.width) - 1u) << field.shift;
  unsigned old = base[field.offset];
  base[field.offset] = uint8_t((old & ~mask) | ((value << field.shift) & mask));
}
