/*
 * Computes and checks the checksums of a personality image, finds its channel records and packs or
 * unpacks a few of its fields. Everything about records starts from the mode table: the channel
 * count and first-record offset of an entry lead to a bounds-checked record offset, and checking,
 * listing and sealing all walk the table that way. The functions keep no state besides the
 * constant tables, so the image itself carries everything between calls. Any edit to a covered
 * byte has to be followed by a seal, or the next check reports that area.
 */
#include "data/image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const uint8_t IMAGE_DTMF_CONSTANT_BYTES[IMAGE_DTMF_CONSTANT_COUNT] = {
    8, 236, 9, 219, 10, 232, 12, 11, 15, 122, 17, 26, 18, 232, 20, 231};

const uint8_t IMAGE_FIXED_NIBBLE_VALUES[IMAGE_FIXED_NIBBLE_COUNT] = {0xF, 0xF, 0x6, 0x2, 0x3, 0x4,
                                                                     0x5, 0x1, 0xF, 0xF, 0xF, 0xF};

const uint8_t IMAGE_FIXED_TAIL_BYTES[IMAGE_FIXED_TAIL_COUNT] = {0x40, 0x29, 0x00, 0x21,
                                                                0x80, 0x10, 0x00, 0x00};

const uint8_t IMAGE_TONE_RECORD_FIXED[IMAGE_TONE_RECORD_SIZE] = {0x00, 0x00, 0x02, 0x2C, 0x00,
                                                                 0x64, 0x01, 0x96, 0x00, 0x32};

// These entries are image offsets, not levels. They lie inside the range the name block checksum
// covers, so writing to one of them calls for sealing IMAGE_AREA_NAMES afterwards.
const int16_t IMAGE_TRACK_HIGH_POWER[3] = {6117, 6119, 6121};
const int16_t IMAGE_TRACK_LOW_POWER[3] = {6127, 6128, 6129};
const int16_t IMAGE_TRACK_MODULATION[3] = {6122, 6124, 6126};
const int16_t IMAGE_TRACK_SQUELCH[3] = {6112, 6114, 6116};
const int16_t IMAGE_TRACK_TA_HIGH_POWER[3] = {6133, 6135, 6137};
const int16_t IMAGE_TRACK_TA_LOW_POWER[3] = {6130, 6131, 6132};
const int16_t IMAGE_TRACK_TA_MODULATION[3] = {6138, 6140, 6142};

