// Mode walk, channel records, channel guards and names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "tests/reader/fixture.h"

namespace {

// Each conversion test builds a small radio image in a ReaderFixture, converts it and reads the
// result back through the personality file's accessors. Mode entries give a channel count and the
// image offset of the first record, and the following records lie 24 bytes apart. Bytes and mode
// entries must be in place before `convert()`, which reads them. Mode and channel numbers start at
// 0 in `f.mode` and the direct converter calls, but at 1 in `f.channel` and `pf_mode_name_text`.
// The later tests push counts and offsets past their limits.
constexpr int FIRST = IMAGE_CHANNEL_AREA;

// Relies on `channel_name` ending the text with a zero within PCH_NAME_SIZE bytes, since the
// string is built from the bare buffer.
std::string name_of(const PersonalityChannel& ch) {
  char out[PCH_NAME_SIZE];
  channel_name(ch, out);
  return out;
}

void put_word(uint8_t* record, int first, uint32_t word) {
  chrec_put_guard_word(record, first, word);
}

// A code counts steps above a base that depends on the range, so 150.0 MHz is 19210 on range 0 but
// 8010 on range 1. On those ranges a step is 1.25 kHz: 24001 x 6.25 kHz is 150.00625 MHz, five
// steps above 8010. The receive divider sets the oscillator, 45 MHz above the channel on range 0
// and 45 MHz below it on range 2. In the last row 131071 x 12.5 kHz lies 1209920 steps above the
// base; less 18 x 65536 that leaves 30272.
TEST(ConvertChannel, Frequencies) {
  struct Case {
    int range;
    Divider tx, rx;
    unsigned tx_code, rx_code;
  } cases[] = {
      {0, {0, 30000}, {0, 39000}, 19210, 19210},  // 150.0 MHz both ways
      {0, {0, 0}, {0, 41000}, 0, 27210},          // receive only; 205.0 MHz oscillator
      {2, {0, 0}, {0, 81000}, 0, 45610},          // 405.0 MHz oscillator, 450.0 MHz
      {10, {2, 64480}, {2, 64479}, 1, 3601},      // 806.0 MHz, 851.0 MHz
      {1, {1, 24001}, {0, 39000}, 8015, 8010},    // 6.25 kHz reference; 150.0 MHz
      {0, {3, 1000}, {0, 39000}, 0, 19210},       // index 3 has no step: no transmit
      {0, {2, 131071}, {0, 0}, 30272, 59819},     // too wide and negative: low 16 bits
  };
  for (const Case& c : cases) {
    ReaderFixture f;
    f.at(0) = static_cast<uint8_t>(0x10 | c.range);
    f.mode(0, 1, FIRST);
    chrec_put_tx_divider(&f.at(FIRST), c.tx);
    chrec_put_rx_divider(&f.at(FIRST), c.rx);
    f.convert();
    EXPECT_EQ(channel_tx_code(f.channel(1, 1)), c.tx_code) << "range " << c.range;
    EXPECT_EQ(channel_rx_code(f.channel(1, 1)), c.rx_code) << "range " << c.range;
  }
}

// Sets the raw bytes instead of using the chrec_put functions. A layout mistake shared by those
// functions and the conversion would pass Frequencies but fail here.
TEST(ConvertChannel, RecordBytesOf150MHz) {
  ReaderFixture f;
  f.at(0) = 0x10;
  f.mode(0, 1, FIRST);
  const uint8_t bytes[5] = {0xB0, 0x30, 0x04, 0x60, 0xEA};
  std::memcpy(&f.at(FIRST), bytes, 5);
  f.convert();
  EXPECT_EQ(channel_tx_code(f.channel(1, 1)), 19210u);
  EXPECT_EQ(channel_rx_code(f.channel(1, 1)), 19210u);
}

struct GuardCase {
  const char* what;
  int range;
  uint8_t bytes[3];
  // The transmit test stores it in byte 22, the receive test in byte 21.
  uint8_t tenths;  // byte 21 or 22
  int kind;
  // Tones are in tenths of a hertz, so 1000 is 100.0 Hz. A digital word that is not in the table
  // keeps its kind but has the value 0.
  unsigned value;
};

// In the last row 115200 Hz is 1152000 tenths and byte 22 adds 127. Of 1152127 the low 12 bits are
// 1151.
TEST(ConvertGuard, Transmit) {
  const GuardCase cases[] = {
      {"none", 0, {0, 0, 0}, 0, GUARD_NONE, 0},
      {"100.0 Hz carries from 99.9", 0, {0xFB, 0x7F, 0}, 0, GUARD_TONE, 1000},
      {"unknown digital word", 0, {0, 0, 1}, 0, GUARD_DIGITAL, 0},
      {"115200 Hz keeps the low 12 bits", 0, {0xFF, 0xFF, 0}, 0x7F, GUARD_TONE, 1151},
  };
  for (const GuardCase& c : cases) {
    ReaderFixture f;
    f.at(0) = static_cast<uint8_t>(c.range);
    f.mode(0, 1, FIRST);
    std::memcpy(&f.at(FIRST + CHREC_TX_GUARD), c.bytes, 3);
    f.at(FIRST + 22) = c.tenths;
    f.at(FIRST + 16) = 0x00;  // Tne, Lit and Tq set: flags must survive the value
    f.convert();
    const PersonalityChannel& ch = f.channel(1, 1);
    EXPECT_EQ(channel_tx_guard_kind(ch), c.kind) << c.what;
    EXPECT_EQ(channel_tx_guard_value(ch), c.value) << c.what;
    EXPECT_EQ(channel_bits(ch, PCH_TNE), 1u) << c.what;
  }
}

// The 250000 Hz row is 2500000 tenths, of which 1440 remains after removing 610 x 4096. It also
// shows that the top bit of the third byte alone does not make a guard digital, while bit 0 does.
TEST(ConvertGuard, Receive) {
  const GuardCase cases[] = {
      {"none", 0, {0, 0, 0}, 0, GUARD_NONE, 0},
      {"100.0 Hz", 0, {155, 4, 0}, 0, GUARD_TONE, 1000},
      {"byte 7 bit 7 alone is a tone: 250000 Hz, low 12 bits",
       0,
       {0, 0, 0x80},
       0,
       GUARD_TONE,
       1440},
      {"unknown digital word", 5, {0, 0, 1}, 0, GUARD_DIGITAL, 0},
  };
  for (const GuardCase& c : cases) {
    ReaderFixture f;
    f.at(0) = static_cast<uint8_t>(c.range);
    f.mode(0, 1, FIRST);
    std::memcpy(&f.at(FIRST + CHREC_RX_GUARD), c.bytes, 3);
    f.at(FIRST + 21) = c.tenths;
    f.convert();
    const PersonalityChannel& ch = f.channel(1, 1);
    EXPECT_EQ(channel_rx_guard_kind(ch), c.kind) << c.what;
    EXPECT_EQ(channel_rx_guard_value(ch), c.value) << c.what;
    // Byte 16 is not written in this test: Lit is set by a zero bit, so it must still read 1 after
    // the guard value is stored.
    EXPECT_EQ(channel_bits(ch, PCH_LIT), 1u) << c.what;
  }
}

TEST(ConvertGuard, DigitalCodesByRange) {
  // Code 023 and its partner 047: the transmit side always holds the
  // partner's word; the receive side its own word on ranges 0 and 1.
  const uint32_t word023 = guard_row_of_code(23)->word;
  // Codes are passed as their digits read in decimal, so 47 stands for code 047. Written as 047,
  // C++ would take it as octal 39.
  const uint32_t word047 = guard_row_of_code(47)->word;
  // All rows must give 23. On ranges 2 and up the stored word is that of 047, so a lookup that
  // ignored the range would answer 47.
  struct Case {
    int range;
    uint32_t rx_word;
  } cases[] = {{0, word023}, {1, word023}, {2, word047}, {9, word047}, {10, word047}};
  for (const Case& c : cases) {
    ReaderFixture f;
    f.at(0) = static_cast<uint8_t>(0x30 | c.range);
    f.mode(0, 1, FIRST);
    put_word(&f.at(FIRST), CHREC_TX_GUARD, word047);
    put_word(&f.at(FIRST), CHREC_RX_GUARD, c.rx_word);
    f.convert();
    const PersonalityChannel& ch = f.channel(1, 1);
    EXPECT_EQ(channel_tx_guard_kind(ch), GUARD_DIGITAL) << c.range;
    EXPECT_EQ(channel_tx_guard_value(ch), 23u) << c.range;
    EXPECT_EQ(channel_rx_guard_kind(ch), GUARD_DIGITAL) << c.range;
    EXPECT_EQ(channel_rx_guard_value(ch), 23u) << c.range;
  }
  // The one word outside the rule: 172's is the rule's word for 057.
  EXPECT_EQ(guard_code_of_word(0x7A0BC3, 0), 172u);
  // With 1 as the second argument the lookup answers with the partner's code: 172 and 036 are a
  // pair, as 023 and 047 are.
  EXPECT_EQ(guard_code_of_word(0x7A0BC3, 1), 36u);
}

// Byte 16 mixes two senses. Tne, Lit and Tq are set when their bits are 0, while Hi, T99 and Ko*
// are set when theirs are 1. An all-zero record therefore has three flags set, as the first row
// expects.
TEST(ConvertChannel, FlagsAndValues) {
  struct Case {
    uint8_t byte0, byte13, byte16;
    unsigned tne, hi, kostar, scn, lit, os, t99, tq, radio_bits;
  } cases[] = {
      {0x00, 0x00, 0x00, 1, 0, 0, 0, 1, 0, 0, 1, 0},
      {0x00, 0x00, 0xA8, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // bits 7, 5, 3: Tq, Lit, Tne clear
      {0x01, 0x40, 0x57, 1, 1, 1, 1, 1, 1, 1, 1, 6},  // Os, Scn, Hi, T99, Ko*, bits 1 and 0
  };
  for (const Case& c : cases) {
    ReaderFixture f;
    f.mode(0, 1, FIRST);
    uint8_t* r = &f.at(FIRST);
    r[0] = c.byte0;
    r[13] = c.byte13;
    r[16] = c.byte16;
    r[12] = 0x7F;  // Key 7 and a squelch closing offset, which the file does not keep
    // Two different values, so that exchanging bytes 17 and 18 would show in the Ta and Ra checks
    // below.
    r[17] = 0xA5;
    r[18] = 0x5A;
    r[20] = 0xFF;  // Cct 63 x 5; bits 7-6 are not part of it
    f.convert();
    const PersonalityChannel& ch = f.channel(1, 1);
    EXPECT_EQ(channel_bits(ch, PCH_TNE), c.tne);
    EXPECT_EQ(channel_bits(ch, PCH_HI), c.hi);
    EXPECT_EQ(channel_bits(ch, PCH_KOSTAR), c.kostar);
    EXPECT_EQ(channel_bits(ch, PCH_SCN), c.scn);
    EXPECT_EQ(channel_bits(ch, PCH_LIT), c.lit);
    EXPECT_EQ(channel_bits(ch, PCH_OS), c.os);
    EXPECT_EQ(channel_bits(ch, PCH_T99), c.t99);
    EXPECT_EQ(channel_bits(ch, PCH_TQ), c.tq);
    // With a single channel the file-wide Ko* bit equals the channel's own; with more channels one
    // of them is enough to set it.
    EXPECT_EQ(personality_bits(f.file, PF_KOSTAR_ENABLED), c.kostar);
    EXPECT_EQ(f.byte(PF_RADIO_FLAGS) & 0x06u, c.radio_bits);
    EXPECT_EQ(channel_key(ch), 7u);
    EXPECT_EQ(channel_cct(ch), 315u);
    EXPECT_EQ(channel_ta(ch), 0xA5u);
    EXPECT_EQ(channel_ra(ch), 0x5Au);
  }
}

// Valid numbers are 0 to 7 for the mode and 0 to 63 for the channel, so each pair is just outside
// on one side. The record is filled with non-zero bytes and the file starts as zeros, so a stray
// write would show up in the final scan.
TEST(ConvertChannel, NumbersOutsideTheFileChangeNothing) {
  ReaderFixture f;
  uint8_t record[IMAGE_RECORD_SIZE];
  std::memset(record, 0x5A, sizeof record);
  const int places[][2] = {{8, 0}, {0, 64}, {-1, 0}, {0, -1}};
  for (const auto& p : places) {
    convert_channel(f.context, record, p[0], p[1]);
    decode_transmit_guard(f.context, record, p[0], p[1]);
    decode_receive_guard(f.context, record, p[0], p[1]);
  }
  for (int i = 0; i < PERS_SIZE; ++i) ASSERT_EQ(personality_bytes(f.file)[i], 0) << i;
}

// The first channel has the three low bits of byte 16 set, the second has none. The radio bits are
// replaced by each channel in turn and end as 0, while Ko* stays set once seen. Changing the order
// of the walk would change the radio bits.
TEST(ConvertChannel, LastChannelGivesTheRadioBitsAndAnyGivesKoStar) {
  ReaderFixture f;
  f.mode(0, 2, FIRST);
  f.at(FIRST + 16) = 0x07;
  f.at(FIRST + 24 + 16) = 0x00;
  f.convert();
  EXPECT_EQ(f.byte(PF_RADIO_FLAGS) & 0x06u, 0u);
  EXPECT_EQ(personality_bits(f.file, PF_KOSTAR_ENABLED), 1u);
}

// Name table of two named modes and two named channels, as the writer lays
// it out: blank, "ALPHA", "BETA", blank, "  CH-1", "  SIX666".
void put_names(ReaderFixture& f) {
  // Entries are 8 bytes each and are copied without a terminator. A channel name takes the last
  // six bytes, hence the two leading spaces.
  const char* entries[] = {"        ", "ALPHA", "BETA", "        ", "  CH-1", "  SIX666"};
  for (int e = 0; e < 6; ++e)
    std::memcpy(&f.at(IMAGE_NAME_TABLE + 8 * e), entries[e], std::strlen(entries[e]));
  // The two counts differ in kind: 3 includes the blank entry before the mode names, 2 leaves out
  // the one before the channel names. Channel name n is thus entry 3 + n: number 2 is entry 5,
  // "SIX666".
  f.at(IMAGE_NAME_MODE_ENTRIES) = 3;
  f.at(IMAGE_NAME_CHANNELS) = 2;
}

// `j` is the header's place, counted from 0, while `number` is the mode number, counted from 1. A
// `name` of 0 means the mode is unnamed.
void put_mode_header(ReaderFixture& f, int j, int number, int name) {
  uint8_t* h = &f.at(image_mode_header_offset(j));
  bits_put(h, MODEHDR_MODE_NUMBER, static_cast<unsigned>(number));
  bits_put(h, MODEHDR_NAME_NUMBER, static_cast<unsigned>(name));
}

TEST(ConvertNames, ChannelNames) {
  ReaderFixture f;
  put_names(f);
  f.mode(0, 3, FIRST);
  f.at(FIRST + 19) = 0;          // unnamed: the blank entry
  f.at(FIRST + 24 + 19) = 0x82;  // bit 7 is not part of the number
  f.at(FIRST + 48 + 19) = 1;
  f.convert();
  EXPECT_EQ(name_of(f.channel(1, 1)), "      ");
  EXPECT_EQ(name_of(f.channel(1, 2)), "SIX666");
  EXPECT_EQ(name_of(f.channel(1, 3)), "CH-1");
}

TEST(ConvertNames, ModeNamesFollowTheModeHeader) {
  // Modes 1 and 3 unnamed, 2 and 4 named: the header numbers 0, 1, 0, 2.
  ReaderFixture f;
  put_names(f);
  for (int i = 0; i < 4; ++i) f.mode(i, 1, FIRST);
  put_mode_header(f, 0, 1, 0);
  put_mode_header(f, 1, 2, 1);
  put_mode_header(f, 2, 3, 0);
  put_mode_header(f, 3, 4, 2);
  f.convert();
  EXPECT_STREQ(f.text(pf_mode_name_text(1).offset), "");
  EXPECT_STREQ(f.text(pf_mode_name_text(2).offset), "ALPHA");
  EXPECT_STREQ(f.text(pf_mode_name_text(3).offset), "");
  EXPECT_STREQ(f.text(pf_mode_name_text(4).offset), "BETA");
}

// No header matches its mode: the one at mode 2's place says 5 and the others are still 0. Mode n
// then takes entry n of the name table, so mode 3 runs past the mode names into the blank entry
// that starts the channel names. That gives eight spaces, not the empty text of a mode whose
// header says unnamed.
TEST(ConvertNames, ModeNamesByPositionWithoutAMatchingHeader) {
  ReaderFixture f;
  put_names(f);
  for (int i = 0; i < 3; ++i) f.mode(i, 1, FIRST);
  put_mode_header(f, 1, 5, 1);  // carries another mode's number
  f.convert();
  EXPECT_STREQ(f.text(pf_mode_name_text(1).offset), "ALPHA");
  EXPECT_STREQ(f.text(pf_mode_name_text(2).offset), "BETA");
  EXPECT_STREQ(f.text(pf_mode_name_text(3).offset), "        ");  // the blank entry
}

// A mode with no channels ends the table, and its own DTMF bit does not count either.
TEST(ConvertModes, NoModes) {
  ReaderFixture f;
  f.mode(0, 0, FIRST, 0x80);
  f.mode(1, 5, FIRST, 0x80);  // behind the end of the table
  f.convert();
  EXPECT_EQ(f.byte(PF_CHANNEL_COUNT), 0u);
  EXPECT_EQ(f.byte(PF_DTMF_FLAGS), 0u);
  EXPECT_EQ(f.byte(PF_DTMF_MODES), 0u);
  EXPECT_EQ(personality_mode_count(f.file), 0);
}

// Mode 2's record lies before those of mode 1, so channels must be found through each mode's
// offset and not by their order in the image. Eight divider steps of 5 kHz are 40 kHz, or 32 code
// steps of 1.25 kHz. Bit 1 of PF_DTMF_MODES stands for mode 2.
TEST(ConvertModes, CountsDtmfBitsAndChannelOrder) {
  ReaderFixture f;
  f.at(0) = 0x20;
  f.mode(0, 2, FIRST + 24, 0x00);
  f.mode(1, 1, FIRST, 0x80);
  chrec_put_rx_divider(&f.at(FIRST), {0, 39000});            // mode 2 channel 1
  chrec_put_rx_divider(&f.at(FIRST + 24), {0, 39000 + 8});   // mode 1 channel 1
  chrec_put_rx_divider(&f.at(FIRST + 48), {0, 39000 + 16});  // mode 1 channel 2
  f.convert();
  EXPECT_EQ(f.byte(PF_CHANNEL_COUNT), 3u);
  EXPECT_EQ(f.context.channels, 3);
  EXPECT_EQ(f.byte(PF_DTMF_MODES), 0x02u);
  EXPECT_EQ(personality_bits(f.file, PF_DTMF_ENABLED), 1u);
  EXPECT_EQ(channel_rx_code(f.channel(2, 1)), 19210u);
  EXPECT_EQ(channel_rx_code(f.channel(1, 1)), 19210u + 32);
  EXPECT_EQ(channel_rx_code(f.channel(1, 2)), 19210u + 64);
}

TEST(ConvertModes, MoreThan64ChannelsStopAt64) {
  ReaderFixture f;
  f.at(0) = 0x20;
  f.mode(0, 200, FIRST);
  // Planted so that the empty name expected below must come from the conversion and cannot be the
  // zeros the file started with.
  std::memcpy(personality_bytes(f.file) + pf_mode_name_text(1).offset, "XX", 2);
  f.convert();
  EXPECT_EQ(f.byte(PF_CHANNEL_COUNT), 64u);
  EXPECT_STREQ(f.text(pf_mode_name_text(1).offset), "");  // not overwritten by a 65th
}

TEST(ConvertModes, OffsetsAndNumbersOutsideTheImageReadZero) {
  ReaderFixture f;
  f.at(0) = 0x20;
  std::memset(f.image.bytes + IMAGE_SIZE - 20, 0xFF, 20);
  // The image is 6144 bytes long, so this record starts at 6124 and its last four bytes lie
  // outside.
  f.mode(0, 64, IMAGE_SIZE - 20);  // first record straddles the end, the rest lie beyond
  f.mode(1, 64, 0xFFFF);
  for (int i = 2; i < 8; ++i) f.mode(i, 64, FIRST);
  f.at(IMAGE_NAME_MODE_ENTRIES) = 255;
  f.at(IMAGE_NAME_EXTRA) = 255;
  for (int j = 0; j < IMAGE_MODES; ++j) put_mode_header(f, j, j + 1, 63);
  f.convert();
  // The running total is wider than the file's count byte, so eight modes of 64 channels show as
  // 512 here but as 0 in the file, the same byte as for no modes at all.
  EXPECT_EQ(f.context.channels, 512);
  EXPECT_EQ(f.byte(PF_CHANNEL_COUNT), 0u);  // 512 keeps its low byte
  const PersonalityChannel& straddling = f.channel(1, 1);
  EXPECT_EQ(channel_ta(straddling), 0xFFu);  // byte 17 of the record is inside
  EXPECT_EQ(channel_ra(straddling), 0xFFu);  // byte 18 too (6124 + 18 = 6142)
  EXPECT_EQ(name_of(straddling), "");
  const PersonalityChannel& beyond = f.channel(2, 64);
  EXPECT_EQ(channel_ta(beyond), 0u);
  // Channel 2 of mode 1 would start at 6148, already past the end, so both sides of the comparison
  // come from records wholly outside the image.
  EXPECT_EQ(channel_rx_code(beyond), channel_rx_code(f.channel(1, 2)));  // all-zero record
}

}  // namespace
