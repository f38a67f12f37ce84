// Field-by-field compare of two personalities, and of the service data of
// two radio images.
#include "compare/compare.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "data/encoding.h"
#include "data/radio_model.h"
#include "data/service.h"
#include "platform/store.h"
#include "reader/convert.h"
#include "text/layout.h"
#include "text/text.h"
#include "writer/build.h"

namespace {

// A quoted value without its quotes: hexadecimal bytes and guards are shown
// bare, texts keep theirs.
std::string unquoted(const std::string& value) {
  // The size test keeps a lone quote character whole: it would otherwise match as both front and
  // back. A value of just two quotes becomes the empty string.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

// Callers pass both sides without testing them; equal text is dropped here. Both sides therefore
// have to be formatted the same way, or a mere difference of notation would count as a change.
void add(std::vector<Change>& out, std::string name, const std::string& before,
         const std::string& after) {
  if (before != after) out.push_back(Change{std::move(name), before, after});
}

// The values only the personality file keeps, under `flags`: no radio
// image holds a radio text or a revision, and none holds the date of the
// file it was written from.
bool file_only(const TextSection& section, const TextField& field, int flags) {
  if (std::strcmp(section.name, "radio") != 0) return false;
  // The date is tested before the other keys because it hangs on its own flag: with
  // COMPARE_HELD_BY_RADIO alone it is still compared, while the text and the revision are skipped.
  if (std::strcmp(field.key, "programmed_date") == 0)
    return (flags & COMPARE_FILE_AGAINST_RADIO) != 0;
  return (flags & COMPARE_HELD_BY_RADIO) &&
         (std::strcmp(field.key, "text") == 0 || std::strcmp(field.key, "revision") == 0);
}

// Walks the text form's own section tables, so a field added there is compared without a change
// here. Values are compared as rendered text, not as bytes.
void compare_options(const PersonalityFile& a, const PersonalityFile& b, int flags,
                     std::vector<Change>& out) {
  for (int s = 0; s < TEXT_SECTION_COUNT; s++) {
    const TextSection& section = TEXT_SECTIONS[s];
    for (int f = 0; f < section.count; f++) {
      const TextField& field = section.fields[f];
      if (file_only(section, field, flags)) continue;
      const std::string name = std::string(section.name) + "." + field.key;
      const int elements = text_field_elements(field);
      const bool list = field.kind == TK_MODE_BOOLS || field.kind == TK_MODE_BYTES ||
                        field.kind == TK_DECIMALS || field.kind == TK_HEXES ||
                        field.kind == TK_TEXTS;
      const bool hex = field.kind == TK_HEX || field.kind == TK_HEXES;
      // A list runs over elements 1 to `elements`, a single value runs once with e = 0. A list of
      // three gives the names "key.1" to "key.3"; a single value keeps the bare name.
      for (int e = list ? 1 : 0; e <= (list ? elements : 0); e++) {
        std::string before = text_field_value(a, field, e), after = text_field_value(b, field, e);
        if (hex) before = unquoted(before), after = unquoted(after);
        add(out, list ? name + "." + std::to_string(e) : name, before, after);
      }
    }
  }
}

std::string mode_name(const PersonalityFile& pf, int mode) {
  // A field descriptor made up on the spot lets text_field_value render the name as it renders any
  // other text, quotes included. mode_prefix and plain_name in the read-back check count on those
  // quotes.
  return text_field_value(pf, TextField{"", TK_TEXT, pf_mode_name_text(mode).offset, 0, 0, 0, 0,
                                        1, 1, 0, pf_mode_name_text(mode), CHARSET_SHOWN, 0},
                          0);
}

// "mode 2 \"EMS\"" (the name of `b` when it has the mode, else of `a`), or
// "mode 2" for a mode without a name.
std::string mode_prefix(const PersonalityFile& a, const PersonalityFile& b, int mode) {
  // Falling back to `a` matters for a removed mode: with three modes in `a` and two in `b`, mode 3
  // can only be named from `a`.
  std::string name = mode_name(mode <= personality_mode_count(b) ? b : a, mode);
  std::string prefix = "mode " + std::to_string(mode);
  // A mode without a name comes back as two quote characters, not as an empty string.
  if (name != "\"\"") prefix += " " + name;
  return prefix;
}

// A channel key's value; guards, Ta and Ra without their quotes.
std::string channel_value(const PersonalityChannel& ch, int key, int range) {
  const std::string value = text_channel_value(ch, key, range);
  return key == CK_NAME ? value : unquoted(value);
}

// A channel in one line, for one added or removed.
std::string channel_summary(const PersonalityChannel& ch, int range) {
  std::string s;
  for (int key : {CK_TX, CK_RX, CK_TX_GUARD, CK_RX_GUARD, CK_NAME}) {
    if (!s.empty()) s += ' ';
    s += CHANNEL_KEYS[key];
    s += ' ';
    s += channel_value(ch, key, range);
  }
  return s;
}

void compare_modes(const PersonalityFile& a, const PersonalityFile& b, std::vector<Change>& out) {
  // Each side keeps its own range, since channel values are rendered for the range of the
  // personality they come from.
  const int range_a = personality_range(a), range_b = personality_range(b);
  const int modes_a = personality_mode_count(a), modes_b = personality_mode_count(b);
  // Running to the larger count visits the modes that only one side has.
  for (int m = 1; m <= std::max(modes_a, modes_b); m++) {
    const std::string prefix = mode_prefix(a, b, m);
    // A mode past the end of one side counts as having no channels, so that side is not asked for
    // them and the loop below lists the other side's channels as added or removed.
    const int count_a = m <= modes_a ? personality_channel_count(a, m) : 0;
    const int count_b = m <= modes_b ? personality_channel_count(b, m) : 0;
    // One side is empty and the other is not, so this is always a change. If `a` has a mode 3 of
    // five channels and `b` has two modes, it reads "5 channels" to nothing, and five channel
    // entries follow.
    if (m > modes_a || m > modes_b) {
      add(out, prefix, m <= modes_a ? std::to_string(count_a) + " channels" : "",
          m <= modes_b ? std::to_string(count_b) + " channels" : "");
    } else {
      // The prefix already carries the name from `b`, so a renamed mode is listed under its new
      // name with the old one as the value before.
      add(out, prefix + " name", mode_name(a, m), mode_name(b, m));
    }
    for (int c = 1; c <= std::max(count_a, count_b); c++) {
      const std::string channel = prefix + " channel " + std::to_string(c);
      // A null pointer marks a channel this side lacks.
      const PersonalityChannel* ca = c <= count_a ? personality_channel(a, m, c) : nullptr;
      const PersonalityChannel* cb = c <= count_b ? personality_channel(b, m, c) : nullptr;
      if (!ca || !cb) {
        add(out, channel, ca ? channel_summary(*ca, range_a) : "",
            cb ? channel_summary(*cb, range_b) : "");
        // The key-by-key compare below dereferences both channels, so a one-sided channel has to
        // stop here, after its one-line summary.
        continue;
      }
      // CHANNEL_KEYS is indexed by the same CK_ numbers, so key names and values stay in step as
      // long as that enum and table agree.
      for (int key = CK_TX; key < CK_COUNT; key++)
        add(out, channel + " " + CHANNEL_KEYS[key], channel_value(*ca, key, range_a),
            channel_value(*cb, key, range_b));
    }
  }
}

std::string hex_byte(unsigned value) {
  // Room for two digits and the terminator; the mask below keeps a larger value from needing more
  // digits.
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

// Bytes of the files that the named fields do not carry (what a text's
// [raw] section holds): a byte that differs where either file's clean copy
// does not hold it.
void compare_raw(const PersonalityFile& a, const PersonalityFile& b, std::vector<Change>& out) {
  PersonalityFile clean_a, clean_b;
  text_clean(a, clean_a);
  text_clean(b, clean_b);
  const uint8_t* pa = personality_bytes(a);
  const uint8_t* pb = personality_bytes(b);
  const uint8_t* ca = personality_bytes(clean_a);
  const uint8_t* cb = personality_bytes(clean_b);
  // If both bytes equal their clean copies, a named field carries the difference and it has
  // already been listed. With 12 against 34, where the clean copy of the second file holds 00, the
  // byte is reported. Offsets count from 0.
  for (int i = 0; i < PERS_SIZE; i++)
    if (pa[i] != pb[i] && (pa[i] != ca[i] || pb[i] != cb[i]))
      add(out, "file byte " + std::to_string(i), hex_byte(pa[i]), hex_byte(pb[i]));
}

// Image regions that no field, level or checksum covers.
struct Unused {
  // Both ends are inclusive: {2054, 2057} is four bytes.
  int first, last;
};
constexpr Unused UNUSED_REGIONS[] = {
    {141, 2048},  {2054, 2057}, {2066, 2073}, {2077, 2090}, {2243, 2259},
    {2268, 2308}, {5654, 5663}, {5824, 6064}, {6083, 6110},
};

}  // namespace

// Appends to `out` in a fixed order: type, range, options, modes and channels, then raw bytes.
// Earlier entries in `out` are kept.
void compare_personalities(const PersonalityFile& a, const PersonalityFile& b, int flags,
                           std::vector<Change>& out) {
  const unsigned type_a = personality_byte(a, PF_RADIO_TYPE);
  const unsigned type_b = personality_byte(b, PF_RADIO_TYPE);
  auto type_name = [](unsigned type) {
    // A type without a model is shown as its number, so a damaged file can still be compared.
    const RadioModel* model = radio_model(int(type));
    return model ? std::string(model->name) : std::to_string(type);
  };
  auto range_name = [](int range) {
    // The range is checked before it indexes FREQ_RANGES; an invalid one is shown as its number.
    return freq_range_valid(range) ? std::string(FREQ_RANGES[range].text) : std::to_string(range);
  };
  add(out, "radio_type", type_name(type_a), type_name(type_b));
  add(out, "range", range_name(personality_range(a)), range_name(personality_range(b)));
  compare_options(a, b, flags, out);
  compare_modes(a, b, out);
  if (!(flags & COMPARE_HELD_BY_RADIO)) compare_raw(a, b, out);
}

void compare_service(const RadioImage& a, const RadioImage& b, const PersonalityFile& names,
                     std::vector<Change>& out) {
  ServiceData sa, sb;
  service_decode(a, sa);
  service_decode(b, sb);
  // Point p in the decoded data belongs to entry p of SERVICE_POINTS, which supplies its name.
  for (int p = 0; p < SERVICE_POINT_COUNT; p++)
    add(out, SERVICE_POINTS[p].name, hex_byte(sa.point[p]), hex_byte(sb.point[p]));
  for (uint16_t offset : SERVICE_SPARE_BYTES)
    add(out, "tracking byte " + std::to_string(offset), hex_byte(a.bytes[offset]),
        hex_byte(b.bytes[offset]));
  // Channels by their place in the lists; a record only one image lists has
  // no levels to set against.
  for (int i = 0; i < sb.channels; i++) {
    const ServiceChannel& cb = sb.channel[i];
    const ServiceChannel* ca = nullptr;
    // Matches on mode and channel number, not on list position, and stops at the first match.
    // Channels listed only in `a` are never visited, because the outer loop follows `b`.
    for (int k = 0; k < sa.channels && !ca; k++)
      if (sa.channel[k].mode == cb.mode && sa.channel[k].channel == cb.channel) ca = &sa.channel[k];
    // A negative offset on either side also skips the channel, before any level is read.
    if (!ca || ca->offset < 0 || cb.offset < 0) continue;
    const std::string prefix =
        mode_prefix(names, names, cb.mode) + " channel " + std::to_string(cb.channel) + " ";
    for (int level = 0; level < SERVICE_LEVEL_COUNT; level++)
      add(out, prefix + SERVICE_LEVEL_NAMES[level], hex_byte(ca->level[level]),
          hex_byte(cb.level[level]));
  }
  for (const Unused& region : UNUSED_REGIONS) {
    int differ = 0;
    // Each unequal pair adds 1, so `differ` counts bytes. Two unequal bytes in the region from
    // 2054 give the name "image bytes 2054-2057" and the value "2 differ".
    for (int i = region.first; i <= region.last; i++) differ += a.bytes[i] != b.bytes[i];
    if (differ)
      add(out, "image bytes " + std::to_string(region.first) + "-" + std::to_string(region.last),
          "", std::to_string(differ) + " differ");
  }
}

void compare_inputs(const CompareInput& a, const CompareInput& b, std::vector<Change>& out) {
  // The number of images, 0 to 2, picks the flags: none compares everything, one leaves out what
  // only the file holds, two brings the programmed date back in.
  const int images = (a.kind == COMPARE_IMAGE) + (b.kind == COMPARE_IMAGE);
  compare_personalities(a.pf, b.pf,
                        images == 0   ? 0
                        : images == 1 ? COMPARE_HELD_BY_RADIO | COMPARE_FILE_AGAINST_RADIO
                                      : COMPARE_HELD_BY_RADIO,
                        out);
  // CompareInput.image is filled for images only, so nothing below may run unless both sides are
  // images.
  if (images != 2) return;
  compare_service(a.image, b.image, b.pf, out);
  // A last resort for images that differ though no change was listed. It looks at the whole of
  // `out`, so callers must pass an empty list for it to work.
  if (out.empty() && std::memcmp(a.image.bytes, b.image.bytes, IMAGE_SIZE) != 0) {
    int differ = 0, first = -1;
    for (int i = 0; i < IMAGE_SIZE; i++)
      if (a.image.bytes[i] != b.image.bytes[i]) {
        differ++;
        if (first < 0) first = i;
      }
    out.push_back(Change{"image bytes no field shows (the first at " + std::to_string(first) + ")",
                         "", std::to_string(differ) + " differ"});
  }
}

void compare_input_of_image(const RadioImage& image, CompareInput& in) {
  // The raw image is kept beside its converted personality because compare_inputs needs both: the
  // personality for the fields, the bytes for the service data.
  in.kind = COMPARE_IMAGE;
  in.image = image;
  ConvertContext context;
  convert_image(image, "", in.pf, context);
}

int compare_load(const char* path, CompareInput& in, std::string& error) {
  std::string bytes;
  // The radio image is tried first, on the raw content; anything else is loaded again from the
  // path by personality_source_load.
  if (!store_read_file(path, TEXT_MAX_SIZE, bytes)) {
    error = std::string(path) + ": " + std::strerror(errno);
    return 0;
  }
  if (text_is_radio_image(bytes.data(), bytes.size())) {
    RadioImage image;
    std::memcpy(image.bytes, bytes.data(), IMAGE_SIZE);
    compare_input_of_image(image, in);
    return 1;
  }
  PersonalitySource source;
  if (!personality_source_load(path, in.pf, source)) {
    // A failed binary load is explained by errno, a failed text by its own messages, so the two
    // cases part here.
    if (!source.is_text) {
      error = std::string(path) + ": " + std::strerror(errno);
      return 0;
    }
    error.clear();
    // Warnings are left out. Each error takes a line, and the total follows as the last line
    // without a line break.
    for (const TextMessage& m : source.result.messages)
      if (m.is_error) error += text_message_line(path, m) + "\n";
    error += std::string(path) + ": " + std::to_string(source.result.errors) + " error(s)";
    return 0;
  }
  // Part of a file or of an image, taken as a zeroed personality, would
  // compare as a radio of nonsense.
  if (!source.is_text && source.size != PERS_SIZE) {
    error = std::string(path) + " holds " + std::to_string(source.size) +
            " bytes: neither a personality file (" + std::to_string(PERS_SIZE) +
            ") nor a radio image (" + std::to_string(IMAGE_SIZE) + ")";
    return 0;
  }
  in.kind = source.is_text ? COMPARE_TEXT : COMPARE_FILE;
  return 1;
}

std::string compare_line(const Change& change) {
  // An empty text value still shows as two quotes, so it stays distinct from "(none)".
  return change.name + ": " + (change.before.empty() ? "(none)" : change.before) + " -> " +
         (change.after.empty() ? "(none)" : change.after);
}

std::string compare_porcelain(const Change& change) {
  // Empty sides stay empty and both tabs are always written; compare_parse_change_list splits on
  // them.
  return change.name + "\t" + change.before + "\t" + change.after;
}

std::string compare_change_list(const RadioImage& before, const RadioImage& after) {
  CompareInput a, b;
  compare_input_of_image(before, a);
  compare_input_of_image(after, b);
  std::vector<Change> changes;
  compare_inputs(a, b, changes);
  std::string list;
  for (const Change& change : changes) (list += compare_porcelain(change)) += '\n';
  return list;
}

std::string compare_memory_changes(const uint8_t* before, const uint8_t* after) {
  // Both images are static, which keeps them off the stack but shares them between calls: two
  // calls must not overlap.
  static RadioImage a, b;
  std::memcpy(a.bytes, before, IMAGE_SIZE);
  std::memcpy(b.bytes, after, IMAGE_SIZE);
  return compare_change_list(a, b);
}

std::vector<Change> compare_parse_change_list(const std::string& list) {
  std::vector<Change> out;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    // A last line without a line break runs to the end of the list.
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    const size_t tab1 = line.find('\t');
    // A missing first tab is passed on as npos, so the one test on tab2 covers both missing tabs.
    // Such a line is kept whole as a name without values.
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) {
      if (!line.empty()) out.push_back(Change{line, "", ""});
      continue;
    }
    // For "a", tab, "b", tab, "c" the tabs are at 1 and 3, giving "a", "b" and "c". With nothing
    // after the second tab the last part is empty.
    out.push_back(
        Change{line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
  }
  return out;
}

int compare_write_preview(const RadioImage& radio, const PersonalityFile& personality, int pst_set,
                          RadioImage* built, std::vector<Change>& out, std::string* refusal) {
  // Refusals come before anything is compared, so on -1 `out` is unchanged and `refusal` holds the
  // reason. Both `refusal` and `built` must be valid pointers.
  if (!build_has_tracking_data(radio)) {
    *refusal = BUILD_TEXT_NO_TRACKING;
    return -1;
  }
  // As a write of only what changed builds it, over what the radio holds.
  PersonalityFile copy = personality;
  // The build works on the copy, so the caller's personality stays as it was.
  BuildContext ctx;
  auto carried = std::make_unique<uint8_t[]>(IMAGE_SIZE);
  if (!build_over_read(copy, radio, pst_set, *built, carried.get(), ctx)) {
    *refusal = ctx.message;
    return -1;
  }
  CompareInput a, b;
  compare_input_of_image(radio, a);
  compare_input_of_image(*built, b);
  compare_inputs(a, b, out);
  constexpr int FRAME = 32;
  int frames = 0;
  // Counts frames by raw bytes, independently of the changes listed: 6144 bytes make 192 frames,
  // and several changes within one frame count once.
  for (int at = 0; at < IMAGE_SIZE; at += FRAME)
    frames += std::memcmp(radio.bytes + at, built->bytes + at, FRAME) != 0;
  return frames;
}
