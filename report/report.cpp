/*
 * Turns a PersonalityFile into a plain-text report and supplies the date printed at its top.
 * report_print has print_all write the report into a memory stream, then copies it to the caller's
 * stream one character at a time through printable, which replaces control characters. print_all
 * builds one Printer and passes it to the section functions in page order; they share no other
 * state and read the personality through its accessors. The system flag, fetched once in
 * print_all, selects between two layouts in most sections. Write errors are not checked line by
 * line but collected at the end from the streams.
 */
#include "report/report.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "data/encoding.h"
#include "data/radio_model.h"

namespace {

// Per-mode DTMF labels in the order they are printed, with their mode.
struct DtmfLabel {
  const char* label;
  int mode;
};
// Two printed rows, odd modes first and then even ones. The line break sits in the label that
// starts a row, so reordering the entries also means moving the "\n".
const DtmfLabel DTMF_LABELS[8] = {
    {"\n   Mode 1: ", 1}, {"   Mode 3: ", 3}, {"   Mode 5: ", 5}, {"   Mode 7: ", 7},
    {"\n   Mode 2: ", 2}, {"   Mode 4: ", 4}, {"   Mode 6: ", 6}, {"   Mode 8: ", 8},
};

// The frequency context of the channel listing: texts of the range.
struct FrequencyContext {
  int range;
  const char* band;
  const char* text;
};

// The range comes from the file and may lie outside FREQ_RANGES, so it is checked before it is
// used as an index. An invalid range still gives a usable context: the texts say so, and the
// number is kept because print_channel passes it to frequency_of_word.
FrequencyContext frequency_context(int range) {
  if (freq_range_valid(range))
    return FrequencyContext{range, FREQ_RANGES[range].band, FREQ_RANGES[range].text};
  return FrequencyContext{range, "not defined", "no such frequency range"};
}

// "No " is padded to the width of "Yes", so that whatever follows on the same line starts in the
// same column for both answers.
const char* yes_no(unsigned set) { return set ? "Yes" : "No "; }
char y_n(unsigned set) { return set ? 'Y' : 'N'; }

// Bundles the output stream with read access to one personality, so that the section functions
// need a single argument. It holds a reference to the personality and does not close the stream;
// both must outlive it.
class Printer {
 public:
  Printer(FILE* stream, const PersonalityFile& pf) : out(stream), pf_(pf) {}

  void text(const char* s) { std::fputs(s, out); }
  unsigned byte(int offset) const { return personality_byte(pf_, offset); }
  unsigned word(int offset) const { return personality_word(pf_, offset); }
  unsigned bit(const BitField& field) const { return personality_bits(pf_, field); }
  // Modes are counted from 1 here, as in the report, while arrays such as pf.modes are indexed
  // from 0.
  unsigned mode_bit(int offset, int mode) const {
    return unsigned(personality_mode_bit(pf_, offset, mode));
  }
  const PersonalityFile& pf() const { return pf_; }

  FILE* out;