// Only the low byte of the sum matters, so byte order and wrap-around of the total do no harm. A
// sum of 0x1FE keeps 0xFE and gives 2; a sum whose low byte is 0 gives 256, which the last mask
// turns into 0. With no bytes the result is 0.
uint8_t image_checksum(const uint8_t* bytes, size_t count) {
  // Eight bytes at a time, as four 16-bit sums of byte pairs side by side;
  // 128 words add at most 128 x 510 to a lane, so each block is folded into
  // the total before a lane could carry into its neighbour.
  constexpr uint64_t EVEN = 0x00FF00FF00FF00FFull;
  constexpr size_t BLOCK_WORDS = 128;
  unsigned sum = 0;
  size_t i = 0;
  while (count - i >= 8) {
    const size_t words = (count - i) / 8 < BLOCK_WORDS ? (count - i) / 8 : BLOCK_WORDS;
    uint64_t lanes = 0;
    for (size_t k = 0; k < words; ++k, i += 8) {
      uint64_t w;
      // Copying lets `bytes` start at any alignment.
      std::memcpy(&w, bytes + i, sizeof w);
      lanes += (w & EVEN) + ((w >> 8) & EVEN);
    }
    // Neighbouring lanes are joined into two 32-bit halves, since the sum of all four lanes can
    // exceed 16 bits.
    const uint64_t pairs =
        (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
    sum += unsigned(pairs) + unsigned(pairs >> 32);
  }
  // The up to seven bytes left after the last whole word.
  for (; i < count; ++i) sum += bytes[i];
  return uint8_t((256u - (sum & 0xFFu)) & 0xFFu);
}

// The checksum byte lies just past the covered range in the areas defined here, so its old value
// needs no clearing first.
void image_seal_area(RadioImage& image, const ImageArea& area) {
  image.bytes[area.checksum] = image_checksum(image.bytes + area.first, area.count);
}

void image_seal_record(uint8_t* record) {
  // The record's three words with the checksum byte cleared first, so that
  // it adds nothing to the sum.
  static_assert(IMAGE_RECORD_SIZE == 24 && CHREC_CHECKSUM == 23, "a record is three words");
  constexpr uint64_t EVEN = 0x00FF00FF00FF00FFull;
  record[CHREC_CHECKSUM] = 0;
  uint64_t w[3];
  std::memcpy(w, record, sizeof w);
  const uint64_t lanes = (w[0] & EVEN) + ((w[0] >> 8) & EVEN) + (w[1] & EVEN) +
                         ((w[1] >> 8) & EVEN) + (w[2] & EVEN) + ((w[2] >> 8) & EVEN);
  // The multiplication gathers the sum of all four lanes in the top 16 bits. Each lane holds at
  // most 6 x 255 = 1530, so the total of at most 6120 fits without a carry from below.
  const unsigned sum = unsigned((lanes * 0x0001000100010001ull) >> 48);
  record[CHREC_CHECKSUM] = uint8_t((256u - (sum & 0xFFu)) & 0xFFu);
}

// Type 2 with range 5 gives 0x35. Type -1 is stored as nibble 0 and reads back as -1; type 15
// wraps to the same nibble, so it does not survive the round trip.
uint8_t image_type_range_byte(int radio_type, int range) {
  return uint8_t((((radio_type + 1) & 0xF) << 4) | (range & 0xF));
}

int image_radio_type(uint8_t type_range) { return int(type_range >> 4) - 1; }

int image_frequency_range(uint8_t type_range) { return type_range & 0xF; }

// The byte is returned as stored and may exceed the 74 records that fit, so callers must pass each
// index through image_record_offset before touching a record.
int image_mode_channels(const RadioImage& image, int i) {
  if (i < 0 || i >= IMAGE_MODES) return 0;
  return image.bytes[image_mode_entry_offset(i) + MODETAB_COUNT];
}

int image_mode_first_record(const RadioImage& image, int i) {
  if (i < 0 || i >= IMAGE_MODES) return 0;
  return int(image_get_word(image, image_mode_entry_offset(i) + MODETAB_FIRST));
}

int image_record_offset(const RadioImage& image, int i, int j) {
  if (i < 0 || i >= IMAGE_MODES || j < 0 || j >= IMAGE_RECORDS_MAX) return -1;
  // With a first record at 2320, j = 73 gives 4072 and ends exactly at 4096, which is accepted.
  // Only the bounds are tested: a first record that is not a multiple of 24 from the area start
  // still passes.
  long offset = long(image_mode_first_record(image, i)) + long(IMAGE_RECORD_SIZE) * j;
  if (offset < IMAGE_CHANNEL_AREA || offset + IMAGE_RECORD_SIZE > IMAGE_CHANNEL_AREA_END) return -1;
  return int(offset);
}

unsigned image_kostar_id(const uint8_t* word) {
  return (unsigned(word[2] >> 5) << 11) | (unsigned(word[0] & 7u) << 8) | word[1];
}

// ID 5000 (0x1388) in form 0 becomes 0x73, 0x88, 0x40, 0x40, and image_kostar_id reads back 2 x
// 2048 + 3 x 256 + 136 = 5000. The last byte is overwritten whole, so a check code must be added
// after this call.
void image_put_kostar_word(uint8_t* word, unsigned id, int form) {
  word[0] = uint8_t(0x70u | ((id >> 8) & 7u));
  word[1] = uint8_t(id & 0xFFu);
  word[2] = uint8_t((((id >> 11) & 7u) << 5) | (form ? 1u : 0u));
  word[3] = form ? 0xC0 : 0x40;
}

// Squelch and the two power levels decide; non-zero bytes at the modulation or talkaround points
// alone do not count.
int image_has_tracking(const RadioImage& image) {
  static const int16_t points[] = {6112, 6114, 6116, 6117, 6119, 6121, 6127, 6128, 6129};
  for (int16_t p : points)
    if (image.bytes[p] != 0) return 1;
  return 0;
}

namespace {

int area_adds_up(const RadioImage& image, const ImageArea& area) {
  return image_checksum(image.bytes + area.first, area.count) == image.bytes[area.checksum];
}

}  // namespace

ImageCheck image_check(const RadioImage& image) {
  ImageCheck check = {0, 0, 0};
  if (!area_adds_up(image, IMAGE_AREA_HEADER)) check.fails |= IMAGE_FAILS_HEADER;
  if (!area_adds_up(image, IMAGE_AREA_OPTIONS)) check.fails |= IMAGE_FAILS_OPTIONS;
  if (!area_adds_up(image, IMAGE_AREA_NAMES)) check.fails |= IMAGE_FAILS_NAMES;
  int place = 0;
  // The first entry with no channels ends the walk, so later entries are ignored even if they hold
  // a count.
  for (int i = 0; i < IMAGE_MODES && image_mode_channels(image, i) > 0; i++) {
    for (int j = 0; j < image_mode_channels(image, i); j++) {
      // Counted before the bounds test, so skipped records still take a number. With three
      // channels in the first mode, the second record of the next mode is place 5.
      place++;
      const int offset = image_record_offset(image, i, j);
      if (offset < 0) continue;  // outside the channel area: nothing there to check
      const uint8_t* record = image.bytes + offset;
      if (image_checksum(record, IMAGE_RECORD_SIZE - 1) == record[IMAGE_RECORD_SIZE - 1]) continue;
      check.fails |= IMAGE_FAILS_RECORDS;
      // The old count is tested, so only the first failing record sets the place.
      if (check.records++ == 0) check.first_record = place;
    }
  }
  return check;
}

std::vector<ImageArea> image_areas(const RadioImage& image) {
  std::vector<ImageArea> areas = {IMAGE_AREA_HEADER, IMAGE_AREA_OPTIONS, IMAGE_AREA_NAMES};
  for (int i = 0; i < IMAGE_MODES && image_mode_channels(image, i) > 0; i++) {
    for (int j = 0; j < image_mode_channels(image, i); j++) {
      const int offset = image_record_offset(image, i, j);
      if (offset < 0) break;
      areas.push_back(ImageArea{uint16_t(offset), uint16_t(CHREC_CHECKSUM),
                                uint16_t(offset + CHREC_CHECKSUM)});
    }
  }
  return areas;
}

// The mode table must be final before this call, because it decides which records are sealed and
// is itself covered by the options checksum.
void image_seal_all(RadioImage& image) {
  for (int i = 0; i < IMAGE_MODES && image_mode_channels(image, i) > 0; i++) {
    for (int j = 0; j < image_mode_channels(image, i); j++) {
      const int offset = image_record_offset(image, i, j);
      // Without this test a damaged mode table would make the seal write over bytes outside the
      // channel area.
      if (offset >= 0) image_seal_record(image.bytes + offset);
    }
  }
  image_seal_area(image, IMAGE_AREA_HEADER);
  image_seal_area(image, IMAGE_AREA_OPTIONS);
  image_seal_area(image, IMAGE_AREA_NAMES);
}

// With `size` 0 nothing is written, not even the terminator. Text that does not fit is cut short
// but stays terminated.
void image_check_text(const ImageCheck& check, char* out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  size_t n = 0;
  auto add = [&](const char* part) {
    const int k = std::snprintf(out + n, size - n, "%s%s", n ? ", " : "", part);
    // snprintf returns the length the full text needed, so n is held at size - 1 to keep size - n
    // from underflowing. With size 8, "header" sets n to 6, the next part adds only its comma, and
    // n stops at 7; further parts then add nothing.
    if (k > 0) n = std::min(size - 1, n + size_t(k));
  };
  if (check.fails & IMAGE_FAILS_HEADER) add("header");
  if (check.fails & IMAGE_FAILS_OPTIONS) add("options block");
  if (check.fails & IMAGE_FAILS_NAMES) add("name block");
  if (check.fails & IMAGE_FAILS_RECORDS) {
    char part[64];
    if (check.records == 1)
      std::snprintf(part, sizeof part, "channel record %d", check.first_record);
    else
      std::snprintf(part, sizeof part, "%d channel records (the first: %d)", check.records,
                    check.first_record);
    add(part);
  }
}
