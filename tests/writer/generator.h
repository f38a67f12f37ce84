// Generated personalities over every radio type and frequency range: modes
// and channels up to the radio's 74, every guard kind, receive-only
// channels, named and unnamed modes, and PC-only bits the radio has no room
// for. A seed gives the same personality every time.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "data/personality.h"
#include "tests/writer/fixture.h"

namespace {

// Values are in tenths of a hertz, so 670 is 67.0 Hz. guard() takes the size from the array
// itself, so an entry can be added without changing a count.
const unsigned CTCSS_TONES[] = {
    670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000,
    1035, 1072, 1109, 1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567,
    1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899, 1928, 1966,
    1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541,
};

// personality() fills a whole file and calls channel(), which draws its guards and frequencies
// through the helpers. All draws share one rng, so adding, removing or reordering one changes
// everything generated after it for the same seed. The standard fixes the output of mt19937 but
// not of the distributions, so a seed repeats only with the same standard library.
struct Generator {
  std::mt19937 rng;
  explicit Generator(unsigned seed) : rng(seed) {}
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  // Writes 1 to max characters and a terminator, so out needs max + 1 bytes. The text is never
  // empty, which means an absent name has to come from not calling this.
  void text(char* out, int max, const char* alphabet) {
    int n = uniform(1, max);
    int size = int(std::char_traits<char>::length(alphabet));
    for (int k = 0; k < n; k++) out[k] = alphabet[uniform(0, size - 1)];
    out[n] = 0;
  }

  // A frequency code of `range` between lo and hi MHz, on a 5 kHz or
  // 6.25 kHz raster (12.5 kHz on range 10), as a radio can tune it.
  unsigned code_between(int range, double lo, double hi) {
    double step = range == FREQ_RANGE_800 ? 0.0125 : chance(0.5) ? 0.005 : 0.00625;
    // The 1e-9 allowance keeps the band edges in. If 851.0 / 0.0125 came out a hair above 68080,
    // plain ceil would give 68081 and the low edge could never be drawn.
    long first = long(std::ceil(lo / step - 1e-9)), last = long(std::floor(hi / step + 1e-9));
    // Drawing the step number instead of the frequency keeps each result on the raster, with both
    // ends possible.
    long k = std::uniform_int_distribution<long>(first, last)(rng);
    return word_of_frequency(range, double(k) * step);
  }

  void guard(int& kind, unsigned& value) {
    // Results 2 and 3 both fall to the default branch, so half the guards are digital, a quarter
    // are tones and a quarter are none.
    switch (uniform(0, 3)) {
      case 0:
        kind = GUARD_NONE;
        value = 0;
        break;
      case 1:
        kind = GUARD_TONE;
        value = CTCSS_TONES[uniform(0, int(sizeof CTCSS_TONES / sizeof *CTCSS_TONES) - 1)];
        break;
      default: {
        const DigitalGuardRow& row = digital_guard_table[uniform(0, GUARD_TABLE_ROWS - 1)];
        kind = chance(0.2) ? GUARD_DIGITAL_I : GUARD_DIGITAL;
        value = row.code;
        // A zero in others[0] means the row has no second code. Using one now and then exercises
        // the lookup by a code other than the row's main one.
        if (row.others[0] && chance(0.2)) value = row.others[0];
      }
    }
  }

