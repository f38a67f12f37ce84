// The service data of a radio image: tracking points and channel levels.
#include "data/service.h"

#include <cstdio>

#include "data/encoding.h"

const char* const SERVICE_LEVEL_NAMES[SERVICE_LEVEL_COUNT] = {
    "high power", "low power", "modulation", "squelch open", "squelch close"};
const uint8_t SERVICE_LEVEL_MAX[SERVICE_LEVEL_COUNT] = {0xFF, 0xFF, 0x1F, 0xFF, 0x0F};

// clang-format off
const ServicePoint SERVICE_POINTS[SERVICE_POINT_COUNT] = {
    {"tracking high power point 1", 6117, 0xFF, SERVICE_HIGH_POWER, 1, 0},
    {"tracking high power point 2", 6119, 0xFF, SERVICE_HIGH_POWER, 2, 0},
    {"tracking high power point 3", 6121, 0xFF, SERVICE_HIGH_POWER, 3, 0},
    {"tracking low power point 1", 6127, 0xFF, SERVICE_LOW_POWER, 1, 0},
    {"tracking low power point 2", 6128, 0xFF, SERVICE_LOW_POWER, 2, 0},
    {"tracking low power point 3", 6129, 0xFF, SERVICE_LOW_POWER, 3, 0},
    {"tracking modulation point 1", 6122, 0x1F, SERVICE_MODULATION, 1, 0},
    {"tracking modulation point 2", 6124, 0x1F, SERVICE_MODULATION, 2, 0},
    {"tracking modulation point 3", 6126, 0x1F, SERVICE_MODULATION, 3, 0},
    {"tracking squelch open point 1", 6112, 0xFF, SERVICE_SQUELCH_OPEN, 1, 0},
    {"tracking squelch open point 2", 6114, 0xFF, SERVICE_SQUELCH_OPEN, 2, 0},
    {"tracking squelch open point 3", 6116, 0xFF, SERVICE_SQUELCH_OPEN, 3, 0},
    {"tracking talkaround high power point 1", 6133, 0xFF, SERVICE_HIGH_POWER, 1, 1},
    {"tracking talkaround high power point 2", 6135, 0xFF, SERVICE_HIGH_POWER, 2, 1},
    {"tracking talkaround high power point 3", 6137, 0xFF, SERVICE_HIGH_POWER, 3, 1},
    {"tracking talkaround low power point 1", 6130, 0xFF, SERVICE_LOW_POWER, 1, 1},
    {"tracking talkaround low power point 2", 6131, 0xFF, SERVICE_LOW_POWER, 2, 1},
    {"tracking talkaround low power point 3", 6132, 0xFF, SERVICE_LOW_POWER, 3, 1},
    {"tracking talkaround modulation point 1", 6138, 0x1F, SERVICE_MODULATION, 1, 1},
    {"tracking talkaround modulation point 2", 6140, 0x1F, SERVICE_MODULATION, 2, 1},
    {"tracking talkaround modulation point 3", 6142, 0x1F, SERVICE_MODULATION, 3, 1},
};
// clang-format on

const uint16_t SERVICE_SPARE_BYTES[SERVICE_SPARE_COUNT] = {6111, 6113, 6115, 6118, 6120, 6123,
                                                           6125, 6134, 6136, 6139, 6141};

const BitField SERVICE_CHANNEL_FIELDS[SERVICE_LEVEL_COUNT] = {
    CHREC_TX_HIGH_POWER, CHREC_TX_LOW_POWER, CHREC_TX_MODULATION, CHREC_SQUELCH_OPEN,
    CHREC_SQUELCH_CLOSE};

namespace {

constexpr int MODE_CHANNELS_MAX = 64;

void decode_channel(const RadioImage& image, int range, int offset, ServiceChannel& out) {
  out.offset = int16_t(offset);
  out.tx_mhz = out.rx_mhz = 0.0;
  for (uint8_t& level : out.level) level = 0;
  if (offset < 0) return;
  const uint8_t* record = image.bytes + offset;
  for (int k = 0; k < SERVICE_LEVEL_COUNT; k++)
    out.level[k] = uint8_t(bits_get(record, SERVICE_CHANNEL_FIELDS[k]));
  const Divider tx = chrec_tx_divider(record);
  out.tx_mhz = frequency_of_divider(tx.reference, tx.n);
  const Divider rx = chrec_rx_divider(record);
  out.rx_mhz = frequency_of_receive_oscillator(range, frequency_of_divider(rx.reference, rx.n));
}

}  // namespace

void service_decode(const RadioImage& image, ServiceData& out) {
  const uint8_t type_range = image.bytes[IMAGE_TYPE_RANGE];
  out.radio_type = image_radio_type(type_range);
  out.range = image_frequency_range(type_range);
  out.has_tracking = image_has_tracking(image);
  out.talkaround = out.range == FREQ_RANGE_800;
  for (int p = 0; p < SERVICE_POINT_COUNT; p++)
    out.point[p] = uint8_t(image.bytes[SERVICE_POINTS[p].offset] & SERVICE_POINTS[p].mask);

  out.channels = 0;
  for (int i = 0; i < IMAGE_MODES && out.channels < IMAGE_RECORDS_MAX; i++) {
    const int count = image_mode_channels(image, i);
    if (count == 0) break;
    const int take = count < MODE_CHANNELS_MAX ? count : MODE_CHANNELS_MAX;
    for (int j = 0; j < take && out.channels < IMAGE_RECORDS_MAX; j++) {
      ServiceChannel& ch = out.channel[out.channels++];
      ch.mode = uint8_t(i + 1);
      ch.channel = uint8_t(j + 1);
      decode_channel(image, out.range, image_record_offset(image, i, j), ch);
    }
  }
}

double service_point_mhz(int range, const ServicePoint& point) {
  BandSetup band;
  if (point.talkaround && range != FREQ_RANGE_800) return 0.0;
  const double tx = point.talkaround ? FREQ_UPPER_POINTS_FROM : 0.0;
  if (!band_setup(range, tx, &band)) return 0.0;
  const int k = point.point - 1;
  if (point.level == SERVICE_SQUELCH_OPEN) {
    const double squelch[3] = {band.squelch_low, band.squelch_middle, band.squelch_top};
    return squelch[k];
  }
  const double transmit[3] = {band.tx_low, band.tx_middle, band.tx_top};
  return transmit[k];
}

void service_channel_level_name(const ServiceChannel& channel, int level, char* out, int size) {
  std::snprintf(out, size_t(size), "mode %d channel %d %s", channel.mode, channel.channel,
                level >= 0 && level < SERVICE_LEVEL_COUNT ? SERVICE_LEVEL_NAMES[level] : "level");
}
