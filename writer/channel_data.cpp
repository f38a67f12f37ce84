// The options block: scan, home, emergency and KO Star options, the mode
// table, the Type 99 tone data, cue bytes and data delay, and (through
// fill_mode_table) the channel records.
#include <cmath>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

namespace {

// Bits of the file's scan flags byte that land in image byte 2049.
struct FlagMove {
  BitField from;
  BitField to;
};
const FlagMove SCAN_FLAG_MOVES[] = {
    {PF_SCAN_RESUME_AFTER_TX, IMAGE_SCAN_RESUME_AFTER_TX},
    {PF_SCAN_FIXED_LIST, IMAGE_SCAN_FIXED_LIST},
    {PF_SCAN_WITH_GUARD, IMAGE_SCAN_WITH_GUARD},
    {PF_SCAN_P1_SELECTED, IMAGE_SCAN_P1_SELECTED},
    {PF_SCAN_P1_FIXED, IMAGE_SCAN_P1_FIXED},
    {PF_SCAN_ENABLED, IMAGE_SCAN_ENABLED},
};

// Offsets of the timing bytes within a group's eight.
enum {
  TIMING_B_AND_D = 0,
  TIMING_B_PERIODS = 1,
  TIMING_D_PERIODS = 2,
  TIMING_A_03 = 3,
  TIMING_B_03 = 4,
  TIMING_C_03 = 5,
  TIMING_D_03 = 6,
  TIMING_B_40 = 7,
};

enum { TONE_A = 0, TONE_B = 1, TONE_C = 2, TONE_D = 3 };

// Gives 50 divided by the tone, so a stored 10000 (1000.0) yields 0.05. Callers test for a zero
// tone first, because a zero here would divide by zero.
double tone_period(unsigned tenths) { return 50.0 / (tenths / 10.0); }

// With t = 0.05 the limit 0.3 gives 0.25 * 2 / 0.05 + 1.0005 = 11.0005, stored as 11, and the
// limit 4.0 gives 159. The extra 0.0005 keeps a quotient that floating point leaves just below a
// whole number from being truncated to the number before.
uint8_t timing_within(double limit, double t) {
  return uint8_t(trunc_low_bits((limit - t) * 2.0 / t + 1.0005, 8));
}

// Plain truncation without a rounding allowance: a tone of 1050.0 gives 1.6 * 1050 / 50 = 33.6,
// stored as 33.
uint8_t timing_periods(double t) { return uint8_t(trunc_low_bits(1.6 / t, 8)); }

// Timing bytes of tones A, B and C of one group (tone values in tenths).
void put_timing_abc(uint8_t* timing, const unsigned tone[4]) {
  // A tone of 0 is skipped, which avoids the division by zero and leaves its timing bytes as the
  // image already holds them.
  if (tone[TONE_A]) timing[TIMING_A_03] = timing_within(0.3, tone_period(tone[TONE_A]));
  if (tone[TONE_B]) {
    double t = tone_period(tone[TONE_B]);
    timing[TIMING_B_PERIODS] = timing_periods(t);
    timing[TIMING_B_03] = timing_within(0.3, t);
    timing[TIMING_B_40] = timing_within(4.0, t);
  }
  if (tone[TONE_C]) timing[TIMING_C_03] = timing_within(0.3, tone_period(tone[TONE_C]));
}

// Timing bytes of tone D and of the B and D pair.
void put_timing_d(uint8_t* timing, const unsigned tone[4]) {
  if (tone[TONE_D]) {
    double t = tone_period(tone[TONE_D]);
    timing[TIMING_D_PERIODS] = timing_periods(t);
    timing[TIMING_D_03] = timing_within(0.3, t);
  }
  // The pair byte needs both tones, as it divides 1.6 by the sum of the two periods; with B and D
  // both at 1000.0 that is 1.6 / 0.1 = 16.
  if (tone[TONE_B] && tone[TONE_D])
    timing[TIMING_B_AND_D] =
        uint8_t(trunc_low_bits(1.6 / (tone_period(tone[TONE_B]) + tone_period(tone[TONE_D])), 8));
}

void read_tones(const PersonalityFile& file, int group, unsigned tone[4]) {
  for (int k = 0; k < IMAGE_TONES_PER_GROUP; k++) tone[k] = personality_tone(file, group, k);
}

// Lays down the fixed record bytes first and then puts the encoded tone. The tones are read from
// the file again rather than from the caller's array, so a tone D changed in the file shortly
// before is what gets encoded.
void put_tone_records(const PersonalityFile& file, RadioImage& image, int group) {
  for (int k = 0; k < IMAGE_TONES_PER_GROUP; k++) {
    uint8_t* record = image.bytes + image_tone_record_offset(group, k);
    for (int i = 0; i < IMAGE_TONE_RECORD_SIZE; i++) record[i] = IMAGE_TONE_RECORD_FIXED[i];
    image_put_type99_tone(image, group, k, type99_encode(personality_tone(file, group, k)));
  }
}

// Mode flags are kept one bit per mode, with bit 0 for the first mode, so i counts from 0.
int mode_bit(const PersonalityFile& file, int offset, int i) {
  return (personality_byte(file, offset) >> i) & 1;
}

// Fills the flag part of all IMAGE_MODES entries, whether or not the mode exists; the count and
// the record pointer of an entry come from fill_mode_table. A selected priority 1 channel makes
// the stored priority 1 zero in every mode.
void put_mode_flags(const PersonalityFile& file, RadioImage& image) {
  int p1_selected = int(personality_bits(file, PF_SCAN_P1_SELECTED));
  for (int i = 0; i < IMAGE_MODES; i++) {
    uint8_t* entry = image.bytes + image_mode_entry_offset(i);
    entry[MODETAB_HOME] = uint8_t(personality_byte(file, PF_HOME_CHANNELS + i));
    entry[MODETAB_PRIORITY1] = p1_selected ? 0 : uint8_t(personality_byte(file, PF_PRIORITY1 + i));
    entry[MODETAB_PRIORITY2] = uint8_t(personality_byte(file, PF_PRIORITY2 + i));

    int ko_format = mode_bit(file, PF_MODE_KOFMT, i);
    bits_put(entry, MODETAB_INDIVIDUAL, mode_bit(file, PF_MODE_INDV, i));
    // The file's group decode flag lands in one of two bits. In KO format it goes to the group
    // decode bit and super decode has its own flag; otherwise group decode is 0 and the flag goes
    // to the super decode bit. A Type 99 mode with the flag set thus gets 0 and 1.
    bits_put(entry, MODETAB_GROUP_DECODE, ko_format & mode_bit(file, PF_MODE_GRPDEC, i));
    bits_put(entry, MODETAB_SUPER_DECODE,
             ko_format ? mode_bit(file, PF_MODE_SUPER, i) : mode_bit(file, PF_MODE_GRPDEC, i));
    bits_put(entry, MODETAB_QUICK_CALL, mode_bit(file, PF_MODE_QUIK, i));
    bits_put(entry, MODETAB_TYPE99_FORMAT, !ko_format);
    bits_put(entry, MODETAB_GROUP2, mode_bit(file, PF_MODE_GROUP, i));
    bits_put(entry, MODETAB_TYPE99_GUARD, mode_bit(file, PF_MODE_WCG, i));
    bits_put(entry, MODETAB_DTMF, mode_bit(file, PF_DTMF_MODES, i));
  }
}

// Copies tone B over tone D in the file itself for the groups used by modes outside KO format.
// Without a system radio only the first mode and group 1 count; otherwise all mode bits are looked
// at, so an unused mode with clear bits still selects group 1.
void default_tone_d(PersonalityFile& file, int system) {
  if (!system) {
    if (!mode_bit(file, PF_MODE_KOFMT, 0) && !mode_bit(file, PF_MODE_GROUP, 0))
      personality_set_tone(file, 1, TONE_D, personality_tone(file, 1, TONE_B));
    return;
  }
  for (int i = 0; i < IMAGE_MODES; i++) {
    if (mode_bit(file, PF_MODE_KOFMT, i)) continue;
    int group = mode_bit(file, PF_MODE_GROUP, i) ? 2 : 1;
    personality_set_tone(file, group, TONE_D, personality_tone(file, group, TONE_B));
  }
}

}  // namespace

