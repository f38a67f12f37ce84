// Radio images for the sheet tests: built from a personality around tracking
// data written out by hand.
#pragma once

#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

namespace sheet_fixture {

// Tracking bytes of a range-1 radio (150-174 MHz), by offset: squelch
// 10 20 30 at 6112/6114/6116, high power 40 80 C0 at 6117/6119/6121,
// modulation 08 10 18 at 6122/6124/6126, low power 20 30 40 at 6127-6129.
inline void hand_tracking(RadioImage& image) {
  const struct {
    int offset;
    uint8_t value;
  } points[] = {{6112, 0x10}, {6114, 0x20}, {6116, 0x30}, {6117, 0x40}, {6119, 0x80}, {6121, 0xC0},
                {6122, 0x08}, {6124, 0x10}, {6126, 0x18}, {6127, 0x20}, {6128, 0x30}, {6129, 0x40}};
  for (const auto& p : points) image.bytes[p.offset] = p.value;
}

// A range-1 system radio with serial `serial`: mode 1 holds channel 1 "FIRE"
// on 168.0 MHz (transmit and receive) and channel 2 "EMS" on 155.34 MHz,
// and mode 2 a receive-only channel on 160.0 MHz. Returns 1 when built.
inline int small_radio(RadioImage& image, const char* serial) {
  std::memset(image.bytes, 0, sizeof image.bytes);
  image.bytes[0] = image_type_range_byte(3, 1);
  hand_tracking(image);
  static PersonalityFile pf;
  personality_clear(pf);
  personality_set_byte(pf, PF_RADIO_TYPE, 3);
  personality_set_byte(pf, PF_RANGE, 1);
  struct {
    int mode, channel;
    double tx, rx;
    const char* name;
  } channels[] = {
      {1, 1, 168.0, 168.0, "FIRE"}, {1, 2, 155.34, 155.34, "EMS"}, {2, 1, 0, 160.0, "WX"}};
  for (const auto& c : channels) {
    PersonalityChannel& ch = *personality_channel(pf, c.mode, c.channel);
    channel_set_tx_code(ch, c.tx > 0 ? word_of_frequency(1, c.tx) : 0);
    channel_set_rx_code(ch, word_of_frequency(1, c.rx));
    channel_set_name(ch, c.name);
  }
  BuildContext ctx;
  if (!build_image(pf, image, 0, ctx)) return 0;
  std::memset(image.bytes + IMAGE_SERIAL_NUMBER, 0, IMAGE_SERIAL_NUMBER_SIZE);
  std::memcpy(image.bytes + IMAGE_SERIAL_NUMBER, serial, std::strlen(serial));
  return 1;
}

}  // namespace sheet_fixture
