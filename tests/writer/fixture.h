// Small personalities and prepared radio images for the builder tests.
#pragma once

#include <cstring>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

namespace fixture {

// A zeroed personality of one radio type and range.
inline void personality(PersonalityFile& pf, int radio_type, int range) {
  personality_clear(pf);
  personality_set_byte(pf, PF_RADIO_TYPE, unsigned(radio_type));
  personality_set_byte(pf, PF_RANGE, unsigned(range));
}

// Channel c (1..64) of mode m (1..8) on the given frequencies (MHz; a
// transmit frequency of 0 makes it receive-only).
inline PersonalityChannel& channel(PersonalityFile& pf, int m, int c, double tx_mhz,
                                   double rx_mhz) {
  PersonalityChannel& ch = *personality_channel(pf, m, c);
  int range = personality_range(pf);
  channel_set_tx_code(ch, tx_mhz > 0 ? word_of_frequency(range, tx_mhz) : 0);
  channel_set_rx_code(ch, word_of_frequency(range, rx_mhz));
  return ch;
}

inline void guards(PersonalityChannel& ch, int tx_kind, unsigned tx_value, int rx_kind,
                   unsigned rx_value) {
  channel_set_tx_guard_kind(ch, tx_kind);
  channel_set_tx_guard_value(ch, tx_value);
  channel_set_rx_guard_kind(ch, rx_kind);
  channel_set_rx_guard_value(ch, rx_value);
}

// An image as the prepare transfer leaves it: the radio's type/range byte and
// tracking data, zeros elsewhere. Every level point gets `level`.
inline void prepared_image(RadioImage& image, int radio_type, int range, uint8_t level = 0x80) {
  std::memset(image.bytes, 0, sizeof image.bytes);
  image.bytes[0] = image_type_range_byte(radio_type, range);
  for (int k = IMAGE_TRACKING; k < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; k++)
    image.bytes[k] = level;
}

// Sum of bytes first..last modulo 256.
inline unsigned area_sum(const RadioImage& image, int first, int last) {
  unsigned sum = 0;
  for (int k = first; k <= last; k++) sum += image.bytes[k];
  return sum & 0xFF;
}

// Offset of record j (0-based) of the channel area.
constexpr int record(int j) { return IMAGE_CHANNEL_AREA + IMAGE_RECORD_SIZE * j; }

}  // namespace fixture
