/*
 * Fills a caller's PersonalityFile with one of three complete sample radio setups: a VHF fire and
 * EMS system, a UHF fleet and an 800 MHz police radio. Channels start as rows of ChannelPlan
 * tables, which put_mode numbers and put_channel encodes into the file's channel records. The
 * example functions then write the radio-wide settings directly, many of which refer to channels
 * by their row position. put_identity has to come last, because it stores a channel total taken
 * from the file as filled so far. Nothing clears the file first, so fields an example does not
 * write keep what the caller had there. EXAMPLES pairs each function with a file name.
 */
#include "examples/examples.h"

#include <initializer_list>

#include "data/encoding.h"

namespace {

// Channel flags as the report's columns name them.
constexpr unsigned TNE = 1u << 0;
// These bits serve the plan tables only. put_channel translates them one by one to the PCH_
// fields, so a new flag needs a line there as well.
constexpr unsigned HI = 1u << 1;
constexpr unsigned KO = 1u << 2;
constexpr unsigned SCN = 1u << 3;
constexpr unsigned OS = 1u << 4;
constexpr unsigned LIT = 1u << 5;
constexpr unsigned T99 = 1u << 6;
constexpr unsigned TQ = 1u << 7;

// The value means nothing without its kind: 1567 is 156.7 Hz as a tone, while 245 as a code stands
// for the octal digits 2, 4 and 5.
struct Guarding {
  int kind;
  unsigned value;  // code as octal digits, or tenths of a hertz
};
constexpr Guarding NONE = {GUARD_NONE, 0};
constexpr Guarding tone(unsigned tenths) { return Guarding{GUARD_TONE, tenths}; }
// The digits are written as a plain decimal number, so code 023 is code(23). With a leading zero,
// code(023), C++ would read the literal as octal and pass 19.
constexpr Guarding code(unsigned octal_digits) { return Guarding{GUARD_DIGITAL, octal_digits}; }

// The tables fill this by position, so a field added or moved here shifts the meaning of each row.
// Two neighbouring numbers swapped by mistake, such as cct and key, would still compile.
struct ChannelPlan {
  double tx_mhz;  // 0 = receive only
  double rx_mhz;
  Guarding tx;
  Guarding rx;
  unsigned flags;
  unsigned cct;  // 0..315, steps of 5
  unsigned key;  // 0..7
  unsigned ta;
  unsigned ra;
  const char* name;
};

// Writes one plan row into its channel record. The mode and number count from 1 and must name a
// channel that personality_channel can find, since its result is dereferenced at once. The range
// must be the one the radio is given in put_identity, because the frequency words are encoded
// against it.
void put_channel(PersonalityFile& pf, int range, int mode, int number, const ChannelPlan& plan) {
  PersonalityChannel& ch = *personality_channel(pf, mode, number);
  // A transmit frequency of 0.0 marks a receive-only channel and is stored as word 0 without going
  // through word_of_frequency. The receive side has no such case, so each row needs a real receive
  // frequency.
  channel_set_tx_code(ch, plan.tx_mhz > 0.0 ? word_of_frequency(range, plan.tx_mhz) : 0);
  channel_set_rx_code(ch, word_of_frequency(range, plan.rx_mhz));
  channel_set_tx_guard_value(ch, plan.tx.value);
  channel_set_tx_guard_kind(ch, plan.tx.kind);
  channel_set_rx_guard_value(ch, plan.rx.value);
  channel_set_rx_guard_kind(ch, plan.rx.kind);
  // Each flag is written whether set or not, so a flag missing from the row is stored as 0 and the
  // result does not depend on what the record held before. The comparison makes a plain 1 or 0 out
  // of a bit such as 0x40.
  channel_set_bits(ch, PCH_TNE, (plan.flags & TNE) != 0);
  channel_set_bits(ch, PCH_HI, (plan.flags & HI) != 0);
  channel_set_bits(ch, PCH_KOSTAR, (plan.flags & KO) != 0);
  channel_set_bits(ch, PCH_SCN, (plan.flags & SCN) != 0);
  channel_set_bits(ch, PCH_OS, (plan.flags & OS) != 0);
  channel_set_bits(ch, PCH_LIT, (plan.flags & LIT) != 0);
  channel_set_bits(ch, PCH_T99, (plan.flags & T99) != 0);
  channel_set_bits(ch, PCH_TQ, (plan.flags & TQ) != 0);
  channel_set_cct(ch, plan.cct);
  channel_set_key(ch, plan.key);
  channel_set_ta(ch, plan.ta);
  channel_set_ra(ch, plan.ra);
  channel_set_name(ch, plan.name);
}

// N is deduced from the table, so the channel count cannot drift from the rows, and a table with
// too many rows fails to compile instead of running past the mode.
template <int N>
void put_mode(PersonalityFile& pf, int range, int mode, const char* name,
              const ChannelPlan (&plans)[N]) {
  static_assert(N >= 1 && N <= PERS_CHANNELS, "a mode holds 1 to 64 channels");
  personality_set_text(pf, pf_mode_name_text(mode), name);
  // Row 0 becomes channel 1. The home, priority, power-up and emergency settings further down use
  // these numbers, so inserting or moving a row means checking them too.
  for (int c = 0; c < N; ++c) put_channel(pf, range, mode, c + 1, plans[c]);
}

void put_phone(PersonalityFile& pf, int n, const char* number) {
  personality_set_text(pf, pf_phone_text(n), number);
}

void put_identity(PersonalityFile& pf, int radio_type, int range, const char* serial,
                  const char* date, const char* revision) {
  // What a read of the radio leaves from its last channel record.
  personality_set_bits(pf, PF_LAST_RECORD_BIT1, 1);
  // The bit depends on the range alone: the VHF example with range 1 stores 1, the ones with
  // ranges 6 and 10 store 0.
  personality_set_bits(pf, PF_LAST_RECORD_BIT0, range == 0 || range == 1);
  personality_set_byte(pf, PF_RADIO_TYPE, unsigned(radio_type));
  personality_set_byte(pf, PF_RANGE, unsigned(range));
  personality_set_text(pf, PF_SERIAL_TEXT, serial);
  personality_set_text(pf, PF_PROGRAMMED_DATE_TEXT, date);
  personality_set_text(pf, PF_REVISION_TEXT, revision);
  // The total is computed from the file, so the put_mode calls must all have run; in the VHF
  // example they write 6 + 4 + 3 + 6 = 19 channels.
  personality_set_byte(pf, PF_CHANNEL_COUNT, unsigned(personality_total_channels(pf)));
}

// Groups count from 1 in the calls here, while the tones within a group count from 0.
void put_tones(PersonalityFile& pf, int group, unsigned a, unsigned b, unsigned c, unsigned d) {
  personality_set_tone(pf, group, 0, a);
  personality_set_tone(pf, group, 1, b);
  personality_set_tone(pf, group, 2, c);
  personality_set_tone(pf, group, 3, d);
}

// Taking the array by reference keeps its length in the type, so an array that is not exactly
// PF_CUE_COUNT long is refused by the compiler.
void put_cue_bytes(PersonalityFile& pf, const uint8_t (&cue)[PF_CUE_COUNT]) {
  for (int i = 0; i < PF_CUE_COUNT; ++i) personality_set_byte(pf, PF_CUE_BYTES + i, cue[i]);
}

}  // namespace

