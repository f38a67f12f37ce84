/*
 * Builds complete radio images in memory for the Reconfigure tests, with frequencies and levels
 * that can be worked out from the mode and channel number. Each radio starts as zeros, gets its
 * type and range, then its mode table and channel records, and is sealed last because the area
 * sums cover what was written before. The small writers check nothing and do not renew the area
 * sums, so tests also use them to plant damaged values in a finished image.
 */
#include "tests/maint/recon_fixture.h"

#include <cstring>

// The filler goes in first and the levels are merged over it, so a screen that overwrites a
// neighbouring bit shows up in a byte comparison.
void fixture_put_record(uint8_t* at, const FixtureRecord& r) {
  std::memset(at, 0, IMAGE_RECORD_SIZE);
  // Bits the screen must keep: "Os", talkaround, guards, "Key", tone bit,
  // "Scn", the flags of byte 16 but "Hi", and bytes 17 to 22.
  at[0] = 0x01;
  at[3] = 0x01;
  at[5] = 0x9B;
  at[6] = 0x04;
  at[8] = 0xFD;
  at[9] = 0x21;
  at[12] = 0x50;
  at[13] = 0xC0;
  at[16] = 0xBF;
  // Bytes 17 to 22 become 0x11, 0x22 and so on to 0x66, all different, so a shifted byte is
  // noticed.
  for (int i = 17; i <= 22; ++i) at[i] = static_cast<uint8_t>(0x11 * (i - 16));
  chrec_put_rx_divider(at, Divider{r.rx_reference, r.rx_n});
  chrec_put_tx_divider(at, Divider{r.tx_reference, r.tx_n});
  at[11] = r.squelch_open;
  // Only the low half is replaced: offset 15 over the filler 0x50 gives 0x5F.
  at[12] = static_cast<uint8_t>((at[12] & 0xF0) | (r.squelch_close & 0x0F));
  at[13] = static_cast<uint8_t>((at[13] & 0xE0) | (r.modulation & 0x1F));
  at[14] = r.low_power;
  at[15] = r.high_power;
  at[16] = static_cast<uint8_t>((at[16] & ~0x40) | (r.high ? 0x40 : 0));
  // Comes last because it covers bytes 0 to 22 as they finally stand.
  at[23] = image_checksum(at, 23);
}

// The offset is stored high byte first: 2320 = 0x0910 becomes 0x09, 0x10. The count is cut to one
// byte, so 255 is the largest that can be planted.
void fixture_put_mode(RadioImage& image, int mode, int count, int first) {
  uint8_t* entry = image.bytes + image_mode_entry_offset(mode);
  entry[MODETAB_COUNT] = static_cast<uint8_t>(count);
  entry[MODETAB_FIRST] = static_cast<uint8_t>(first >> 8);
  entry[MODETAB_FIRST + 1] = static_cast<uint8_t>(first & 0xFF);
}

void fixture_put_type_range(RadioImage& image, int type_nibble, int range) {
  image.bytes[IMAGE_TYPE_RANGE] = static_cast<uint8_t>((type_nibble << 4) | (range & 0x0F));
}

