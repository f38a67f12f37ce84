// The read-back check: build, convert back, compare, and say why.
#include "compare/readback.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "compare/compare.h"
#include "data/encoding.h"
#include "data/service.h"
#include "reader/convert.h"
#include "text/layout.h"
#include "writer/build.h"

namespace {

// The standard channel-guard tones, tenths of a hertz.
constexpr unsigned STANDARD_TONES[] = {
    670,  693,  719,  744,  770,  797,  825,  854,  885,  915,  948,  974,  1000,
    1035, 1072, 1109, 1148, 1188, 1230, 1273, 1318, 1365, 1413, 1462, 1514, 1567,
    1598, 1622, 1655, 1679, 1713, 1738, 1773, 1799, 1835, 1862, 1899, 1928, 1966,
    1995, 2035, 2065, 2107, 2181, 2257, 2291, 2336, 2418, 2503, 2541,
};

// Factory tracking points: a level in the middle of each range.
constexpr uint8_t FACTORY_LEVEL[SERVICE_LEVEL_COUNT] = {0xC0, 0x40, 0x10, 0x80, 0x05};

bool is_code(const std::string& s) {
  // Exactly three octal digits; an inverted code with its leading I, or a tone, does not pass.
  return s.size() == 3 && s.find_first_not_of("01234567") == std::string::npos;
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  // The length is tested first because the subtraction is unsigned and would wrap for a string
  // shorter than the tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The name of a change without the mode's name ("mode 2 \"EMS\" channel 3
// rx" -> "mode 2 channel 3 rx"): the places of a text go by number.
std::string plain_name(const std::string& name) {
  const size_t quote = name.find('"');
  // Only names that begin with "mode " and hold a quoted part are cut; others are returned
  // unchanged.
  if (name.compare(0, 5, "mode ") != 0 || quote == std::string::npos) return name;
  const size_t end = name.find('"', quote + 1);
  if (end == std::string::npos) return name;
  // In the example above the quotes are at 7 and 11: the first 6 characters, "mode 2", are joined
  // to " channel 3 rx". Taking one less than the quote's position drops the space before it.
  return name.substr(0, quote - 1) + name.substr(end + 1);
}

// The tests run from the particular to the general, and the last branch words whatever is left.
// `was` is what the personality asks for, `is` what came back.
ReadbackNote note_of(const Change& change, const PersonalityFile& back) {
  const std::string name = plain_name(change.name);
  const std::string& was = change.before;
  const std::string& is = change.after;
  std::string text;
  // "I023" against "023" matches here: four characters, a leading I, and the rest equal to what
  // came back.
  if (ends_with(name, "_guard") && was.size() == 4 && was[0] == 'I' && was.substr(1) == is)
    text = was + " is written as " + is + ": the radio holds no inverted codes";
  else if (ends_with(name, "_guard") && is_code(was) && is_code(is))
    text = was + " reads back as " + is + " (the same code word)";
  else if (name == "kostar.enabled" && was == "true")
    text = "kostar.enabled has no effect without a channel whose ko = true";
  else if (name == "radio.channel_count")
    text = "channel_count " + was + " does not match the " +
           std::to_string(personality_total_channels(back)) + " channels";
  else if (name == "radio.programmed_date")
    text = "programmed_date is kept in the file only";
  else
    text = name + " = " + (was.empty() ? "(none)" : was) + " reads back as " +
           (is.empty() ? "(none)" : is);
  return ReadbackNote{name, text, 0, name == "radio.programmed_date" ? 1 : 0};
}

bool any_text(const PersonalityFile& pf, const PfText& field) {
  // A text whose first byte is zero counts as empty.
  return personality_bytes(pf)[field.offset] != 0;
}

// The values only the file keeps, once each.
void file_only_notes(const PersonalityFile& pf, std::vector<ReadbackNote>& out) {
  for (int line = 1; line <= PF_RADIO_TEXT_LINES; line++)
    if (any_text(pf, pf_radio_text_line(line))) {
      out.push_back(ReadbackNote{"radio.text." + std::to_string(line),
                                 "radio text is kept in the file only", 0, 1});
      break;
    }
  // The compare skips the radio text and the revision under COMPARE_HELD_BY_RADIO, so these notes
  // are taken from the file itself.
  if (any_text(pf, PF_REVISION_TEXT))
    out.push_back(ReadbackNote{"radio.revision", "revision is kept in the file only", 0, 1});
}

void tone_notes(const PersonalityFile& pf, std::vector<ReadbackNote>& out) {
  const int modes = personality_mode_count(pf);
  for (int m = 1; m <= modes; m++) {
    const int channels = personality_channel_count(pf, m);
    for (int c = 1; c <= channels; c++) {
      const PersonalityChannel& ch = *personality_channel(pf, m, c);
      const struct {
        const char* key;
        int kind;
        unsigned value;
      } guards[] = {{"tx_guard", channel_tx_guard_kind(ch), channel_tx_guard_value(ch)},
                    {"rx_guard", channel_rx_guard_kind(ch), channel_rx_guard_value(ch)}};
      for (const auto& g : guards) {
        // Codes and a tone value of zero are passed over; only real tones are looked up.
        if (g.kind != GUARD_TONE || g.value == 0) continue;
        int standard = 0;
        const unsigned nearest = readback_nearest_tone(g.value, &standard);
        if (standard) continue;
        out.push_back(ReadbackNote{
            "mode " + std::to_string(m) + " channel " + std::to_string(c) + " " + g.key,
            text_guard_text(GUARD_TONE, g.value) + " Hz is not a standard tone (the nearest is " +
                text_guard_text(GUARD_TONE, nearest) + ")",
            0});
      }
    }
  }
}

}  // namespace

unsigned readback_nearest_tone(unsigned tenths, int* is_standard) {
  unsigned best = STANDARD_TONES[0];
  // Both values are cast to int since an unsigned difference would wrap. The strict comparison
  // keeps the earlier, lower tone on a tie: 706 is 13 from both 693 and 719, and gives 693.
  for (unsigned tone : STANDARD_TONES)
    if (std::abs(int(tone) - int(tenths)) < std::abs(int(best) - int(tenths))) best = tone;
  // The pointer may be null when the caller wants only the tone.
  if (is_standard) *is_standard = best == tenths;
  return best;
}

std::vector<TextMessage> readback_messages(const std::vector<ReadbackNote>& notes,
                                           const TextResult& result, int strict) {
  std::vector<TextMessage> out;
  for (const ReadbackNote& note : notes) {
    const TextPlace at = text_place_of(result, note.name);
    // A refusal is an error in any case; under `strict` the other notes become errors too, except
    // those marked file_only.
    out.push_back(TextMessage{at.line, at.column, note.is_error || (strict && !note.file_only),
                              note.text});
  }
  // A stable sort keeps notes at the same place in the order they were found, which matters when
  // many share 0, 0.
  std::stable_sort(out.begin(), out.end(), [](const TextMessage& a, const TextMessage& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return out;
}

void readback_factory_block(int type, int range, RadioImage& image) {
  // Clearing has to come first; the type byte and the levels are then set over the zeros.
  std::memset(image.bytes, 0, IMAGE_SIZE);
  image.bytes[IMAGE_TYPE_RANGE] = image_type_range_byte(type, range);
  // Talkaround points are set in the 800 range only and stay zero in the others. point.level picks
  // the entry of FACTORY_LEVEL.
  for (const ServicePoint& point : SERVICE_POINTS)
    if (!point.talkaround || range == FREQ_RANGE_800)
      image.bytes[point.offset] = FACTORY_LEVEL[point.level];
}

int readback_check(const PersonalityFile& pf, int pst_set, std::vector<ReadbackNote>& out) {
  PersonalityFile built = pf;  // the builder sets its defaults in the file it builds
  RadioImage image;
  // The block must be in place before build_image, which builds into this same image.
  readback_factory_block(int(personality_byte(pf, PF_RADIO_TYPE)), personality_range(pf), image);
  BuildContext ctx;
  // A refusal leaves one error note without a name and ends the check, as there is no image to
  // convert back.
  if (!build_image(built, image, pst_set, ctx)) {
    out.push_back(ReadbackNote{"", ctx.message, 1});
    return 0;
  }
  PersonalityFile back;
  ConvertContext context;
  convert_image(image, "", back, context);
  std::vector<Change> changes;
  // Compares against `pf`, not `built`, so a default the builder filled in shows up as a
  // difference from what was asked.
  compare_personalities(pf, back, COMPARE_HELD_BY_RADIO, changes);
  file_only_notes(pf, out);
  for (const Change& change : changes) out.push_back(note_of(change, back));
  tone_notes(pf, out);
  // Returns 1 even when there are notes: the value says that the image could be built, not that
  // all came back the same.
  return 1;
}
