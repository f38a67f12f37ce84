// The example personality examples/vhf_system.tqp against a radio image that
// was worked out by hand from the layout rules, not by our builder (the
// header with the mode records, the general options, one channel record and
// the name block): radwrite must put exactly these bytes into the simulated
// radio, and radread of that radio must give the file back but for what is
// lost by design.
//
// The radio is an RXN System radio on range 1 (byte 0 = 0x41) whose tracking
// data is chosen here, so that the levels of the record below can be worked
// out by hand; its values make every level round up (a fraction of at least
// one half), so that a level computed without the rounding shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/personality.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"
#include "tests/writer/by_design.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::string_literals;

// Tracking data at 6111 to 6142. Level points: squelch 6112/6114/6116, high
// power 6117/6119/6121, modulation 6122/6124/6126, low power 6127/6128/6129;
// the other bytes (and the talkaround points, unused on range 1) carry
// values of their own so that they show if they are not kept.
const Bytes TRACKING = {
    0x01,                                      // 6111
    0x40, 0x11, 0x62, 0x22, 0x90,              // 6112-6116: squelch 40 . 62 . 90
    0xA0, 0x33, 0xB5, 0x44, 0xD0,              // 6117-6121: high power A0 . B5 . D0
    0x10, 0x55, 0x14, 0x66, 0x1A,              // 6122-6126: modulation 10 . 14 . 1A
    0x50, 0x5E, 0x70,                          // 6127-6129: low power
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76,  // 6130-6142
    0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C,
};

// Bytes 0 to 104: the header, its checksum, the mode count and the four
// mode records.
//
// The file: type 3 (RXN System, sixteen keys), range 1, power-up mode 1 and
// channel 1, minimum volume 12 (octal 14), option flags 0x7E (keypad, beep,
// busy disable, power-up channel programmed; top button and radio-wide home
// clear), DTMF flags 0x03 (audible), KO Star flags 0x0F (enabled, emergency
// key, lock, emergency programmed; not from the home key), four named modes.
const Bytes HEADER = {
    0x41,  // 0: type 3 + 1 = 4 in the high nibble, range 1 in the low
    // 1-32: the sixteen-key key map in bits 4-0; the option fields in bits 7-5:
    0x0D, 0x0C, 0x09, 0x08,  // 1-4: 13 12 9 8; byte 4 = power-up mode 1 >> 3 = 0
    0x25,                    // 5: 5 | power-up mode 1 & 7 = 001
    0x04,                    // 6: 4 | power-up channel 1 >> 3 = 0
    0x21,                    // 7: 1 | power-up channel 1 & 7 = 001
    0x40,                    // 8: 0 | constant 010
    0x8F,                    // 9: 15 | constant 100
    0x2E,                    // 10: 14 | minimum volume 001 (012 octal is 14: high digit 1)
    0x8B,                    // 11: 11 | minimum volume 100 (low digit 4)
    0xAA,                    // 12: 10 | keypad (bit 7), programmed (bit 5)
    0x27,                    // 13: 7 | audible DTMF (bit 5)
    0x26,                    // 14: 6 | beep on, so bit 7 clear; busy disable (bit 5)
    0xA3,                    // 15: 3 | lock (bit 7), emergency key (bit 5)
    0x02, 0x1D, 0x1C, 0x19, 0x18, 0x15, 0x14, 0x11,              // 16-23: 2 29 28 25 24 21 20 17
    0x10, 0x1F, 0x1E, 0x1B, 0x1A, 0x17, 0x16, 0x13,              // 24-31: 16 31 30 27 26 23 22 19
    0x12,                                                        // 32: 18
    0xA0, 0xAF, 0x9F, 0x7F,                                      // 33-36: fixed
    0x0F, 0x0F, 0x06, 0x02, 0x03, 0x04, 0x05, 0x01,              // 37-44: fixed low nibbles
    0x0F, 0x0F, 0x0F, 0x0F,                                      // 45-48
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 49-58: not written
    0x40, 0x29, 0x00, 0x21, 0x80, 0x10, 0x00, 0x00,              // 59-66: fixed
    0xB9,  // 67: bytes 0-66 add up to 2375 = 9 * 256 + 71; 256 - 71 = 185
    0x04,  // 68: four modes on a sixteen-key radio
    // 69 + 9j: bytes 0-4 zero; byte 5 bits 7-5 = n >> 3 = 0; byte 6 = (n & 7)
    // << 5 | j + 1; byte 7 = n. All four modes are named, so n = j + 1.
    0, 0, 0, 0, 0, 0x00, 0x21, 0x01, 0,  // FIRE
    0, 0, 0, 0, 0, 0x00, 0x42, 0x02, 0,  // EMS
    0, 0, 0, 0, 0, 0x00, 0x63, 0x03, 0,  // PUBWORKS
    0, 0, 0, 0, 0, 0x00, 0x84, 0x04, 0,  // MUTAID
};

