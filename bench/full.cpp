/*
 * Fills a cleared personality with fixed data, first the texts of the whole radio, then each mode
 * and its channels. One channel number runs on across the modes and sets every channel's
 * frequencies and guard, so each call builds the same radio.
 */
#include "bench/full.h"

#include "data/encoding.h"
#include "data/guard_table.h"

void full_personality(PersonalityFile& pf) {
  personality_clear(pf);
  const int range = 5;
  personality_set_byte(pf, PF_RADIO_TYPE, 3);
  personality_set_byte(pf, PF_RANGE, range);
  personality_set_text(pf, PF_SERIAL_TEXT, "417RXN2093");
  for (int n = 1; n <= PF_PHONE_COUNT; n++)
    personality_set_text(pf, pf_phone_text(n), "1-800-555-0142");
  for (int line = 1; line <= PF_RADIO_TEXT_LINES; line++)
    personality_set_text(pf, pf_radio_text_line(line), "Lakeside County Fire & EMS");
  int channel = 0;
  for (int m = 1; m <= PERS_MODES; m++) {
    personality_set_text(pf, pf_mode_name_text(m), "MODENAME");
    const int count = m <= 2 ? 10 : 9;  // 74 in all
    for (int c = 1; c <= count; c++, channel++) {
      PersonalityChannel& ch = *personality_channel(pf, m, c);
      // Channels lie 0.0125 apart: number 0 receives on 440.0 and number 73, the last, on
      // 440.9125.
      channel_set_rx_code(ch, word_of_frequency(range, 440.0 + 0.0125 * channel));
      channel_set_tx_code(ch, word_of_frequency(range, 445.0 + 0.0125 * channel));
      const int kind = channel % 2 ? GUARD_DIGITAL : GUARD_TONE;
      // Odd channels take the table row of their own number, up to row 73; even ones count up from
      // 1000 to 1720.
      const unsigned value =
          channel % 2 ? digital_guard_table[channel].code : 1000 + unsigned(channel) * 10;
      channel_set_tx_guard_kind(ch, kind);
      channel_set_tx_guard_value(ch, value);
      channel_set_rx_guard_kind(ch, kind);
      channel_set_rx_guard_value(ch, value);
      channel_set_cct(ch, 60);
      channel_set_bits(ch, PCH_TNE, 1);
      channel_set_name(ch, "CHNAME");
    }
  }
}
