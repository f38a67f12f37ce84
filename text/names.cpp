/*
 * Writes the comment lines that explain the keys of the text form. The meanings are kept here
 * under section.key names, while the allowed values are asked from the rule functions, so a
 * changed limit shows up without an edit here. text_keys_comment builds the block for one section
 * or for the channel line, and text_with_key_comments copies a text and puts each block above the
 * place it explains.
 */
#include "text/names.h"

#include <algorithm>
#include <cstring>

#include "data/encoding.h"
#include "text/channel.h"
#include "text/layout.h"
#include "text/value.h"

namespace {

// The name carries the section because a key alone is not unique: enabled occurs in dtmf, scan and
// kostar.
struct Meaning {
  const char* name;  // section.key
  const char* text;
};

// The report's own label in parentheses where it has one.
constexpr Meaning MEANINGS[] = {
    {"radio.serial", "serial number text (Serial)"},
    {"radio.programmed_date", "last programmed date; kept in the file only"},
    {"radio.revision", "software revision shown with the date; file only"},
    {"radio.min_volume", "minimum volume (Min Volume)"},
    {"radio.channel_count", "channels radread converted; for information"},
    {"radio.powerup_mode", "power-up mode, used when powerup_programmed"},
    {"radio.powerup_channel", "power-up channel, used when powerup_programmed"},
    {"radio.powerup_programmed", "power-up channel programmed; false: selected (Powr Up)"},
    {"radio.powerup_keypad", "keypad enabled at power-up (Pwr Up Keypad)"},
    {"radio.powerup_beep", "beep at power-up (Pwr Up Beep)"},
    {"radio.tx_busy_disabled", "no transmit on a busy channel (Ch Bsy TX Dis)"},
    {"radio.top_button_disabled", "top button disabled (Top Button Dis)"},
    {"radio.home_radio_wide", "one home channel for the radio; false: one per mode (Home Ch)"},
    {"radio.home_mode", "home mode, with a radio-wide home channel"},
    {"radio.last_record_bit1", "a bit radread found in the radio; not written back"},
    {"radio.last_record_bit0", "a bit radread found in the radio; not written back"},
    {"radio.text", "7 lines of radio text; kept in the file only"},
    {"modes.home_channel", "home channel of each mode (the first: the radio-wide one)"},
    {"modes.p1_channel", "priority-1 scan channel of each mode (P1 Ch)"},
    {"modes.p2_channel", "priority-2 scan channel of each mode (P2 Ch)"},
    {"modes.dtmf", "DTMF in the mode"},
    {"modes.group2", "Type 99 tone group 2; false: group 1 (Group)"},
    {"modes.quick_call", "quick call (Quik)"},
    {"modes.ko_format", "KO format; false: Type 99 format (KO Fmt)"},
    {"modes.with_cg", "Type 99 with channel guard (w/CG)"},
    {"modes.super_decode", "super decode, KO format only (Super)"},
    {"modes.group_decode", "group decode (Grp dec)"},
    {"modes.individual_call", "individual call (Indv)"},
    {"dtmf.enabled", "DTMF on (in the modes of modes.dtmf)"},
    {"dtmf.audible", "audible tones"},
    {"dtmf.digit_length_ms", "0-9 tone length"},
    {"dtmf.star_length_ms", "*,# tone length"},
    {"dtmf.pause_delay_ms", "pause delay"},
    {"dtmf.start_delay_ms", "start delay"},
    {"dtmf.interdigit_ms", "interdigit delay"},
    {"dtmf.phones", "the 10 phone numbers"},
    {"scan.enabled", "scan on"},
    {"scan.with_guard", "scan with channel guard (W/Chan Guard)"},
    {"scan.resume_after_tx", "scan resumes after transmitting (Resume After Tx)"},
    {"scan.fixed_list", "fixed scan list (Fixed List)"},
    {"scan.further", "a further scan bit of the radio; not written back"},
    {"scan.p1_fixed", "priority-1 programming fixed; false: by keypad"},
    {"scan.p1_selected", "priority-1 channel selected; false: programmed"},
    {"scan.hang_delay_s", "receive hang delay (Rx Hang Delay)"},
    {"scan.resume_delay_s", "resume delay"},
    {"kostar.enabled", "KO Star on; a channel's ko takes effect only then"},
    {"kostar.emergency_key", "emergency key on"},
    {"kostar.lock_emergency", "lock on the emergency channel"},
    {"kostar.emergency_programmed", "emergency channel programmed; false: selected"},
    {"kostar.emergency_home_key", "emergency from the home key"},
    {"kostar.emergency_channel", "emergency channel"},
    {"kostar.emergency_mode", "emergency mode (a scan radio uses 1)"},
    {"kostar.id", "the radio's KO Star ID"},
    {"kostar.start_delay_ms", "start delay"},
    {"type99.group1_hz", "tones A, B, C, D of group 1"},
    {"type99.group2_hz", "tones A, B, C, D of group 2"},
    {"tq.cue_bytes", "the 8 RXN cue bytes"},
    {"tq.data_delay_ms", "additional data delay"},
};

}  // namespace