// The general options, 2049 to 2076. The file: scan flags 0x27 (enabled,
// with channel guard, resume after transmit, priority-1 programming fixed),
// home channels per mode, KO Star flags 0x0F with emergency mode 1 channel
// 6, KO Star ID 1204 = 0x4B4, start delay 300 ms, receive hang delay 30 and
// resume delay 20 tenths.
constexpr int GENERAL_AT = 2049;
const Bytes GENERAL = {
    0x55,        // 2049: resume (bit 6) <- bit 2, guard (4) <- 1, P1 fixed (2) <- 5, enabled (0)
    0x00, 0x00,  // 2050-2051: no radio-wide home channel
    0x01, 0x06,  // 2052-2053: emergency mode and channel, programmed
    0x00, 0x00, 0x00, 0x00,  // 2054-2057
    // KO Star words: 0x70 | ID bits 10-8 (4), ID bits 7-0 (B4), ID bits
    // 13-11 (0) << 5 | form, 01 or 11 in bits 7-6 | the check code: worked
    // through the 21 bits 6-26 of 74 B4 00 40 the code is 0x19, of
    // 74 B4 01 C0 it is 0x25.
    0x74, 0xB4, 0x00, 0x59,                          // 2058-2061: form 0
    0x74, 0xB4, 0x01, 0xE5,                          // 2062-2065: form 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 2066-2073: not written
    0x1E,                                            // 2074: 300 ms / 10
    0x1E,                                            // 2075: 30
    0x14,                                            // 2076: 20
};

// Mode 3 channel 1, "ROADS": the eleventh record (six channels of mode 1 and
// four of mode 2 before it), at 2320 + 24 * 10. The file: transmit code
// 15282, receive code 15198 (range 1: 139.9875 + code * 0.00125 MHz, so
// 159.09 and 158.985 MHz); digital code 245 both ways with Tne, Hi and Scn
// on the transmit side; Tq; Cct 180, Key 3, Ta 1F, Ra 20.
constexpr int ROADS_AT = 2320 + 24 * 10;
const Bytes ROADS = {
    // Receive oscillator 158.985 + 45 = 203.985 MHz, a multiple of 5 kHz:
    // index 0, N = 40797 = 1 0011 1110 101 1101 (bits 16-15, 14-7, 6-0).
    0xBA,  // 0: N bits 6-0 (0x5D) << 1, Os clear
    0x3E,  // 1: N bits 14-7
    0x04,  // 2: transmit N bits 16-15 = 0, index 0; receive bits 16-15 = 01, index 0
    // Transmit 159.09 MHz, a multiple of 5 kHz: index 0, N = 31818 = 0x7C4A.
    0x94,  // 3: N bits 6-0 (0x4A) << 1, no talkaround
    0xF8,  // 4: N bits 14-7 (248)
    // Receive on range 1 uses the code's own word: 245 -> data 0x800 | 0245
    // octal = 0x8A5, Golay parity 0x58F above it (0x58F8A5),
    // the 23 bits reversed: 0x528F8D.
    0x52, 0x8F, 0x8D,  // 5-7
    // Transmit uses the partner's word: 245's partner is 072, 0x2E0E4B.
    0x2E, 0x0E, 0x4B,  // 8-10
    // Squelch: S = 162 - 149.9875 = 12.0125, x = 158 - 149.9875 = 8.0125;
    // 0x40 + (0x62 - 0x40) * 8.0125 / 12.0125 = 86.68, rounded 87.
    0x57,  // 11
    0x35,  // 12: Key 3 << 4 | closing offset 5
    // Transmit levels: S = 162 - 150 = 12, x = 159 - 150 = 9, points 1 and 2.
    // Modulation 0x10 + 4 * 9 / 12 = 19; a digital guard (byte 10 non-zero)
    // gives 19 * 1.2 + 3.9 = 26.7, truncated 26 = 0x1A.
    0x5A,        // 13: no low tone (bit 7), Scn (bit 6), modulation 0x1A
    0x5B,        // 14: low power 0x50 + 14 * 9 / 12 = 90.5, rounded 91
    0xB0,        // 15: high power 0xA0 + 21 * 9 / 12 = 175.75, rounded 176
    0x63,        // 16: Tq set so bit 7 clear; Hi (6); Lit clear so bit 5; Tne set so
                 // bit 3 clear; bit 1 always; bit 0 on range 1
    0x1F,        // 17: Ta
    0x20,        // 18: Ra
    0x0B,        // 19: the eleventh named channel
    0x24,        // 20: Cct 180 / 5 = 36
    0x00, 0x00,  // 21-22: no tones
    0xC1,        // 23: bytes 0-22 add up to 1855 = 7 * 256 + 63; 256 - 63 = 193
};

