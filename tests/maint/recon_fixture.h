// Radio images for the Reconfigure tests, built byte by byte: a mode table
// and channel records with chosen dividers and levels.
#pragma once

#include <cstdint>

#include "data/image.h"

// One channel record as the fixture writes it. Dividers are given raw so
// that the expected frequencies are worked out by the tests themselves.
struct FixtureRecord {
  int tx_reference;       // 0-3
  uint32_t tx_n;          // 17-bit transmit divider, 0 = receive only
  int rx_reference;       // 0-3
  uint32_t rx_n;          // 17-bit receive divider
  uint8_t high;           // byte 16 bit 6
  uint8_t high_power;     // byte 15
  uint8_t low_power;      // byte 14
  uint8_t modulation;     // byte 13 bits 4-0
  uint8_t squelch_open;   // byte 11
  uint8_t squelch_close;  // byte 12 bits 3-0
};

// Writes `record` at `at` (24 bytes); every bit the screen does not own is
// set to a recognisable non-zero pattern; byte 23 is the checksum.
void fixture_put_record(uint8_t* at, const FixtureRecord& record);

// Sets mode table entry `mode` (0-7): `count` channels from image offset
// `first`.
void fixture_put_mode(RadioImage& image, int mode, int count, int first);

// Sets the type/range byte: high nibble `type_nibble`, low nibble `range`.
void fixture_put_type_range(RadioImage& image, int type_nibble, int range);

// First record offset of each mode of the system radio.
enum {
  FIXTURE_MODE1 = 2320,  // 16 channels
  FIXTURE_MODE2 = 2704,  // 50 channels
  FIXTURE_MODE3 = 3904,  // 3 channels
};

// Record of channel k (0-based) of mode `mode` (0-2) of the system radio.
FixtureRecord fixture_system_channel(int mode, int k);

// "LOM System (16 Key)" on range 5 (band limits 430-470 MHz) with three
// modes of 16, 50 and 3 channels. Mode 1 channel 3 is receive only and
// mode 1 channel 6 receives on the 6.25 kHz step. Transmit = 445.0 + 0.025 k,
// receive = 450.0 + 0.025 k in mode 1 (440.0 + 0.025 k and 460.0 + 0.025 k,
// transmit = receive, in modes 2 and 3).
RadioImage fixture_system_radio();

// "LOM Scan   (4  Key)" on range 0 with one mode of 64 channels: receive =
// transmit = 150.0 + 0.025 k MHz.
RadioImage fixture_scan_radio();

// "RXN System (16 Key)" on range 10 with one mode of 4 channels on the
// 12.5 kHz step: receive 851.0125 + 0.0125 k, transmit 806.0125 + 0.0125 k,
// except channel 4, a talkaround channel transmitting on 851.0125 MHz.
RadioImage fixture_800_radio();