// A linear search for an exact, case-sensitive match. The result points to a string literal, so it
// stays valid and needs no freeing.
const char* text_field_meaning(const char* section, const char* key) {
  const std::string name = std::string(section) + "." + key;
  for (const Meaning& m : MEANINGS)
    if (name == m.name) return m.text;
  // A field with no row in MEANINGS ends up here, and its comment line then shows the key and the
  // allowed values with an empty meaning between them.
  return "";
}

std::string text_keys_comment(int s, int range) {
  std::string out;
  // Appends one comment line to out, with the key padded to width so that the meanings line up.
  auto line = [&](const std::string& key, size_t width, const std::string& meaning,
                  const std::string& allowed) {
    // The size test matters because both numbers are unsigned: a key longer than width would
    // otherwise wrap to a huge count of spaces.
    out += "# " + key + std::string(width > key.size() ? width - key.size() : 0, ' ') + "  " +
           meaning + "; " + allowed + "\n";
  };
  if (s < 0) {
    out += "# Each channel is one line of these keys:\n";
    for (int k = 0; k < CK_COUNT; k++) {
      // The text's own spelling where it differs from a typed cell's.
      std::string rule = text_channel_rule(range, k);
      // Relies on the boolean keys standing together in enum ChannelKey, from CK_TNE to CK_TQ.
      if (k >= CK_TNE && k <= CK_TQ) rule = "true or false";
      if (k == CK_TX) rule = frequency_band_rule(range, 1) + ", or 0 for receive only";
      if (k == CK_TA || k == CK_RA) rule = "\"00\" to \"FF\"";
      if (k == CK_TX_GUARD || k == CK_RX_GUARD) rule = "\"None\", a digital code \"023\", \"I023\", or a tone \"67.0\" to \"254.1\"";
      // 8 is the length of the longest channel keys, tx_guard and rx_guard.
      line(CHANNEL_KEYS[k], 8, text_channel_meaning(k), rule);
    }
    return out;
  }
  // Negative numbers were handled above, so past this line s is a valid index. A number too high
  // gives an empty string.
  if (s >= TEXT_SECTION_COUNT) return out;
  const TextSection& section = TEXT_SECTIONS[s];
  size_t width = 0;
  for (int f = 0; f < section.count; f++)
    width = std::max(width, std::strlen(section.fields[f].key));
  for (int f = 0; f < section.count; f++) {
    const TextField& field = section.fields[f];
    // Element 1 stands for the whole list, since all elements of a field share one set of limits;
    // 0 marks a field with a single value.
    const TextValueName name{&section, &field, text_field_elements(field) > 1 ? 1 : 0};
    std::string allowed = text_value_rule(name);
    // For a Type 99 group, which has four tones, the rule is preceded by "4 values, each".
    if (name.element) allowed = std::to_string(text_field_elements(field)) + " values, each " + allowed;
    line(field.key, width, text_field_meaning(section.name, field.key), allowed);
  }
  return out;
}

// The lines of the text are copied unchanged and only comments are added. Run it once per text:
// the headers still match in its own output, so a second run would add every block again.
std::string text_with_key_comments(const std::string& text, int range) {
  std::string out;
  // Set at the first channel list, so later lists get no second explanation.
  bool channels_told = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // end is moved past the newline, so each line keeps its own and start always advances. A last
    // line without a newline runs to the end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    for (int s = 0; s < TEXT_SECTION_COUNT; s++) {
      // Built piece by piece: "x" + string trips a false -Wrestrict at -O3.
      std::string header("[");
      header.append(TEXT_SECTIONS[s].name).append("]\n");
      // The whole line must match, newline included. A header with trailing spaces, a comment or a
      // carriage return gets no block.
      if (line == header) out += text_keys_comment(s, range);
    }
    // rfind with position 0 tests only the start of the line, so an indented list does not count.
    if (!channels_told && line.rfind("channels = [", 0) == 0) {
      out += text_keys_comment(-1, range);
      channels_told = true;
    }
    out += line;
    start = end;
  }
  return out;
}