 private:
  const PersonalityFile& pf_;
};

void print_identity(Printer& p, const char* name, const ReportDate& date,
                    const FrequencyContext& fc) {
  // The year is printed as the bare count since 1900, without a century: 1996 appears as 96.
  std::fprintf(p.out, "\nDate: %d-%d-%d", date.month, date.day, date.years_since_1900);
  // A type byte without a known model leaves the radio type out of the line; the rest of the
  // heading is printed as usual.
  if (const RadioModel* model = radio_model(int(p.byte(PF_RADIO_TYPE))))
    std::fprintf(p.out, "\t    Radio type: %s", model->name);
  std::fprintf(p.out, "\n\t  Freq. range: %s - %s", fc.band, fc.text);
  std::fprintf(p.out, "\n\nPersonality: %s", name);
  p.text("\n");
  char date_text[PF_PROGRAMMED_DATE_TEXT.size];
  char revision[PF_REVISION_TEXT.size];
  // The programmed date decides for both texts: when it is empty, the revision is neither fetched
  // nor printed, even if the file holds one.
  if (personality_text(p.pf(), PF_PROGRAMMED_DATE_TEXT, date_text) > 0) {
    personality_text(p.pf(), PF_REVISION_TEXT, revision);
    std::fprintf(p.out, "\nLast programmed date:  %s", date_text);
    std::fprintf(p.out, "          Software Revision: %s", revision);
  }
  p.text("\n");
}

void print_radio_text(Printer& p) {
  p.text("\nRadio Text");
  char line[PF_RADIO_TEXT_SIZE];
  for (int l = 1; l <= PF_RADIO_TEXT_LINES; ++l)
    if (personality_text(p.pf(), pf_radio_text_line(l), line) > 0)
      std::fprintf(p.out, "\n   %s", line);
  p.text("\n");
}

// A system personality gets additional mode details, and its home channel is either one for the
// whole radio or one per mode. The flag radio_wide is read up front because both the "Home Ch"
// label and the table at the end depend on it.
void print_radio_options(Printer& p, int system) {
  char serial[PF_SERIAL_TEXT.size];
  personality_text(p.pf(), PF_SERIAL_TEXT, serial);
  int radio_wide = int(p.bit(PF_HOME_RADIO_WIDE));
  p.text("\nRadio Options");
  std::fprintf(p.out, "\n   Serial : %s", serial);
  if (system) {
    p.text("       Home Ch: ");
    p.text(radio_wide ? "Radio" : "Mode");
  }
  std::fprintf(p.out, "\n\n   Pwr Up Keypad: %c", y_n(p.bit(PF_POWERUP_KEYPAD)));
  std::fprintf(p.out, "      Ch Bsy TX Dis: %c", y_n(p.bit(PF_TX_BUSY_DISABLED)));
  std::fprintf(p.out, "\n     Pwr Up Beep: %c", y_n(p.bit(PF_POWERUP_BEEP)));
  std::fprintf(p.out, "     Top Button Dis: %c", y_n(p.bit(PF_TOP_BUTTON_DISABLED)));
  std::fprintf(p.out, "\n      Min Volume: %u", p.byte(PF_MIN_VOLUME));

  p.text("\n\n   Powr Up: ");
  if (p.bit(PF_POWERUP_PROGRAMMED)) {
    p.text("Programmed");
    if (system) std::fprintf(p.out, "    Mode : %u", p.byte(PF_POWERUP_MODE));
    std::fprintf(p.out, "     Ch: %u", p.byte(PF_POWERUP_CHANNEL));
  } else {
    p.text("Selected");
  }

  // The same bytes are read in three ways. Without modes, the first byte at PF_HOME_CHANNELS is
  // the home channel; radio-wide, that byte is joined by a home mode; otherwise eight consecutive
  // bytes hold one channel for each mode, mode 1 first.
  if (!system) {
    std::fprintf(p.out, "\n   Home Ch: %u", p.byte(PF_HOME_CHANNELS));
  } else if (radio_wide) {
    std::fprintf(p.out, "\n   Home Ch: %u", p.byte(PF_HOME_CHANNELS));
    std::fprintf(p.out, "        Home Mode: %u", p.byte(PF_HOME_MODE));
  } else {
    p.text("\n");
    p.text("\n   Mode Ch   Mode Ch   Mode Ch   Mode Ch");
    std::fprintf(p.out, "\n    1 - %2u    2 - %2u    3 - %2u    4 - %2u", p.byte(PF_HOME_CHANNELS),
                 p.byte(PF_HOME_CHANNELS + 1), p.byte(PF_HOME_CHANNELS + 2),
                 p.byte(PF_HOME_CHANNELS + 3));
    std::fprintf(p.out, "\n    5 - %2u    6 - %2u    7 - %2u    8 - %2u",
                 p.byte(PF_HOME_CHANNELS + 4), p.byte(PF_HOME_CHANNELS + 5),
                 p.byte(PF_HOME_CHANNELS + 6), p.byte(PF_HOME_CHANNELS + 7));
  }
  p.text("\n");
}

// Tones are stored in tenths of a hertz: 1000 becomes 100.0. Groups count from 1, but the tone
// index k runs from 0 (tone A) to 3 (tone D).
double tone_hz(Printer& p, int group, int k) {
  return double(personality_tone(p.pf(), group, k)) / 10.0;
}

void print_type99_system(Printer& p) {
  p.text("\nType 99 Data");
  for (int group = 1; group <= 2; ++group) {
    std::fprintf(p.out, "\n   Group %d - Tones: ", group);
    std::fprintf(p.out, "  A: %5.1f  B: %5.1f  C: %5.1f  D: %5.1f", tone_hz(p, group, 0),
                 tone_hz(p, group, 1), tone_hz(p, group, 2), tone_hz(p, group, 3));
  }
  p.text("\n\nMode     Group    KO Fmt    w/CG    Quik    Super");
  p.text("    Indv    Grp dec");
  for (int m = 1; m <= PERS_MODES; ++m) {
    // A mode's group is a single bit, clear for group 1 and set for group 2, matching the two tone
    // lines above the table. The gaps in the format line up with the heading text, so the two have
    // to change together.
    std::fprintf(p.out,
                 "\n %u         %c        %c        %c       %c        %c        %c        %c",
                 unsigned(m), p.mode_bit(PF_MODE_GROUP, m) ? '2' : '1',
                 y_n(p.mode_bit(PF_MODE_KOFMT, m)), y_n(p.mode_bit(PF_MODE_WCG, m)),
                 y_n(p.mode_bit(PF_MODE_QUIK, m)), y_n(p.mode_bit(PF_MODE_SUPER, m)),
                 y_n(p.mode_bit(PF_MODE_INDV, m)), y_n(p.mode_bit(PF_MODE_GRPDEC, m)));
  }
  p.text("\n");
}

// The layout without modes: the options come from the bits of mode 1 and the tones from group 1.
// With the KO format there are four tones and the Super Decode line; without it, tone D is left
// out and Quick Call takes that line.
void print_type99_scan(Printer& p) {
  unsigned ko_format = p.mode_bit(PF_MODE_KOFMT, 1);
  p.text("\nType 99 Data");
  std::fprintf(p.out, "\n   KO Format: %s", yes_no(ko_format));
  std::fprintf(p.out, "\t\tT99 w/CG: %s", yes_no(p.mode_bit(PF_MODE_WCG, 1)));
  if (ko_format) {
    std::fprintf(p.out, "\n\n   Tones - A: %4.1f   B: %4.1f   C: %4.1f   D: %4.1f",
                 tone_hz(p, 1, 0), tone_hz(p, 1, 1), tone_hz(p, 1, 2), tone_hz(p, 1, 3));
    std::fprintf(p.out, "\n\n   Super Decode:  %s", yes_no(p.mode_bit(PF_MODE_SUPER, 1)));
  } else {
    std::fprintf(p.out, "\n\n   Tones - A: %4.1f   B: %4.1f   C: %4.1f", tone_hz(p, 1, 0),
                 tone_hz(p, 1, 1), tone_hz(p, 1, 2));
    std::fprintf(p.out, "\n\n   Quick Call  :  %s", yes_no(p.mode_bit(PF_MODE_QUIK, 1)));
  }
  std::fprintf(p.out, "\t\tIndivid Call:  %s", yes_no(p.mode_bit(PF_MODE_INDV, 1)));
  std::fprintf(p.out, "\n   Group Decode:  %s", yes_no(p.mode_bit(PF_MODE_GRPDEC, 1)));
  p.text("\n");
}

// Only the per-mode answers depend on DTMF being enabled. Timings and phone numbers are printed in
// either case, so what is stored stays visible while the function is off.
void print_dtmf(Printer& p) {
  p.text("\nDtmf Options");
  p.text("\n   Dtmf  : ");
  if (p.bit(PF_DTMF_ENABLED)) {
    p.text("Enabled");
    for (const DtmfLabel& label : DTMF_LABELS) {
      p.text(label.label);
      p.text(yes_no(p.mode_bit(PF_DTMF_MODES, label.mode)));
    }
  } else {
    p.text("Disabled");
  }
  p.text("\n");
  std::fprintf(p.out, "\n   Audible tones    : %s", yes_no(p.bit(PF_DTMF_AUDIBLE)));
  std::fprintf(p.out, "            Dtmf start delay : %4u Msecs", p.word(PF_DTMF_START_DELAY));
  // Tone lengths are stored in half milliseconds, hence the division by 2 and the one decimal: 201
  // is printed as 100.5. The delays are whole milliseconds and are printed as they are.
  std::fprintf(p.out, "\n   0-9 Tone length  : %5.1f Msecs",
               double(p.word(PF_DTMF_DIGIT_LENGTH)) / 2.0);
  std::fprintf(p.out, "\t   Dtmf pause delay : %4u Msecs", p.word(PF_DTMF_PAUSE_DELAY));
  std::fprintf(p.out, "\n   *,# Tone length  : %5.1f Msecs",
               double(p.word(PF_DTMF_STAR_LENGTH)) / 2.0);
  std::fprintf(p.out, "\t   Interdigit delay : %4u Msecs", p.word(PF_DTMF_INTERDIGIT));
  p.text("\n");

  p.text("\n      Phone Numbers");
  p.text("\t\t\t  Phone Numbers");
  // All numbers are fetched first because each printed row needs two of them. The rows below name
  // phone[0] to phone[9] directly, so PF_PHONE_COUNT cannot drop below ten, and a larger count
  // would need more rows.
  char phone[PF_PHONE_COUNT][PF_PHONE_SIZE];
  for (int n = 1; n <= PF_PHONE_COUNT; ++n)
    personality_text(p.pf(), pf_phone_text(n), phone[n - 1]);
  std::fprintf(p.out, "\n   1 %-31s    2 %-31s", phone[0], phone[1]);
  std::fprintf(p.out, "\n   3 %-31s    4 %-31s", phone[2], phone[3]);
  std::fprintf(p.out, "\n   5 %-31s    6 %-31s", phone[4], phone[5]);
  std::fprintf(p.out, "\n   7 %-31s    8 %-31s", phone[6], phone[7]);
  std::fprintf(p.out, "\n   9 %-31s   10 %-31s", phone[8], phone[9]);
  p.text("\n");
}

// The emergency lines are nested: the home key, lock and channel lines appear only when the
// emergency key is enabled, and a channel number only when that channel is programmed. A system
// personality shows the mode beside it.
void print_kostar(Printer& p, int system) {
  p.text("\nKO Star Options");
  std::fprintf(p.out, "\n   KO Star             : %s",
               p.bit(PF_KOSTAR_ENABLED) ? "Enabled" : "Disabled");
  std::fprintf(p.out, "      ID: %6u", p.word(PF_KOSTAR_ID));
  std::fprintf(p.out, "\n   Start Delay         : %3u Msecs", p.word(PF_KOSTAR_DELAY));
  p.text("\n   Emergency Key       : ");
  if (p.bit(PF_EMERGENCY_KEY)) {
    p.text("Enabled");
    std::fprintf(p.out, "\n   Emerg from Home Key : %s", yes_no(p.bit(PF_EMERGENCY_HOME_KEY)));
    std::fprintf(p.out, "\n   Lock on Emerg Chan  : %s", yes_no(p.bit(PF_LOCK_EMERGENCY)));
    p.text("\n   Emergency Channel   : ");
    if (p.bit(PF_EMERGENCY_PROGRAMMED)) {
      p.text("Programmed");
      if (system) {
        std::fprintf(p.out, "\n   Mode : %1u", p.byte(PF_EMERGENCY_MODE));
        std::fprintf(p.out, "    Channel : %2u", p.byte(PF_EMERGENCY_CHANNEL));
      } else {
        std::fprintf(p.out, "\n   Channel             : %2u", p.byte(PF_EMERGENCY_CHANNEL));
      }
    } else {
      p.text("Selected");
    }
  } else {
    p.text("Disabled");
  }
  p.text("\n");
}

// Reads eight consecutive bytes, so the byte at offset + m - 1 belongs to mode m; `which` is the
// digit in the row's label.
void print_channel_row(Printer& p, char which, int offset) {
  std::fprintf(p.out, "\n   P%c Ch    %2u %2u %2u %2u %2u %2u %2u %2u", which, p.byte(offset),
               p.byte(offset + 1), p.byte(offset + 2), p.byte(offset + 3), p.byte(offset + 4),
               p.byte(offset + 5), p.byte(offset + 6), p.byte(offset + 7));
}

void print_scan(Printer& p, int system) {
  p.text("\nScan Options");
  std::fprintf(p.out, "\n   Scan           : %s", p.bit(PF_SCAN_ENABLED) ? "Enabled" : "Disabled");
  // The two formats differ only in their padding, which keeps the second column aligned in each
  // layout. Both must take the same argument.
  std::fprintf(p.out, system ? "       W/Chan Guard: %s" : "     W/Chan Guard: %s",
               yes_no(p.bit(PF_SCAN_WITH_GUARD)));
  std::fprintf(p.out, "\n   Fixed List     : %s", yes_no(p.bit(PF_SCAN_FIXED_LIST)));
  // Both scan delays are stored in tenths of a second: 25 is printed as 2.5.
  std::fprintf(
      p.out,
      system ? "         Rx Hang Delay :  %3.1f Secs" : "         Rx Hang Delay:  %3.1f Secs",
      double(p.word(PF_RX_HANG_DELAY)) / 10.0);
  p.text("\n   Resume After Tx: ");
  if (p.bit(PF_SCAN_RESUME_AFTER_TX)) {
    p.text("Yes");
    std::fprintf(
        p.out,
        system ? "           Resume Delay: %4.1f Secs" : "          Resume Delay: %4.1f Secs",
        double(p.word(PF_RESUME_DELAY)) / 10.0);
  } else {
    p.text("No ");
  }
  p.text("\n\n   P1 Channel     : ");
  // When P1 is selected at the radio, no stored P1 channel is shown and P2 stands alone. When it
  // is programmed, both are listed, as a row over the eight modes for a system personality and as
  // single numbers otherwise.
  if (p.bit(PF_SCAN_P1_SELECTED)) {
    p.text("Selected");
    if (system) {
      p.text("\n\n   Mode      1  2  3  4  5  6  7  8");
      print_channel_row(p, '2', PF_PRIORITY2);
    } else {
      std::fprintf(p.out, "\n\n   P2 Channel : %3u", p.byte(PF_PRIORITY2));
    }
  } else {
    p.text("Programmed");
    std::fprintf(p.out, "\n   P1 Programming : %s", p.bit(PF_SCAN_P1_FIXED) ? "Fixed" : "Keypad");
    if (system) {
      p.text("\n\n   Mode      1  2  3  4  5  6  7  8");
      print_channel_row(p, '1', PF_PRIORITY1);
      print_channel_row(p, '2', PF_PRIORITY2);
    } else {
      std::fprintf(p.out, "\n\n   P1 Channel     : %3u", p.byte(PF_PRIORITY1));
      std::fprintf(p.out, "\n   P2 Channel     : %3u", p.byte(PF_PRIORITY2));
    }
  }
  p.text("\n\n");
}

void print_tq_options(Printer& p) {
  p.text("\nTQ Options");
  // The stored word is unsigned, but this delay may be negative. The cast to 16 bits brings the
  // sign back: 0xFFF6 is printed as -10, not 65526.
  std::fprintf(p.out, "\n   Additional Data Delay: %4d Msecs", int(int16_t(p.word(PF_DATA_DELAY))));
  p.text("\n   RXN Cue Bytes\n");
  for (int i = 0; i < PF_CUE_COUNT; ++i) {
    // Room for two hex digits and the terminator; the mask keeps the value within two digits.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", p.byte(PF_CUE_BYTES + i) & 0xFFu);
    std::fprintf(p.out, "   %3s", hex);
  }
  p.text("\n");
}

// Formats a channel guard by its kind: digital codes get at least three digits (23 gives "023"),
// tones are in tenths of a hertz (1000 gives "100.0"), and any kind not named here is shown as "I"
// and its number. The value is ignored for GUARD_NONE.
void guard_text(int kind, unsigned value, char* out, size_t size) {
  switch (kind) {
    case GUARD_NONE: std::snprintf(out, size, "None"); break;
    case GUARD_DIGITAL: std::snprintf(out, size, "%03u", value); break;
    case GUARD_TONE: std::snprintf(out, size, "%.1f", double(value) / 10.0); break;
    default: std::snprintf(out, size, "I%u", value); break;
  }
}

void print_channel(Printer& p, const FrequencyContext& fc, int number,
                   const PersonalityChannel& ch) {
  unsigned tx_code = channel_tx_code(ch);
  // A transmit code of 0 means there is no transmit frequency and is shown as zero instead of
  // being converted. The receive code is converted without such a test.
  double tx = tx_code == 0 ? 0.0 : frequency_of_word(fc.range, tx_code);
  double rx = frequency_of_word(fc.range, channel_rx_code(ch));
  char tx_guard[16], rx_guard[16], ta[3], ra[3], name[PCH_NAME_SIZE];
  guard_text(channel_tx_guard_kind(ch), channel_tx_guard_value(ch), tx_guard, sizeof tx_guard);
  guard_text(channel_rx_guard_kind(ch), channel_rx_guard_value(ch), rx_guard, sizeof rx_guard);
  std::snprintf(ta, sizeof ta, "%02X", channel_ta(ch) & 0xFFu);
  std::snprintf(ra, sizeof ra, "%02X", channel_ra(ch) & 0xFFu);
  channel_name(ch, name);
  // The arguments follow the column headings written by print_channels, so a column added here
  // needs its heading there. The receive frequency and guard go on a second line, under the
  // transmit ones.
  std::fprintf(
      p.out, "\n%2d  %-9.5f  %6s   %-3u  %c  %c   %c   %c  %c   %c   %c  %c  %2u %3s %3s %7s",
      number, tx, tx_guard, channel_cct(ch), y_n(channel_bits(ch, PCH_TNE)),
      y_n(channel_bits(ch, PCH_HI)), y_n(channel_bits(ch, PCH_KOSTAR)),
      y_n(channel_bits(ch, PCH_SCN)), y_n(channel_bits(ch, PCH_OS)), y_n(channel_bits(ch, PCH_LIT)),
      y_n(channel_bits(ch, PCH_T99)), y_n(channel_bits(ch, PCH_TQ)), channel_key(ch), ta, ra, name);
  std::fprintf(p.out, "\n    %-9.5f  %6s", rx, rx_guard);
}

void print_channels(Printer& p, const FrequencyContext& fc, int system) {
  const PersonalityFile& pf = p.pf();
  p.text("\nChannel Data");
  for (int m = 1; m <= PERS_MODES; ++m) {
    // A receive code of 0 in a mode's first channel ends the listing, so modes behind a gap are
    // not printed: with mode 3 empty, mode 4 is not reached. Mode 1 is exempt, so even an empty
    // personality gets a channel table.
    if (m > 1 && channel_rx_code(pf.modes[m - 1].channels[0]) == 0) break;
    if (system) {
      char name[PERS_MODE_NAME_SIZE];
      personality_text(pf, pf_mode_name_text(m), name);
      std::fprintf(p.out, "\n\n   Mode: %d  %7s", m, name);
    }
    p.text("\n\n    Frequency  Chan Grd ");
    p.text("------------Channel Options------------");
    p.text("\nCh    Tx/Rx     Tx/Rx   ");
    p.text("Cct Tne Hi Ko* Scn Os Lit T99 Tq Key Ta  Ra  Name\n");
    for (int c = 1; c <= PERS_CHANNELS; ++c) {
      const PersonalityChannel& ch = pf.modes[m - 1].channels[c - 1];
      // The same rule within a mode: channel 1 is printed whatever it holds, and the first later
      // channel without a receive code ends the table.
      if (c > 1 && channel_rx_code(ch) == 0) break;
      print_channel(p, fc, c, ch);
    }
  }
  p.text("\n\n\t\t\t   * * * * End of Data * * * *");
}

}  // namespace