void build_ko_star_word(unsigned id, int form, uint8_t out[4]) {
  image_put_kostar_word(out, id, form);
  // The check code is computed from the word just stored and then ORed in, which is only right
  // while the low six bits of byte 3 are still zero.
  out[3] = uint8_t(out[3] | build_ko_star_check_code(out));
}

// Runs a six-bit shift register, starting at all ones, over 21 data bits, which are bits 26 to 6
// of the word read high byte first.
uint8_t build_ko_star_check_code(const uint8_t word[4]) {
  uint32_t w = (uint32_t(word[0]) << 24) | (uint32_t(word[1]) << 16) | (uint32_t(word[2]) << 8) |
               uint32_t(word[3]);
  w &= 0x0FFFFFC0u;
  uint32_t data = (w >> 6) & 0x1FFFFFu;
  unsigned g = 0x3F;
  for (int bit = 20; bit >= 0; bit--) {
    unsigned b = (data >> bit) & 1;
    unsigned t = (g >> 5) & 1;
    unsigned h = (g << 1) & 0x3F;
    // The first step shifts 0x3F to 0x3E with a top bit of 1, so a data bit of 1 gives 0x3E ^ 0x3F
    // = 0x01 and a data bit of 0 gives 0x3E ^ 0x10 = 0x2E.
    g = t == b ? h ^ 0x3F : h ^ 0x10;
  }
  return uint8_t(g ^ 0x15);
}