  void channel(PersonalityChannel& ch, int range) {
    const FrequencyRange& band = FREQ_RANGES[range];
    if (range == FREQ_RANGE_800) {
      channel_set_rx_code(ch, code_between(range, 851.0, 870.0));
      // When the draw fails, the transmit code stays at the zero left by clearing the file, which
      // makes the channel receive-only. On this range about three in ten of the others transmit in
      // the receive band, the talkaround case.
      if (!chance(0.15))
        channel_set_tx_code(ch, chance(0.7) ? code_between(range, 806.0, 825.0)
                                            : code_between(range, 851.0, 870.0));
    } else {
      channel_set_rx_code(ch, code_between(range, band.low, band.top));
      if (!chance(0.15)) channel_set_tx_code(ch, code_between(range, band.low, band.top));
    }
    int kind;
    unsigned value;
    guard(kind, value);
    channel_set_tx_guard_kind(ch, kind);
    channel_set_tx_guard_value(ch, value);
    guard(kind, value);
    channel_set_rx_guard_kind(ch, kind);
    channel_set_rx_guard_value(ch, value);
    for (const BitField& flag :
         {PCH_TNE, PCH_HI, PCH_KOSTAR, PCH_SCN, PCH_LIT, PCH_OS, PCH_T99, PCH_TQ})
      channel_set_bits(ch, flag, chance(0.5));
    // PC-only bits the radio has no room for.
    ch.bytes[PCH_RX_GUARD + 1] = uint8_t(ch.bytes[PCH_RX_GUARD + 1] | (chance(0.3) ? 0x80 : 0));
    // Bits 5 to 7 are combined with the byte by OR, so the guard kinds written earlier in its
    // lower bits survive.
    ch.bytes[PCH_KINDS] = uint8_t(ch.bytes[PCH_KINDS] | (uniform(0, 7) << 5));
    ch.bytes[9] = uint8_t(uniform(0, 255));
    // A multiple of five up to 315 survives the record's division by five without loss and fits in
    // six bits.
    channel_set_cct(ch, unsigned(5 * uniform(0, 63)));
    channel_set_key(ch, unsigned(uniform(0, 7)));
    channel_set_ta(ch, unsigned(uniform(0, 255)));
    channel_set_ra(ch, unsigned(uniform(0, 255)));
    if (chance(0.6)) {
      char name[7];
      text(name, 6, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -");
      channel_set_name(ch, name);
    }
  }

  void personality(PersonalityFile& pf, int radio_type, int range) {
    fixture::personality(pf, radio_type, range);
    uint8_t* b = personality_bytes(pf);

    int modes = uniform(1, 8);
    // The budget is at least the number of modes, so each mode can have a channel.
    int budget = uniform(modes, 74);
    for (int m = 1; m <= modes; m++) {
      int left_for_others = modes - m;
      // One channel is held back for each later mode. With three modes and a budget of 10, the
      // first draws 1 to 8 and leaves at least 2. The last mode takes what remains.
      int n = m == modes ? budget : uniform(1, std::min(64, budget - left_for_others));
      // The last mode's share can exceed a mode's 64 channels: a single mode with a budget of 74
      // gets 64, and the rest is dropped.
      n = std::min(n, 64);
      budget -= n;
      for (int c = 1; c <= n; c++) channel(*personality_channel(pf, m, c), range);
      // The leftover has a transmit code but its receive code stays 0, so it must not count as a
      // channel. The test on n keeps n + 1 within the mode.
      if (n < 64 && chance(0.3))  // leftovers behind the end of the list
        channel_set_tx_code(*personality_channel(pf, m, n + 1), 1234);
      if (chance(0.6)) {
        char name[9];
        text(name, 8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
        personality_set_text(pf, pf_mode_name_text(m), name);
      }
    }
    // A name on a mode that has no channels.
    if (modes < 8 && chance(0.3)) personality_set_text(pf, pf_mode_name_text(modes + 1), "GHOST");

    b[PF_DTMF_FLAGS] = uint8_t(uniform(0, 3));
    b[PF_DTMF_MODES] = uint8_t(uniform(0, 255));
    // The lengths and delays are multiples of the unit the radio stores, 25 or 50, with a quotient
    // of at most 255 so that each fits its byte.
    personality_set_word(pf, PF_DTMF_DIGIT_LENGTH, unsigned(25 * uniform(0, 255)));
    personality_set_word(pf, PF_DTMF_STAR_LENGTH, unsigned(25 * uniform(0, 255)));
    personality_set_word(pf, PF_DTMF_PAUSE_DELAY, unsigned(50 * uniform(0, 255)));
    personality_set_word(pf, PF_DTMF_START_DELAY, unsigned(50 * uniform(0, 255)));
    personality_set_word(pf, PF_DTMF_INTERDIGIT, unsigned(uniform(0, 255)));
    for (int n = 1; n <= PF_PHONE_COUNT; n++) {
      if (chance(0.5)) {
        char phone[31];
        text(phone, 30, "0123456789*#-");
        personality_set_text(pf, pf_phone_text(n), phone);
      }
    }

    b[PF_SCAN_FLAGS] = uint8_t(uniform(0, 127));
    b[11667] = uint8_t(uniform(0, 255));
    personality_set_word(pf, PF_RX_HANG_DELAY, unsigned(uniform(0, 255)));
    personality_set_word(pf, PF_RESUME_DELAY, unsigned(uniform(0, 255)));
    for (int i = 0; i < 8; i++) {
      b[PF_PRIORITY1 + i] = uint8_t(uniform(0, 64));
      b[PF_PRIORITY2 + i] = uint8_t(uniform(0, 64));
      b[PF_HOME_CHANNELS + i] = uint8_t(uniform(0, 64));
    }

    b[PF_KOSTAR_FLAGS] = uint8_t(uniform(0, 31));
    b[PF_EMERGENCY_CHANNEL] = uint8_t(uniform(0, 64));
    b[PF_EMERGENCY_MODE] = uint8_t(uniform(0, 8));
    personality_set_word(pf, PF_KOSTAR_ID, unsigned(uniform(0, 16383)));
    personality_set_word(pf, PF_KOSTAR_DELAY, unsigned(10 * uniform(0, 255)));

    // About one tone in five is 0, so that groups with gaps occur.
    for (int group = 1; group <= 2; group++)
      for (int k = 0; k < 4; k++)
        personality_set_tone(pf, group, k, chance(0.2) ? 0 : unsigned(uniform(2885, 30000)));
    for (int offset = PF_MODE_GROUP; offset <= PF_MODE_INDV; offset++)
      b[offset] = uint8_t(uniform(0, 255));

    char serial[13];
    text(serial, 12, "0123456789ABCDEF");
    personality_set_text(pf, PF_SERIAL_TEXT, serial);
    b[PF_MIN_VOLUME] = uint8_t(uniform(0, 63));
    b[PF_CHANNEL_COUNT] = uint8_t(uniform(0, 255));
    b[PF_POWERUP_MODE] = uint8_t(uniform(0, 63));
    b[PF_POWERUP_CHANNEL] = uint8_t(uniform(0, 63));
    b[PF_HOME_MODE] = uint8_t(uniform(0, 8));
    b[PF_RADIO_FLAGS] = uint8_t(uniform(0, 255));
    personality_set_text(pf, PF_PROGRAMMED_DATE_TEXT, "010203");
    personality_set_text(pf, PF_REVISION_TEXT, "12");
    personality_set_text(pf, pf_radio_text_line(1), "radio text");

    for (int k = 0; k < PF_CUE_COUNT; k++) b[PF_CUE_BYTES + k] = uint8_t(uniform(0, 255));
    b[12019] = uint8_t(uniform(0, 255));
    personality_set_word(pf, PF_DATA_DELAY, unsigned(uniform(0, 54610)));
    // The stride of 97 scatters values over the reserved area up to the end of the file without
    // drawing one for each byte.
    for (int k = PF_RESERVED; k < PERS_SIZE; k += 97) b[k] = uint8_t(uniform(0, 255));
  }
};

}  // namespace