FixtureRecord fixture_system_channel(int mode, int k) {
  FixtureRecord r{};
  const uint32_t step = 5 * static_cast<uint32_t>(k);  // 0.025 MHz on the 5 kHz step
  if (mode == 0) {
    r.rx_n = 81000 + step;  // oscillator 405.0 + 0.025 k, receive 450.0 + 0.025 k
    r.tx_n = 89000 + step;  // 445.0 + 0.025 k
    if (k == 2) r.tx_n = 0;
    if (k == 5) {
      // 81001 x 0.005 would be 405.005, so this frequency can only be reached on the finer step.
      r.rx_reference = 1;
      r.rx_n = 64801;  // 405.00625 on the 6.25 kHz step: receive 450.00625
    }
  } else {
    const uint32_t base = mode == 1 ? 79000 : 83000;  // receive 440.0 / 460.0
    r.rx_n = base + step;
    // 9000 x 0.005 = 45.0 MHz, the receive offset of range 5, which makes both frequencies equal.
    r.tx_n = base + 9000 + step;  // transmit = receive
  }
  r.high = static_cast<uint8_t>(k & 1);
  // Levels differ by channel and mode: the ninth channel of mode 2 has 0xA0 + 8 + 0x10 = 0xB8.
  // Even channel 50 stays below 0x100, so nothing wraps.
  r.high_power = static_cast<uint8_t>(0xA0 + k + 0x10 * mode);
  r.low_power = static_cast<uint8_t>(0x50 + k + 0x10 * mode);
  r.modulation = static_cast<uint8_t>((k + 3) & 0x1F);
  r.squelch_open = static_cast<uint8_t>(0x30 + k);
  r.squelch_close = static_cast<uint8_t>(k & 0x0F);
  return r;
}

RadioImage fixture_system_radio() {
  RadioImage image{};
  fixture_put_type_range(image, 2, 5);
  const int counts[3] = {16, 50, 3};
  // The modes lie back to back: 2320 + 16 x 24 = 2704 and 2704 + 50 x 24 = 3904. A changed count
  // moves the offsets behind it.
  const int firsts[3] = {FIXTURE_MODE1, FIXTURE_MODE2, FIXTURE_MODE3};
  for (int mode = 0; mode < 3; ++mode) {
    fixture_put_mode(image, mode, counts[mode], firsts[mode]);
    for (int k = 0; k < counts[mode]; ++k)
      fixture_put_record(image.bytes + firsts[mode] + IMAGE_RECORD_SIZE * k,
                         fixture_system_channel(mode, k));
  }
  image_seal_all(image);  // a radio as programmed: its areas add up
  return image;
}

RadioImage fixture_scan_radio() {
  RadioImage image{};
  fixture_put_type_range(image, 1, 0);
  fixture_put_mode(image, 0, 64, IMAGE_CHANNEL_AREA);
  for (int k = 0; k < 64; ++k) {
    FixtureRecord r{};
    r.rx_n = 39000 + 5 * static_cast<uint32_t>(k);  // oscillator 195.0 + 0.025 k
    r.tx_n = 30000 + 5 * static_cast<uint32_t>(k);  // 150.0 + 0.025 k
    r.high_power = static_cast<uint8_t>(k);
    // High power runs from 0 to 63 and low power from 255 down to 192, so the two never match and
    // swapped bytes are seen.
    r.low_power = static_cast<uint8_t>(0xFF - k);
    r.squelch_open = 0x40;
    fixture_put_record(image.bytes + IMAGE_CHANNEL_AREA + IMAGE_RECORD_SIZE * k, r);
  }
  image_seal_all(image);  // a radio as programmed: its areas add up
  return image;
}

RadioImage fixture_800_radio() {
  RadioImage image{};
  fixture_put_type_range(image, 4, 10);
  fixture_put_mode(image, 0, 4, IMAGE_CHANNEL_AREA);
  for (int k = 0; k < 4; ++k) {
    FixtureRecord r{};
    r.rx_reference = 2;
    r.tx_reference = 2;
    r.rx_n = 64480 + static_cast<uint32_t>(k);  // oscillator 806.0 + 0.0125 k
    // Channel 4 breaks the series: 68081 x 0.0125 = 851.0125 MHz, where 64484 would have given
    // 806.05.
    r.tx_n = k == 3 ? 68081 : 64481 + static_cast<uint32_t>(k);
    r.high = 1;
    r.high_power = 0x99;
    r.low_power = 0x44;
    r.modulation = 0x1F;
    r.squelch_open = 0x80;
    r.squelch_close = 0x0F;
    fixture_put_record(image.bytes + IMAGE_CHANNEL_AREA + IMAGE_RECORD_SIZE * k, r);
  }
  image_seal_all(image);  // a radio as programmed: its areas add up
  return image;
}
