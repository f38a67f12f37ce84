// The service data of a radio image, which the personality file does not
// hold: the tracking data (the factory level points of the band) by name,
// and each channel's transmit power, modulation and squelch levels as its
// record holds them. Decoded from the image alone; nothing is checked.
#pragma once

#include <cstdint>

#include "data/bits.h"
#include "data/image.h"

// The levels a tracking point or a channel record carries.
enum ServiceLevel : uint8_t {
  SERVICE_HIGH_POWER,
  SERVICE_LOW_POWER,
  SERVICE_MODULATION,
  SERVICE_SQUELCH_OPEN,
  SERVICE_SQUELCH_CLOSE,  // channel records only
  SERVICE_LEVEL_COUNT
};
// "high power", "low power", "modulation", "squelch open", "squelch close".
extern const char* const SERVICE_LEVEL_NAMES[SERVICE_LEVEL_COUNT];
// The most each level holds: FF, FF, 1F, FF, 0F.
extern const uint8_t SERVICE_LEVEL_MAX[SERVICE_LEVEL_COUNT];

// One level point of the tracking data.
struct ServicePoint {
  const char* name;    // "tracking high power point 1"
  uint16_t offset;     // image offset
  uint8_t mask;        // the bits that hold the level (1F for modulation)
  uint8_t level;       // ServiceLevel
  uint8_t point;       // 1 low, 2 middle, 3 high end of the band
  uint8_t talkaround;  // 1: the 800 MHz radios' talkaround points
};
constexpr int SERVICE_POINT_COUNT = 21;  // 12 points, and 9 talkaround points
extern const ServicePoint SERVICE_POINTS[SERVICE_POINT_COUNT];
// The tracking bytes that carry no level (6111, 6113, ...), kept as read.
constexpr int SERVICE_SPARE_COUNT = 11;
extern const uint16_t SERVICE_SPARE_BYTES[SERVICE_SPARE_COUNT];

// A channel record's level fields, in ServiceLevel order.
extern const BitField SERVICE_CHANNEL_FIELDS[SERVICE_LEVEL_COUNT];

struct ServiceChannel {
  uint8_t mode;     // 1..8
  uint8_t channel;  // 1..64 within the mode
  int16_t offset;   // image offset of the record; -1 when it lies outside the channel area
  double tx_mhz;    // transmit frequency, 0.0 for none
  double rx_mhz;    // receive frequency
  uint8_t level[SERVICE_LEVEL_COUNT];  // 0 when the record lies outside the area
};

struct ServiceData {
  int radio_type;     // 0..3, -1 when the type nibble is 0
  int range;          // 0..15 as the image holds it
  int has_tracking;   // image_has_tracking
  int talkaround;     // 1 on range 10: the talkaround points are in use
  uint8_t point[SERVICE_POINT_COUNT];  // the level of each point (its mask applied)
  int channels;                        // listed records, at most 74
  ServiceChannel channel[IMAGE_RECORDS_MAX];
};

// Decodes the service data of `image`: the tracking points and the levels
// of every record the mode table lists (entries up to the first with no
// channels, at most 64 a mode and 74 in all, as the reader walks them).
void service_decode(const RadioImage& image, ServiceData& out);

// The frequency (MHz) of a tracking point of `range`: the writer's band
// points (transmit low, middle, top; squelch low, middle, top), the
// talkaround points on the 850-870 MHz half of range 10. 0.0 outside 0..10.
double service_point_mhz(int range, const ServicePoint& point);

// "mode 3 channel 1 high power" into `out`.
void service_channel_level_name(const ServiceChannel& channel, int level, char* out, int size);