void example_vhf_system(PersonalityFile& pf) {
  // One constant feeds both the frequency encoding and the stored range byte, so the two cannot
  // disagree.
  const int range = 1;  // 150 - 174
  // County fire and EMS: repeaters with tone access, a simplex fireground
  // channel, digital-coded public works and a mutual aid mode.
  static const ChannelPlan fire[] = {
      {154.4300, 154.4300, tone(1567), tone(1567), TNE | HI | SCN, 60, 1, 0x00, 0x00, "DISPCH"},
      {153.8300, 154.2800, tone(1567), tone(1567), TNE | HI | SCN, 60, 1, 0x00, 0x00, "FG 1"},
      {154.2650, 154.2650, tone(1567), tone(1567), TNE | HI | SCN, 60, 1, 0x00, 0x00, "FG 2"},
      {154.2950, 154.2950, NONE, NONE, TNE | SCN | LIT, 60, 1, 0x00, 0x00, "FG 3"},
      {0.0, 154.3700, NONE, tone(1862), SCN | OS, 0, 0, 0x00, 0x00, "PAGE"},
      {154.1150, 154.1150, tone(1000), tone(1000), TNE | HI | KO, 120, 2, 0x0A, 0x00, "TAC 1"},
  };
  static const ChannelPlan ems[] = {
      {155.3400, 155.3400, tone(1273), tone(1273), TNE | HI | SCN, 90, 1, 0x00, 0x00, "HEAR"},
      {155.2800, 155.2800, tone(1273), tone(1273), TNE | HI | SCN, 90, 1, 0x00, 0x00, "EMS 1"},
      {155.1750, 155.1750, code(23), code(23), TNE | HI | SCN, 90, 1, 0x00, 0x00, "EMS 2"},
      {155.3850, 155.3850, NONE, NONE, TNE | HI, 90, 1, 0x00, 0x00, "HOSP"},
  };
  // ROADS and WATER transmit above their receive frequencies, by 105 and 90 kHz; PARKS uses one
  // frequency for both.
  static const ChannelPlan works[] = {
      {159.0900, 158.9850, code(245), code(245), TNE | HI | SCN | TQ, 180, 3, 0x1F, 0x20, "ROADS"},
      {159.1050, 159.0150, code(311), code(311), TNE | HI | SCN | TQ, 180, 3, 0x1F, 0x20, "WATER"},
      {153.9800, 153.9800, code(71), code(71), TNE | SCN, 180, 3, 0x00, 0x00, "PARKS"},
  };
  static const ChannelPlan mutual[] = {
      {154.2800, 154.2800, NONE, NONE, TNE | HI | SCN, 300, 0, 0x00, 0x00, "FMA 1"},
      {151.1375, 151.1375, tone(1567), tone(1567), TNE | HI | SCN, 300, 0, 0x00, 0x00, "ICS 1"},
      {158.7375, 158.7375, tone(1567), tone(1567), TNE | HI | SCN, 300, 0, 0x00, 0x00, "ICS 2"},
      {155.1600, 155.1600, tone(1273), tone(1273), TNE | HI | SCN, 300, 0, 0x00, 0x00, "SAR"},
      {154.9200, 154.9200, tone(1318), tone(1318), TNE | HI | SCN, 300, 0, 0x00, 0x00, "STATE"},
      {155.4750, 155.4750, NONE, NONE, TNE | HI | LIT, 300, 0, 0x00, 0x00, "NLEEC"},
  };
  // The mode numbers given here are the ones the mode bits, the DTMF mask and the per-mode arrays
  // below rely on.
  put_mode(pf, range, 1, "FIRE", fire);
  put_mode(pf, range, 2, "EMS", ems);
  put_mode(pf, range, 3, "PUBWORKS", works);
  put_mode(pf, range, 4, "MUTAID", mutual);

  personality_set_bits(pf, PF_POWERUP_KEYPAD, 1);
  personality_set_bits(pf, PF_POWERUP_BEEP, 1);
  personality_set_bits(pf, PF_TX_BUSY_DISABLED, 1);
  personality_set_bits(pf, PF_POWERUP_PROGRAMMED, 1);
  personality_set_byte(pf, PF_POWERUP_MODE, 1);
  personality_set_byte(pf, PF_POWERUP_CHANNEL, 1);
  personality_set_byte(pf, PF_MIN_VOLUME, 12);
  // Entry m belongs to mode m + 1: EMS has home channel 2, "EMS 1", and the other three modes in
  // use have channel 1. The four zeros are for modes without channels.
  const uint8_t home[PERS_MODES] = {1, 2, 1, 1, 0, 0, 0, 0};
  for (int m = 0; m < PERS_MODES; ++m) personality_set_byte(pf, PF_HOME_CHANNELS + m, home[m]);

  // Two-tone paging: group 1 for the fire stations, group 2 for EMS.
  put_tones(pf, 1, 3497, 4213, 5529, 4213);  // Type 99 format: D repeats B
  put_tones(pf, 2, 3308, 3718, 4566, 3718);
  // EMS is mode 2 and is the one mode whose group bit is written, to go with tone group 2.
  personality_set_mode_bit(pf, PF_MODE_GROUP, 2, 1);
  for (int m : {1, 2}) {
    personality_set_mode_bit(pf, PF_MODE_INDV, m, 1);
    personality_set_mode_bit(pf, PF_MODE_GRPDEC, m, 1);
  }
  personality_set_mode_bit(pf, PF_MODE_QUIK, 1, 1);
  personality_set_mode_bit(pf, PF_MODE_WCG, 1, 1);
  personality_set_mode_bit(pf, PF_MODE_KOFMT, 3, 1);
  personality_set_mode_bit(pf, PF_MODE_SUPER, 3, 1);

  personality_set_bits(pf, PF_DTMF_ENABLED, 1);
  personality_set_bits(pf, PF_DTMF_AUDIBLE, 1);
  // Mode n is bit n - 1: 0x05 has bits 0 and 2 set, which are modes 1 and 3.
  personality_set_byte(pf, PF_DTMF_MODES, 0x05);        // fire and public works
  // The digit and star lengths count half milliseconds, so a length in milliseconds is doubled
  // before it is stored.
  personality_set_word(pf, PF_DTMF_DIGIT_LENGTH, 200);  // 100 ms
  personality_set_word(pf, PF_DTMF_STAR_LENGTH, 300);   // 150 ms
  personality_set_word(pf, PF_DTMF_PAUSE_DELAY, 500);
  personality_set_word(pf, PF_DTMF_START_DELAY, 250);
  personality_set_word(pf, PF_DTMF_INTERDIGIT, 50);
  put_phone(pf, 1, "5551234");
  put_phone(pf, 2, "5550199");
  put_phone(pf, 3, "*91#");
  put_phone(pf, 4, "1-800-555-0142");
  // The slot number is free to skip ahead; slots 5 to 9 are not written.
  put_phone(pf, 10, "911");

  personality_set_bits(pf, PF_KOSTAR_ENABLED, 1);
  personality_set_bits(pf, PF_EMERGENCY_KEY, 1);
  personality_set_bits(pf, PF_LOCK_EMERGENCY, 1);
  personality_set_bits(pf, PF_EMERGENCY_PROGRAMMED, 1);
  // Mode 1, channel 6 is "TAC 1", the sixth row of the fire table and the one row of this example
  // with the KO flag. Reordering that table would point the emergency setting at another channel.
  personality_set_byte(pf, PF_EMERGENCY_MODE, 1);
  personality_set_byte(pf, PF_EMERGENCY_CHANNEL, 6);
  personality_set_word(pf, PF_KOSTAR_ID, 1204);
  personality_set_word(pf, PF_KOSTAR_DELAY, 300);

  personality_set_bits(pf, PF_SCAN_ENABLED, 1);
  personality_set_bits(pf, PF_SCAN_WITH_GUARD, 1);
  personality_set_bits(pf, PF_SCAN_RESUME_AFTER_TX, 1);
  personality_set_bits(pf, PF_SCAN_P1_FIXED, 1);
  personality_set_word(pf, PF_RX_HANG_DELAY, 30);
  personality_set_word(pf, PF_RESUME_DELAY, 20);
  // As with the home channels, entry m is for mode m + 1. Priority 1 is channel 1 in each of the
  // four modes; priority 2 is "PAGE" in FIRE, "EMS 2" in EMS and "NLEEC" in MUTAID. PUBWORKS has
  // 0, which is no channel number, as these start at 1.
  const uint8_t p1[PERS_MODES] = {1, 1, 1, 1, 0, 0, 0, 0};
  const uint8_t p2[PERS_MODES] = {5, 3, 0, 6, 0, 0, 0, 0};
  for (int m = 0; m < PERS_MODES; ++m) {
    personality_set_byte(pf, PF_PRIORITY1 + m, p1[m]);
    personality_set_byte(pf, PF_PRIORITY2 + m, p2[m]);
  }

  personality_set_text(pf, pf_radio_text_line(1), "Lakeside County Fire & EMS");
  personality_set_text(pf, pf_radio_text_line(2), "Engine 12, installed 04/21/94");
  personality_set_text(pf, pf_radio_text_line(4), "Service: Tri-County Radio 555-0100");

  personality_set_word(pf, PF_DATA_DELAY, 100);
  const uint8_t cue[PF_CUE_COUNT] = {0x0A, 0x1F, 0x00, 0x00, 0x3C, 0xFF, 0x00, 0x01};
  put_cue_bytes(pf, cue);
  put_identity(pf, 3, range, "417RXN2093", "042194", "3.1");
}