// The name block, 4096 to 6143; every byte not set here is zero.
Bytes name_block() {
  Bytes b(2048, 0);
  auto put = [&b](int offset, const Bytes& bytes) {
    std::memcpy(b.data() + (offset - 4096), bytes.data(), bytes.size());
  };
  auto text = [&put](int offset, const std::string& s) { put(offset, Bytes(s.begin(), s.end())); };
  put(4097, {5, 0, 19});  // four named modes + 1; 19 named channels
  // The table from 4100: blank entry, the modes (NUL-padded to 8), blank
  // entry, the channels (two blanks, the name NUL-padded to 6).
  const std::string table =
      "        "s + "FIRE\0\0\0\0"s + "EMS\0\0\0\0\0"s + "PUBWORKS"s + "MUTAID\0\0"s + "        "s +
      "  DISPCH"s + "  FG 1\0\0"s + "  FG 2\0\0"s + "  FG 3\0\0"s + "  PAGE\0\0"s + "  TAC 1\0"s +
      "  HEAR\0\0"s + "  EMS 1\0"s + "  EMS 2\0"s + "  HOSP\0\0"s + "  ROADS\0"s + "  WATER\0"s +
      "  PARKS\0"s + "  FMA 1\0"s + "  ICS 1\0"s + "  ICS 2\0"s + "  SAR\0\0\0"s + "  STATE\0"s +
      "  NLEEC\0"s;
  EXPECT_EQ(table.size(), 25u * 8);
  text(4100, table);
  put(5633, {8, 236, 9, 219, 10, 232, 12, 11, 15, 122, 17, 26, 18, 232, 20, 231});
  // Tone lengths 200 and 300 half-ms: 100 / 12.5 = 8, 150 / 12.5 = 12;
  // pause 500 / 50 = 10, start 250 / 50 = 5, interdigit 50.
  put(5649, {8, 12, 10, 5, 50});
  // Phone numbers: length, then the digits two to a byte (# 10, * 11, - 12).
  put(5664 + 16 * 0, {7, 0x55, 0x51, 0x23, 0x40});                     // 5551234
  put(5664 + 16 * 1, {7, 0x55, 0x50, 0x19, 0x90});                     // 5550199
  put(5664 + 16 * 2, {4, 0xB9, 0x1A});                                 // *91#
  put(5664 + 16 * 3, {14, 0x1C, 0x80, 0x0C, 0x55, 0x5C, 0x01, 0x42});  // 1-800-555-0142
  put(5664 + 16 * 9, {3, 0x91, 0x10});                                 // 911
  text(6071, "417RXN2093");
  put(6111, TRACKING);
  // The covered bytes 4096-6142 add up to 15932 = 62 * 256 + 60; 256 - 60.
  put(6143, {0xC4});
  return b;
}

std::string hex_of(const uint8_t* bytes, size_t count) {
  std::string s;
  char two[4];
  for (size_t i = 0; i < count; i++) {
    std::snprintf(two, sizeof two, "%02X ", bytes[i]);
    s += two;
  }
  return s;
}

