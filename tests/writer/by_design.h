// The fields of a personality that do not come back from its radio image
// by design, listed once for the round-trip tests: build then convert, and
// file -> radio -> file.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "data/personality.h"

namespace by_design {

// Each entry turns the personality as the builders left it into what the
// conversion gives back. `back` is the converted file, for entries whose
// value only the radio's units decide.
struct Rule {
  const char* reason;
  // A plain function pointer, so the lambdas in the table cannot capture anything. Whatever a rule
  // needs must come from `want` or `back`.
  void (*apply)(PersonalityFile& want, const PersonalityFile& back);
};

inline int modes_of(const PersonalityFile& pf) { return personality_mode_count(pf); }

// Visits only channels inside the lists. The counts are read again on each pass of the loop, so
// `fn` must not change whether a slot counts as a channel.
inline void for_each_channel(PersonalityFile& pf,
                             void (*fn)(PersonalityFile&, PersonalityChannel&)) {
  for (int m = 1; m <= modes_of(pf); m++)
    for (int c = 1; c <= personality_channel_count(pf, m); c++)
      fn(pf, *personality_channel(pf, m, c));
}

// clang-format off
inline const Rule RULES[] = {
    {"PC-only fields are not in the image: reserved bytes and bits, the software revision "
     "(taken from the radio's answer), the last programmed date (never written) and the radio text",
     [](PersonalityFile& want, const PersonalityFile& back) {
         // Fields the image cannot carry are zeroed in `want`, so the conversion must give zeros
         // there too. The revision is the exception: it is copied from `back`, which means a
         // difference in it is never reported.
         uint8_t* b = personality_bytes(want);
         for (int k : {11667, 11691, 11694, 11695, 11721, 12019})
             b[k] = 0;
         for (int k = PF_RESERVED; k < PERS_SIZE; k++)
             b[k] = 0;
         // Clears one unbroken run from the date to the end of the seventh radio text. It depends
         // on the order of the fields: a field placed between them would be wiped as well.
         for (int k = PF_PROGRAMMED_DATE; k < PF_RADIO_TEXT + 7 * PF_RADIO_TEXT_SIZE; k++)
             b[k] = 0;
         std::memcpy(b + PF_REVISION, personality_bytes(back) + PF_REVISION, PF_REVISION_TEXT.size);
         // Runs over all slots, used or not, since this rule comes before the one that clears the
         // unused slots.
         for (int m = 1; m <= PERS_MODES; m++)
             for (int c = 1; c <= PERS_CHANNELS; c++) {
                 PersonalityChannel& ch = *personality_channel(want, m, c);
                 ch.bytes[9] = 0;
                 // Drops only the top bit of the second guard byte; the low seven bits must still
                 // survive the round trip.
                 ch.bytes[PCH_RX_GUARD + 1] &= 0x7F;
                 // Keeps the low five bits, so 0xE5 becomes 0x05.
                 ch.bytes[PCH_KINDS] &= 0x1F;
             }
     }},
    {"slots behind the end of a mode's list, and the names of modes past the end of the mode "
     "list, are not built",
     [](PersonalityFile& want, const PersonalityFile&) {
         // Read once before anything is cleared, so the limit stays fixed while the loop wipes
         // slots and names.
         int modes = modes_of(want);
         for (int m = 1; m <= PERS_MODES; m++) {
             // Modes past the end count as empty, so all their slots are cleared. With two modes
             // of three channels, mode 2 is cleared from slot 4 and mode 3 from slot 1.
             int n = m <= modes ? personality_channel_count(want, m) : 0;
             for (int c = n + 1; c <= PERS_CHANNELS; c++)
                 memset(personality_channel(want, m, c), 0, PERS_CHANNEL_SIZE);
             if (m > modes)
                 memset(want.modes[m - 1].name, 0, PERS_MODE_NAME_SIZE);
         }
     }},
    {"the channel count is the reader's count of converted channels",
     [](PersonalityFile& want, const PersonalityFile&) {
         // Counted after the rule above has cleared the leftover slots, so the number describes
         // the file as it will come back. The count the builders stored is discarded.
         personality_set_byte(want, PF_CHANNEL_COUNT, unsigned(personality_total_channels(want)));
     }},
    {"radio option bits 1 and 2 are byte 16 bits 1 and 0 of the last record: always 1, and "
     "1 on ranges 0 and 1",
     [](PersonalityFile& want, const PersonalityFile&) {
         // Neither bit depends on what the file said. The comparison below yields 1 for ranges 0
         // and 1, and 0 from range 2 on.
         personality_set_bits(want, PF_LAST_RECORD_BIT1, 1);
         personality_set_bits(want, PF_LAST_RECORD_BIT0, personality_range(want) <= 1);
     }},
    {"an unnamed channel comes back with the six blanks of the blank name entry",
     [](PersonalityFile& want, const PersonalityFile&) {
         for_each_channel(want, [](PersonalityFile&, PersonalityChannel& ch) {
             // A zero first byte is what marks a channel as unnamed. Slots outside the lists are
             // not visited and keep the zeros an earlier rule gave them.
             if (ch.bytes[PCH_NAME] == 0)
                 channel_set_name(ch, "      ");
         });
     }},
    {"guard kind 3 is built like kind 1 and read as kind 1; a digital code given by one of its "
     "other codes comes back as the row's code",
     [](PersonalityFile& want, const PersonalityFile&) {
         for_each_channel(want, [](PersonalityFile&, PersonalityChannel& ch) {
             // The kinds must be folded before the codes are looked at: a kind 3 channel becomes
             // kind 1 here, and the code tests below then treat it like any other digital channel.
             if (channel_tx_guard_kind(ch) == GUARD_DIGITAL_I)
                 channel_set_tx_guard_kind(ch, GUARD_DIGITAL);
             if (channel_rx_guard_kind(ch) == GUARD_DIGITAL_I)
                 channel_set_rx_guard_kind(ch, GUARD_DIGITAL);
             // Relies on each digital code in the file being in the guard table, because the row
             // found is used directly.
             if (channel_tx_guard_kind(ch) == GUARD_DIGITAL)
                 channel_set_tx_guard_value(ch, guard_row_of_code(channel_tx_guard_value(ch))->code);
             if (channel_rx_guard_kind(ch) == GUARD_DIGITAL)
                 channel_set_rx_guard_value(ch, guard_row_of_code(channel_rx_guard_value(ch))->code);
         });
     }},
    {"Ko* is written only while KO Star is enabled, and KO Star counts as enabled when a channel "
     "has Ko*",
     [](PersonalityFile& want, const PersonalityFile&) {
         // The flag is read before the loop and rewritten after it. It ends up set only when it
         // was set before and at least one listed channel has Ko*; enabled without such a channel
         // comes back as disabled.
         int enabled = int(personality_bits(want, PF_KOSTAR_ENABLED));
         int any = 0;
         for (int m = 1; m <= modes_of(want); m++)
             for (int c = 1; c <= personality_channel_count(want, m); c++) {
                 PersonalityChannel& ch = *personality_channel(want, m, c);
                 if (!enabled)
                     channel_set_bits(ch, PCH_KOSTAR, 0);
                 any |= int(channel_bits(ch, PCH_KOSTAR));
             }
         personality_set_bits(want, PF_KOSTAR_ENABLED, unsigned(any));
     }},
    {"the emergency mode and channel are written only when programmed, and read as programmed "
     "when either is non-zero",
     [](PersonalityFile& want, const PersonalityFile&) {
         // Clearing comes first, because the flag is then worked out from the two bytes. Mode 4
         // and channel 9 without the flag become 0, 0 and not programmed; the flag with both bytes
         // 0 is lost as well.
         if (!personality_bits(want, PF_EMERGENCY_PROGRAMMED)) {
             personality_set_byte(want, PF_EMERGENCY_MODE, 0);
             personality_set_byte(want, PF_EMERGENCY_CHANNEL, 0);
         }
         personality_set_bits(want, PF_EMERGENCY_PROGRAMMED,
                              personality_byte(want, PF_EMERGENCY_MODE) ||
                                  personality_byte(want, PF_EMERGENCY_CHANNEL));
     }},
    {"the radio-wide home mode is written only on sixteen-key radios, and read as radio-wide "
     "when it is non-zero",
     [](PersonalityFile& want, const PersonalityFile&) {
         // Both conditions must hold for the home mode to survive. The flag is then taken from the
         // byte, so a radio-wide home mode of 0 comes back with the flag off.
         if (!personality_is_system(want) || !personality_bits(want, PF_HOME_RADIO_WIDE))
             personality_set_byte(want, PF_HOME_MODE, 0);
         personality_set_bits(want, PF_HOME_RADIO_WIDE, personality_byte(want, PF_HOME_MODE) != 0);
     }},
    {"priority-1 channels are written as 0 while the priority-1 channel is selected",
     [](PersonalityFile& want, const PersonalityFile&) {
         // Only the eight channel numbers are lost; the flag that causes it comes back unchanged.
         if (personality_bits(want, PF_SCAN_P1_SELECTED))
             for (int i = 0; i < 8; i++)
                 personality_set_byte(want, PF_PRIORITY1 + i, 0);
     }},
    {"scan flag bit 4 is not written back",
     [](PersonalityFile& want, const PersonalityFile&) { personality_set_bits(want, PF_SCAN_FURTHER, 0); }},
    {"DTMF mode bits come back for existing modes only, and DTMF counts as enabled when one of "
     "them is set",
     [](PersonalityFile& want, const PersonalityFile&) {
         // One bit per mode, mode 1 in bit 0. Three modes give a mask of 7, so 0xFF comes back as
         // 0x07. If no bit is left, DTMF reads as disabled whatever the file said.
         unsigned mask = (1u << modes_of(want)) - 1;
         unsigned modes = personality_byte(want, PF_DTMF_MODES) & mask;
         personality_set_byte(want, PF_DTMF_MODES, modes);
         personality_set_bits(want, PF_DTMF_ENABLED, modes != 0);
     }},
    {"super decode is kept only for modes in the KO format",
     [](PersonalityFile& want, const PersonalityFile&) {
         // Both bytes hold one bit per mode, so super decode 0x03 with KO format 0x01 leaves 0x01.
         personality_set_byte(want, PF_MODE_SUPER,
                              personality_byte(want, PF_MODE_SUPER) & personality_byte(want, PF_MODE_KOFMT));
     }},
    {"four-key radios get no group 2 tones",
     [](PersonalityFile& want, const PersonalityFile&) {
         if (!personality_is_system(want))
             for (int k = 0; k < 4; k++)
                 personality_set_tone(want, 2, k, 0);
     }},
    {"Type 99 tones are kept as a period count in hundredths, which resolves a tone of x tenths "
     "of a hertz to about x * x / 1.5e8 tenths: they come back that much higher at most",
     [](PersonalityFile& want, const PersonalityFile& back) {
         for (int group = 1; group <= 2; group++)
             for (int k = 0; k < 4; k++) {
                 double a = personality_tone(want, group, k), b = personality_tone(back, group, k);
                 // By the reason's figure, a tone of 10000 may come back up to 0.67 + 1 higher, so
                 // 10001 passes and 10002 does not. An unset tone must stay 0 and a lower one is
                 // not accepted; in those cases `want` keeps its value and the comparison shows
                 // the difference.
                 if (a != 0 && b >= a && b - a <= a * a / (TYPE99_PERIOD * 1000.0) + 1.0)
                     personality_set_tone(want, group, k, unsigned(b));
             }
     }},
    {"the additional data delay is kept in units of 0.8333 ms; it comes back within 1 ms",
     [](PersonalityFile& want, const PersonalityFile& back) {
         int a = int(personality_word(want, PF_DATA_DELAY)), b = int(personality_word(back, PF_DATA_DELAY));
         // A delay that is off by 2 or more is left alone in `want`, so it still shows up as a
         // difference.
         if (std::abs(a - b) <= 1)
             personality_set_word(want, PF_DATA_DELAY, unsigned(b));
     }},
};
// clang-format on

// Where a file offset lies, for failure messages.
inline std::string field_of(int offset) {
  char text[80];
  if (offset < PERS_OPTIONS) {
    // The division gives a mode counted from 0, while the text counts modes and channels from 1
    // and bytes from 0. The name lies behind the channels in a mode's block, so offset 0 reads
    // "mode 1 channel 1 byte 0".
    int m = offset / PERS_MODE_SIZE, in = offset % PERS_MODE_SIZE;
    if (in >= PERS_MODE_NAME)
      std::snprintf(text, sizeof text, "mode %d name byte %d", m + 1, in - PERS_MODE_NAME);
    else
      std::snprintf(text, sizeof text, "mode %d channel %d byte %d", m + 1,
                    in / PERS_CHANNEL_SIZE + 1, in % PERS_CHANNEL_SIZE);
  } else {
    std::snprintf(text, sizeof text, "file offset %d", offset);
  }
  return text;
}

// Turns `want` (the personality as the builders left it) into what the
// conversion of its image gives, by every rule above.
inline void apply(PersonalityFile& want, const PersonalityFile& back) {
  // The rules run in table order and each sees the changes of those before it. Moving one can
  // change the result, as with the channel count, which follows the clearing of unused slots.
  for (const Rule& rule : RULES) rule.apply(want, back);
}

// The first byte where two personalities differ, as text; "" when equal.
inline std::string first_difference(const PersonalityFile& want, const PersonalityFile& back) {
  // Meant for a `want` that has already been through apply(); otherwise the first difference by
  // design hides everything behind it. Only the first differing byte is named.
  const uint8_t* w = personality_bytes(want);
  const uint8_t* g = personality_bytes(back);
  for (int k = 0; k < PERS_SIZE; k++)
    if (w[k] != g[k])
      return field_of(k) + " is " + std::to_string(int(g[k])) + ", want " +
             std::to_string(int(w[k]));
  return "";
}

}  // namespace by_design