// The whole fleet sits in one mode of 16 channels, so only the first entry of each per-mode field
// is written. Most repeaters transmit 5 MHz above their receive frequency, as "DISP" does with
// 456.125 and 451.125; "NORTH" and "SOUTH" transmit 5 MHz below it.
void example_uhf_scan(PersonalityFile& pf) {
  const int range = 6;  // 450 - 470
  // A ready-mix and haulage fleet: company repeaters with tone access,
  // business simplex channels and a receive-only weather link.
  static const ChannelPlan fleet[] = {
      {456.1250, 451.1250, tone(1318), tone(1318), TNE | HI | SCN, 120, 1, 0x00, 0x00, "DISP"},
      {456.2250, 451.2250, tone(1318), tone(1318), TNE | HI | SCN, 120, 1, 0x00, 0x00, "YARD"},
      {456.3750, 451.3750, tone(1318), tone(1318), TNE | HI | SCN, 120, 1, 0x00, 0x00, "PLANT"},
      {461.0375, 461.0375, tone(1000), tone(1000), TNE | SCN, 120, 1, 0x00, 0x00, "SIMP 1"},
      {461.0625, 461.0625, tone(1000), tone(1000), TNE | SCN, 120, 1, 0x00, 0x00, "SIMP 2"},
      {461.0875, 461.0875, tone(1000), tone(1000), TNE | SCN, 120, 1, 0x00, 0x00, "SIMP 3"},
      {464.5000, 464.5000, code(131), code(131), TNE | SCN | LIT, 60, 2, 0x00, 0x00, "SHOP"},
      {464.5500, 464.5500, code(131), code(131), TNE | SCN | LIT, 60, 2, 0x00, 0x00, "SCALE"},
      {462.5625, 462.5625, tone(670), tone(670), TNE, 60, 0, 0x00, 0x00, "CALL"},
      {467.5625, 462.5625, tone(670), NONE, TNE, 60, 0, 0x00, 0x00, "RPT IN"},
      {469.5000, 464.5000, code(25), code(25), TNE | HI | SCN | TQ, 180, 3, 0x12, 0x34, "SEC"},
      {0.0, 462.9750, NONE, NONE, SCN | OS, 0, 0, 0x00, 0x00, "WXLINK"},
      {457.5250, 457.5250, tone(1928), tone(1928), TNE | HI, 90, 1, 0x00, 0x00, "CRANE"},
      {457.5500, 457.5500, tone(1928), tone(1928), TNE | HI, 90, 1, 0x00, 0x00, "CRANE2"},
      {451.8000, 456.8000, tone(2035), tone(2035), TNE | HI | SCN | T99, 120, 1, 0x00, 0x00,
       "NORTH"},
      {451.8250, 456.8250, tone(2035), tone(2035), TNE | HI | SCN | T99, 120, 1, 0x00, 0xFF,
       "SOUTH"},
  };
  put_mode(pf, range, 1, "", fleet);

  personality_set_bits(pf, PF_POWERUP_BEEP, 1);
  personality_set_byte(pf, PF_MIN_VOLUME, 8);
  personality_set_byte(pf, PF_POWERUP_MODE, 1);
  personality_set_byte(pf, PF_POWERUP_CHANNEL, 1);
  // The bare offset is the entry of mode 1; a further mode would need its own byte at + 1.
  personality_set_byte(pf, PF_HOME_CHANNELS, 1);

  put_tones(pf, 1, 3497, 3854, 4213, 4598);
  personality_set_mode_bit(pf, PF_MODE_KOFMT, 1, 1);
  personality_set_mode_bit(pf, PF_MODE_SUPER, 1, 1);
  personality_set_mode_bit(pf, PF_MODE_INDV, 1, 1);

  // This zero is written out, as are the resume and data delays below, so a value already in the
  // file does not survive.
  personality_set_word(pf, PF_KOSTAR_DELAY, 0);

  personality_set_bits(pf, PF_SCAN_ENABLED, 1);
  personality_set_bits(pf, PF_SCAN_FIXED_LIST, 1);
  // Here the selected-channel bit is set and no priority 1 channel is stored, unlike the VHF
  // example, which sets the fixed bit and stores one for each mode.
  personality_set_bits(pf, PF_SCAN_P1_SELECTED, 1);
  personality_set_word(pf, PF_RX_HANG_DELAY, 40);
  personality_set_word(pf, PF_RESUME_DELAY, 0);
  // Channel 12 is "WXLINK", the receive-only row, so the number must follow that row if the table
  // changes.
  personality_set_byte(pf, PF_PRIORITY2, 12);

  personality_set_word(pf, PF_DATA_DELAY, 0);
  const uint8_t cue[PF_CUE_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0};
  put_cue_bytes(pf, cue);
  put_identity(pf, 0, range, "271LOM0588", "110893", "2.4");
}