// The first offset from `at` where the radio's bytes differ from `want`.
std::string compare(const uint8_t* radio, int at, const Bytes& want) {
  for (size_t i = 0; i < want.size(); i++)
    if (radio[at + int(i)] != want[i]) {
      char text[80];
      std::snprintf(text, sizeof text, "byte %d is %02X, want %02X", at + int(i),
                    radio[at + int(i)], want[i]);
      return text;
    }
  return "";
}

int sum_of(const uint8_t* bytes, int from, int to) {
  int sum = 0;
  for (int k = from; k <= to; k++) sum += bytes[k];
  return sum % 256;
}

TEST(ReferenceImage, ExampleFileWritesTheHandWorkedImageAndReadsBack) {
  tq_test::TempDir dir("tq_reference.");
  ASSERT_TRUE(dir.ok());
  const std::string example =
      tq_test::read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp");
  ASSERT_EQ(example.size(), size_t(PERS_SIZE));
  ASSERT_TRUE(tq_test::write_file(dir / "vhf.tqp", example));
  ASSERT_TRUE(tq_test::copy_program("radwrite", dir / "radwrite"));
  ASSERT_TRUE(tq_test::copy_program("radread", dir / "radread"));

  uint8_t memory[SIM_MEMORY_SIZE] = {};
  memory[0] = 0x41;
  ASSERT_EQ(TRACKING.size(), size_t(SIM_TRACKING_SIZE));
  std::memcpy(memory + SIM_TRACKING_ADDRESS, TRACKING.data(), TRACKING.size());
  SimOptions options;
  sim_default_options(&options);
  options.baud = 0;
  tq_test::SimRadio radio;
  ASSERT_TRUE(radio.start(options, memory));
  auto run = [&](const char* program, const char* file) {
    return tq_test::run_program({.program = dir / program,
                                 .args = {file},
                                 .dir = dir.path(),
                                 .keys = "",
                                 .unset = {"TQ_COM", "TQ_PST"},
                                 .env = {std::string("TQ_COM1=") + radio.device()}});
  };

  tq_test::ProgramRun r = run("radwrite", "vhf.tqp");
  ASSERT_NE(r.err.find("radwrite: vhf.tqp: written to the radio and verified"), std::string::npos)
      << r.err;
  uint8_t got[SIM_MEMORY_SIZE];
  radio.stats(got);

  EXPECT_EQ(compare(got, 0, HEADER), "") << hex_of(got, HEADER.size());
  EXPECT_EQ(compare(got, int(HEADER.size()), Bytes(2048 - HEADER.size(), 0)), "")
      << "nothing else below 2048";
  EXPECT_EQ(compare(got, GENERAL_AT, GENERAL), "") << hex_of(got + GENERAL_AT, GENERAL.size());
  EXPECT_EQ(compare(got, ROADS_AT, ROADS), "") << hex_of(got + ROADS_AT, ROADS.size());
  EXPECT_EQ(compare(got, 4096, name_block()), "");
  // The rest is not worked out here byte by byte, but every checked area
  // adds up to 0, the 19 records end where the channel area's zeros begin.
  EXPECT_EQ(sum_of(got, 2048, 2319), 0) << "options block";
  for (int k = 0; k < 19; k++)
    EXPECT_EQ(sum_of(got, 2320 + 24 * k, 2320 + 24 * k + 23), 0) << "record " << k + 1;
  EXPECT_EQ(compare(got, 2320 + 24 * 19, Bytes(4096 - (2320 + 24 * 19), 0)), "");

  r = run("radread", "back.tqp");
  ASSERT_NE(r.err.find("radread: radio read into back.tqp"), std::string::npos) << r.err;
  PersonalityFile want, back;
  std::memcpy(personality_bytes(want), example.data(), PERS_SIZE);
  long size = 0;
  ASSERT_EQ(personality_load((dir / "back.tqp").c_str(), back, &size), 1);
  EXPECT_EQ(size, PERS_SIZE);
  by_design::apply(want, back);
  EXPECT_EQ(by_design::first_difference(want, back), "");
}

}  // namespace