void build_channel_data(PersonalityFile& file, RadioImage& image, BuildContext& ctx) {
  uint8_t* b = image.bytes;
  int system = personality_is_system(file);
  // Only a starting value: divider_for replaces it for each frequency as the channel records are
  // built.
  ctx.reference_index = personality_range(file) == FREQ_RANGE_800 ? 2 : 0;

  for (const FlagMove& move : SCAN_FLAG_MOVES)
    bits_put(b, move.to, personality_bits(file, move.from));
  bits_put(b, IMAGE_SCAN_FURTHER, 0);
  b[IMAGE_RX_HANG_DELAY] = uint8_t(personality_word(file, PF_RX_HANG_DELAY) & 0xFF);
  b[IMAGE_RESUME_DELAY] = uint8_t(personality_word(file, PF_RESUME_DELAY) & 0xFF);
  b[IMAGE_KOSTAR_START_DELAY] =
      uint8_t(kostar_delay_to_image(personality_word(file, PF_KOSTAR_DELAY)));

  // The file gets mode 1 even when no emergency channel is programmed; the image bytes are then
  // still 0.
  if (!system) personality_set_byte(file, PF_EMERGENCY_MODE, 1);
  if (personality_bits(file, PF_EMERGENCY_PROGRAMMED)) {
    b[IMAGE_EMERGENCY_MODE] = uint8_t(personality_byte(file, PF_EMERGENCY_MODE));
    b[IMAGE_EMERGENCY_CHANNEL] = uint8_t(personality_byte(file, PF_EMERGENCY_CHANNEL));
  } else {
    b[IMAGE_EMERGENCY_MODE] = 0;
    b[IMAGE_EMERGENCY_CHANNEL] = 0;
  }
  for (int k = 2054; k <= 2057; k++) b[k] = 0;

  if (system && personality_bits(file, PF_HOME_RADIO_WIDE)) {
    b[IMAGE_HOME_MODE] = uint8_t(personality_byte(file, PF_HOME_MODE));
    b[IMAGE_HOME_CHANNEL] = uint8_t(personality_byte(file, PF_HOME_CHANNELS));
  } else {
    b[IMAGE_HOME_MODE] = 0;
    b[IMAGE_HOME_CHANNEL] = 0;
  }

  unsigned id = personality_word(file, PF_KOSTAR_ID);
  build_ko_star_word(id, 0, b + IMAGE_KOSTAR_ID_FORM0);
  build_ko_star_word(id, 1, b + IMAGE_KOSTAR_ID_FORM1);

  fill_mode_table(file, image, ctx);

  // The mask has to come before put_mode_flags, which reads this byte for each mode: a stored 5
  // becomes 1, so only the first mode keeps DTMF.
  if (!system) personality_set_byte(file, PF_DTMF_MODES, personality_byte(file, PF_DTMF_MODES) & 1);
  put_mode_flags(file, image);

  // Must run before the tones are read, since both the timing bytes and the tone records depend on
  // tone D.
  default_tone_d(file, system);

  unsigned tone[4];
  uint8_t* timing1 = b + IMAGE_GROUP1_TIMING;
  read_tones(file, 1, tone);
  put_timing_abc(timing1, tone);
  put_timing_d(timing1, tone);

  uint8_t* timing2 = b + IMAGE_GROUP2_TIMING;
  // Cleared first because the timing functions skip zero tones, and because a radio without system
  // modes gets no group 2 timing.
  for (int k = 0; k < IMAGE_TONE_TIMING_SIZE; k++) timing2[k] = 0;
  if (system) {
    read_tones(file, 2, tone);
    put_timing_abc(timing2, tone);
    // Applies when the first mode alone is in KO format. The timing bytes of group 1 are already
    // written and keep the earlier tone D, while the group 1 records written below encode the new
    // one.
    if (tone[TONE_D] && personality_byte(file, PF_MODE_KOFMT) == 1)
      personality_set_tone(file, 1, TONE_D, personality_tone(file, 1, TONE_B));
    put_timing_d(timing2, tone);
  }

  put_tone_records(file, image, 1);
  if (system) {
    put_tone_records(file, image, 2);
  } else {
    for (int k = 0; k < IMAGE_TONES_PER_GROUP; k++) {
      uint8_t* record = b + image_tone_record_offset(2, k);
      for (int i = 0; i < IMAGE_TONE_RECORD_SIZE; i++) record[i] = 0;
      b[image_tone_fine_offset(2, k)] = 0;
    }
  }

  for (int k = 0; k < IMAGE_CUE_COUNT; k++)
    b[IMAGE_CUE_BYTES + k] = uint8_t(personality_byte(file, PF_CUE_BYTES + k));
  // The file keeps the delay as an unsigned word of milliseconds; the
  // reader makes values up to 54610 ms from the radio's 16-bit count.
  int delay = int(personality_word(file, PF_DATA_DELAY));
  image_put_word(image, IMAGE_DATA_DELAY, data_delay_to_image(delay));

  // Sealing comes last, after every byte of the options block has been set; a later change would
  // need the area sealed again.
  image_seal_area(image, IMAGE_AREA_OPTIONS);
}