void example_800_talkaround(PersonalityFile& pf) {
  // The repeater rows transmit 45 MHz below their receive frequency: "PD 1" has 821.4125 and
  // 866.4125. The direct row after each one transmits on the repeater's receive frequency, so
  // radios listening to the repeater can hear it. The direct rows carry no SCN flag.
  const int range = 10;  // 806 - 870
  // City police on conventional 800 MHz repeaters with a talkaround
  // (direct) channel beside each, and the national mutual aid channels.
  static const ChannelPlan police[] = {
      {821.4125, 866.4125, tone(1567), tone(1567), TNE | HI | SCN, 60, 1, 0x00, 0x00, "PD 1"},
      {866.4125, 866.4125, tone(1567), tone(1567), TNE | HI, 60, 1, 0x00, 0x00, "PD 1TA"},
      {821.6375, 866.6375, tone(1567), tone(1567), TNE | HI | SCN, 60, 1, 0x00, 0x00, "PD 2"},
      {866.6375, 866.6375, tone(1567), tone(1567), TNE | HI, 60, 1, 0x00, 0x00, "PD 2TA"},
      {822.1625, 867.1625, code(125), code(125), TNE | HI | SCN | KO, 60, 2, 0x00, 0x00, "DETECT"},
      {867.1625, 867.1625, code(125), code(125), TNE | HI, 60, 2, 0x00, 0x00, "DET TA"},
      {0.0, 868.9125, NONE, tone(1567), SCN | OS, 0, 0, 0x00, 0x00, "CITYWD"},
  };
  // The table keeps the pairing of the police one: odd channels are repeaters, even ones their
  // direct partners. Rows should be added in pairs to keep that numbering.
  static const ChannelPlan interop[] = {
      {821.0125, 866.0125, tone(1567), tone(1567), TNE | HI | SCN, 300, 0, 0x00, 0x00, "ICALL"},
      {866.0125, 866.0125, tone(1567), tone(1567), TNE | HI, 300, 0, 0x00, 0x00, "ICALLD"},
      {821.5125, 866.5125, tone(1567), tone(1567), TNE | HI | SCN, 300, 0, 0x00, 0x00, "ITAC 1"},
      {866.5125, 866.5125, tone(1567), tone(1567), TNE | HI, 300, 0, 0x00, 0x00, "ITAC1D"},
      {822.0125, 867.0125, tone(1567), tone(1567), TNE | HI | SCN, 300, 0, 0x00, 0x00, "ITAC 2"},
      {867.0125, 867.0125, tone(1567), tone(1567), TNE | HI, 300, 0, 0x00, 0x00, "ITAC2D"},
      {822.5125, 867.5125, tone(1567), tone(1567), TNE | HI | SCN, 300, 0, 0x00, 0x00, "ITAC 3"},
      {867.5125, 867.5125, tone(1567), tone(1567), TNE | HI, 300, 0, 0x00, 0x00, "ITAC3D"},
      {823.0125, 868.0125, tone(1567), tone(1567), TNE | HI | SCN, 300, 0, 0x00, 0x00, "ITAC 4"},
      {868.0125, 868.0125, tone(1567), tone(1567), TNE | HI, 300, 0, 0x00, 0x00, "ITAC4D"},
  };
  put_mode(pf, range, 1, "POLICE", police);
  put_mode(pf, range, 2, "INTEROP", interop);

  // With the radio-wide bit one home is stored, mode 1 and channel 1, "PD 1"; the home byte of
  // mode 2 is not written.
  personality_set_bits(pf, PF_HOME_RADIO_WIDE, 1);
  personality_set_byte(pf, PF_HOME_MODE, 1);
  personality_set_byte(pf, PF_HOME_CHANNELS, 1);
  personality_set_bits(pf, PF_POWERUP_KEYPAD, 1);
  personality_set_bits(pf, PF_TOP_BUTTON_DISABLED, 1);
  personality_set_byte(pf, PF_MIN_VOLUME, 16);
  personality_set_byte(pf, PF_POWERUP_MODE, 1);
  personality_set_byte(pf, PF_POWERUP_CHANNEL, 1);

  put_tones(pf, 1, 0, 0, 0, 0);
  for (int m : {1, 2}) personality_set_mode_bit(pf, PF_MODE_KOFMT, m, 1);
  personality_set_mode_bit(pf, PF_MODE_INDV, 1, 1);

  personality_set_bits(pf, PF_KOSTAR_ENABLED, 1);
  personality_set_bits(pf, PF_EMERGENCY_KEY, 1);
  // No emergency mode or channel is stored with this bit, whereas the VHF example sets
  // PF_EMERGENCY_PROGRAMMED and gives both.
  personality_set_bits(pf, PF_EMERGENCY_HOME_KEY, 1);
  // 16383 is 2^14 - 1, a number with its 14 low bits all set.
  personality_set_word(pf, PF_KOSTAR_ID, 16383);
  personality_set_word(pf, PF_KOSTAR_DELAY, 2550);

  personality_set_bits(pf, PF_SCAN_ENABLED, 1);
  personality_set_bits(pf, PF_SCAN_P1_SELECTED, 1);
  personality_set_word(pf, PF_RX_HANG_DELAY, 25);
  personality_set_word(pf, PF_RESUME_DELAY, 50);
  // Mode 1 gets channel 7, the receive-only "CITYWD"; the entry at + 1 is for mode 2 and names
  // channel 1, "ICALL".
  personality_set_byte(pf, PF_PRIORITY2, 7);
  personality_set_byte(pf, PF_PRIORITY2 + 1, 1);

  personality_set_word(pf, PF_DATA_DELAY, 250);
  const uint8_t cue[PF_CUE_COUNT] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  put_cue_bytes(pf, cue);
  // By now both modes are filled, so the stored total covers 7 + 10 = 17 channels.
  put_identity(pf, 1, range, "85LOMA1177", "", "");
}

// More rows than EXAMPLE_COUNT do not compile, but fewer do and leave null entries at the end, so
// the count in the header must change together with this table.
const ExamplePersonality EXAMPLES[EXAMPLE_COUNT] = {
    {"vhf_system.tqp", example_vhf_system},
    {"uhf_scan.tqp", example_uhf_scan},
    {"800_talkaround.tqp", example_800_talkaround},
};