// Fills *date from TQ_REPORT_DATE when that holds a usable date, else from the local clock. It is
// preset to 1 January 1970, which is what remains when the function returns 0, so a caller that
// ignores the result still has a printable date.
int report_today(ReportDate* date) {
  *date = ReportDate{1, 1, 70};
  const char* fixed = std::getenv("TQ_REPORT_DATE");
  if (fixed) {
    int year = 0, month = 0, day = 0;
    // Catches anything after the day: "2001-02-03" converts three fields and is accepted, while
    // "2001-02-03x" converts four and falls through to the clock.
    char tail = 0;
    if (std::sscanf(fixed, "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3 && year >= 1900 &&
        month >= 1 && month <= 12 && day >= 1 && day <= 31) {
      *date = ReportDate{month, day, year - 1900};
      return 1;
    }
  }
  std::time_t now = std::time(nullptr);
  std::tm local;
  if (now == std::time_t(-1) || !localtime_r(&now, &local)) return 0;
  *date = ReportDate{local.tm_mon + 1, local.tm_mday, local.tm_year};
  return 1;
}

namespace {

// A control character from the file (a damaged text field, say) reaches
// the output as '?', so a report shown on a terminal cannot move its cursor
// or change its state; the report's own tabs, line ends and form feeds stay.
char printable(unsigned char c) {
  if (c == '\t' || c == '\n' || c == '\f') return char(c);
  // Covers the control codes below space, DEL and the range 0x80 to 0x9F, which some terminals
  // also obey. The parameter is unsigned so that bytes from 0x80 up compare as positive numbers.
  // One character replaces one, so columns keep their width.
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return '?';
  return char(c);
}

// Declared ahead because report_print calls it before its definition further down.
int print_all(FILE* out, const PersonalityFile& pf, const char* name, const ReportDate& date);

}  // namespace

// Builds the whole report in memory before any of it reaches `out`, so a failure while composing
// leaves `out` unwritten. The file name passes through the same filter as the personality's texts.
// The stream stays open for the caller, who may append to it.
int report_print(FILE* out, const PersonalityFile& pf, const char* name, const ReportDate& date) {
  char* text = nullptr;
  size_t length = 0;
  FILE* buffer = open_memstream(&text, &length);
  if (buffer == nullptr) return 0;
  int ok = print_all(buffer, pf, name, date);
  // Closing comes first in the expression so that it happens even after a failed print_all. It
  // also brings `text` and `length` up to date, so neither may be read before this.
  ok = std::fclose(buffer) == 0 && ok;
  for (size_t i = 0; ok && i < length; i++)
    ok = std::fputc(printable((unsigned char)text[i]), out) != EOF;
  // The memory stream leaves its buffer to the caller, so it is freed here on success and failure
  // alike.
  std::free(text);
  // The flush brings out errors that buffering had hidden, such as a full disk, while they can
  // still be returned as 0.
  return ok && std::fflush(out) == 0 && !std::ferror(out);
}

namespace {

// Sets the order of the sections. The Type 99 part has a form for each layout, and the DTMF part,
// phone numbers included, is printed for system personalities alone. Form feeds before and after
// the channel listing put it on pages of its own.
int print_all(FILE* out, const PersonalityFile& pf, const char* name, const ReportDate& date) {
  Printer p(out, pf);
  int system = personality_is_system(pf);
  FrequencyContext fc = frequency_context(personality_range(pf));
  print_identity(p, name, date, fc);
  print_radio_text(p);
  print_radio_options(p, system);
  if (system)
    print_type99_system(p);
  else
    print_type99_scan(p);
  if (system) print_dtmf(p);
  print_kostar(p, system);
  print_scan(p, system);
  print_tq_options(p);
  p.text("\f");
  print_channels(p, fc, system);
  p.text("\f");
  return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace
