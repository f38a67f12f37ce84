// Any image converts: random images and plausible images with random damage
// give a well-formed file (texts terminated inside their fields, reserved
// and unconverted bytes zero) the same way every time.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "tests/reader/fixture.h"

namespace {

// A plausible image: valid type and range, 1 to 8 modes with at most 74
// channels in all, frequencies in the band, tones and digital codes, names.
void plausible_image(std::mt19937& rng, RadioImage& image) {
  // The tests pass one static image again and again, so leftovers of the image before, damage
  // included, have to go first.
  std::memset(&image, 0, sizeof image);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int range = pick(0, 10);
  image.bytes[0] = image_type_range_byte(pick(0, 3), range);
  for (int i = 1; i <= 66; ++i) image.bytes[i] = static_cast<uint8_t>(pick(0, 255));
  const int modes = pick(1, 8);
  int record = IMAGE_CHANNEL_AREA;
  int left = IMAGE_RECORDS_MAX;
  int named_channels = 0;
  // The loop also ends when the channels run out. Entries after that keep a count of zero,
  // although the name tables below are still sized by the drawn number of modes.
  for (int i = 0; i < modes && left > 0; ++i) {
    // At least 1 and at most 20 channels, but never more than are left: with 7 left the draw is
    // from 1 to 7.
    const int count = pick(1, left < 20 ? left : 20);
    left -= count;
    uint8_t* entry = image.bytes + image_mode_entry_offset(i);
    entry[MODETAB_COUNT] = static_cast<uint8_t>(count);
    image_put_word(image, image_mode_entry_offset(i) + MODETAB_FIRST,
                   static_cast<unsigned>(record));
    entry[MODETAB_FLAGS] = static_cast<uint8_t>(pick(0, 255));
    uint8_t* header = image.bytes + image_mode_header_offset(i);
    bits_put(header, MODEHDR_MODE_NUMBER, static_cast<unsigned>(i + 1));
    bits_put(header, MODEHDR_NAME_NUMBER, static_cast<unsigned>(pick(0, 1) ? i + 1 : 0));
    for (int j = 0; j < count; ++j, record += IMAGE_RECORD_SIZE) {
      uint8_t* r = image.bytes + record;
      const FrequencyRange& band = FREQ_RANGES[range];
      // Steps of 0.00625 from the lower edge, so the offset runs from 0 to 25.
      const double rx = band.low + pick(0, 4000) * 0.00625;
      chrec_put_rx_divider(r, divider_of_frequency(range, receive_oscillator(range, rx)));
      // About one record in four keeps the zero transmit divider that the clearing left.
      if (pick(0, 3) != 0) chrec_put_tx_divider(r, divider_of_frequency(range, rx));
      const int kind = pick(0, 2);
      const unsigned value = kind == GUARD_TONE ? static_cast<unsigned>(pick(670, 2541))
                                                : digital_guard_table[pick(0, 103)].code;
      guard_encode_transmit(r, kind, value);
      guard_encode_receive(r, range, kind, value);
      for (int k = 11; k <= 20; ++k) r[k] = static_cast<uint8_t>(pick(0, 255));
      // Must follow the random fill, which also covers byte 19. The count goes up before it is
      // stored, so name numbers start at 1 and 0 stands for a channel without a name.
      r[19] = static_cast<uint8_t>(pick(0, 1) ? ++named_channels : 0);
      // Comes last, once every other byte of the record has its final value.
      image_seal_record(r);
    }
  }
  image.bytes[IMAGE_NAME_MODE_ENTRIES] = static_cast<uint8_t>(modes + 1);
  image.bytes[IMAGE_NAME_CHANNELS] = static_cast<uint8_t>(named_channels);
  for (int e = 0; e < 1 + modes + 1 + named_channels; ++e)
    for (int k = 0; k < IMAGE_NAME_ENTRY_SIZE; ++k)
      image.bytes[IMAGE_NAME_TABLE + 8 * e + k] =
          static_cast<uint8_t>(pick(0, 1) ? pick(32, 126) : 0);
  for (int o = IMAGE_DTMF_DIGIT_LENGTH; o <= IMAGE_SERIAL_NUMBER + 11; ++o)
    image.bytes[o] = static_cast<uint8_t>(pick(0, 255));
}

// The number of hits also picks the larger damage: 8 hits rewrite the mode table region, 5 the
// extra name byte, 20 both. Hits may fall on the same byte twice or write the value already there.
void damage(std::mt19937& rng, RadioImage& image) {
  std::uniform_int_distribution<int> offset(0, IMAGE_SIZE - 1), byte(0, 255);
  const int hits = std::uniform_int_distribution<int>(1, 64)(rng);
  for (int i = 0; i < hits; ++i) image.bytes[offset(rng)] = static_cast<uint8_t>(byte(rng));
  // Now and then a whole region of the mode table or the name counts.
  if (hits % 4 == 0)
    for (int o = IMAGE_MODE_TABLE; o < IMAGE_MODE_TABLE + 56; ++o)
      image.bytes[o] = static_cast<uint8_t>(byte(rng));
  if (hits % 5 == 0) image.bytes[IMAGE_NAME_EXTRA] = static_cast<uint8_t>(byte(rng));
}

// Finds the first zero byte, then wants zeros up to the end of the field: "AB" in 8 bytes needs
// bytes 2 to 7 zero. A failed ASSERT leaves only this function, so callers look at
// HasFatalFailure.
void expect_text(const PersonalityFile& pf, int offset, int size, const char* what) {
  const uint8_t* b = personality_bytes(pf) + offset;
  int n = 0;
  while (n < size && b[n] != 0) ++n;
  ASSERT_LT(n, size) << what << " at " << offset << " not terminated";
  for (int i = n; i < size; ++i) ASSERT_EQ(b[i], 0) << what << " at " << offset;
}

// Works out from the image alone how many channels each mode should get, then holds the file and
// the context against that.
void expect_well_formed(const RadioImage& image, const PersonalityFile& pf,
                        const ConvertContext& context) {
  int walked = 0;
  int converted[PERS_MODES] = {0};
  for (int i = 0; i < PERS_MODES; ++i) {
    const int count = image.bytes[image_mode_entry_offset(i)];
    // The first entry with a zero count ends the walk. Later entries count as unconverted even if
    // theirs is not zero.
    if (count == 0) break;
    converted[i] = count < PERS_CHANNELS ? count : PERS_CHANNELS;
    walked += converted[i];
  }
  ASSERT_EQ(context.channels, walked);
  // The file keeps the count in one byte, so it wraps: 300 channels are stored as 44.
  ASSERT_EQ(personality_byte(pf, PF_CHANNEL_COUNT), static_cast<unsigned>(walked & 0xFF));

  for (int m = 0; m < PERS_MODES; ++m) {
    for (int c = 0; c < PERS_CHANNELS; ++c) {
      const PersonalityChannel& ch = pf.modes[m].channels[c];
      if (c >= converted[m]) {
        for (int k = 0; k < PERS_CHANNEL_SIZE; ++k) ASSERT_EQ(ch.bytes[k], 0) << m << " " << c;
        continue;
      }
      ASSERT_EQ(ch.bytes[9], 0);
      ASSERT_EQ(ch.bytes[PCH_KINDS] & 0xE0, 0);
      ASSERT_EQ(ch.bytes[PCH_RX_GUARD + 1] & 0x80, 0);
      ASSERT_LE(channel_cct(ch), 315u);
      expect_text(pf, PERS_MODE_SIZE * m + PERS_CHANNEL_SIZE * c + PCH_NAME, PCH_NAME_SIZE,
                  "channel name");
    }
    // Checked for every mode, converted or not.
    expect_text(pf, pf_mode_name_text(m + 1).offset, PERS_MODE_NAME_SIZE, "mode name");
  }
  for (int n = 1; n <= PF_PHONE_COUNT; ++n)
    expect_text(pf, pf_phone_text(n).offset, PF_PHONE_SIZE, "phone number");
  expect_text(pf, PF_SERIAL, PF_SERIAL_TEXT.size, "serial");
  expect_text(pf, PF_PROGRAMMED_DATE, PF_PROGRAMMED_DATE_TEXT.size, "date");
  expect_text(pf, PF_REVISION, PF_REVISION_TEXT.size, "revision");
  const uint8_t* b = personality_bytes(pf);
  const int reserved[] = {11667, 11691, 11694, 11695, 11721, 12019};
  for (int o : reserved) ASSERT_EQ(b[o], 0) << o;
  for (int o = PF_RADIO_TEXT; o < PERS_SIZE; ++o) {
    // The bytes from PF_CUE_BYTES up to PF_RESERVED hold converted data and may have any value.
    // The rest of this tail must be zero.
    if (o < PF_CUE_BYTES || o >= PF_RESERVED) {
      ASSERT_EQ(b[o], 0) << o;
    }
  }
}

// The two outputs start out different, one filled with 0xA5 and the other zero or holding the
// previous result. A byte that the conversion left unwritten would therefore show up in the
// comparison. No convert_begin is called here, so convert_image has to manage with a fresh
// context.
void convert_and_check(const RadioImage& image) {
  static PersonalityFile first, second;
  ConvertContext context;
  std::memset(&first, 0xA5, sizeof first);  // convert_image clears it
  convert_image(image, "1234567", first, context);
  expect_well_formed(image, first, context);
  ConvertContext again;
  convert_image(image, "1234567", second, again);
  ASSERT_EQ(std::memcmp(&first, &second, sizeof first), 0);
}

// Draws straight from the generator, whose sequence the C++ standard fixes for a given seed.
// Setting bit 0 of the count byte in all eight entries keeps any of them from ending the walk
// early.
TEST(ConvertDamage, RandomImages) {
  std::mt19937 rng(20261222);
  static RadioImage image;
  for (int n = 0; n < 3000; ++n) {
    for (uint8_t& b : image.bytes) b = static_cast<uint8_t>(rng());
    // Half of them with a mode table that walks far.
    if (n % 2 == 0)
      for (int i = 0; i < 8; ++i) image.bytes[image_mode_entry_offset(i)] |= 0x01;
    convert_and_check(image);
    if (HasFatalFailure()) FAIL() << "image " << n;
  }
}

TEST(ConvertDamage, PlausibleImagesWithDamage) {
  std::mt19937 rng(74);
  static RadioImage image;
  for (int n = 0; n < 3000; ++n) {
    plausible_image(rng, image);
    // Every third image stays undamaged, so the plain path is tested as well.
    if (n % 3 != 0) damage(rng, image);
    convert_and_check(image);
    if (HasFatalFailure()) FAIL() << "image " << n;
  }
}

}  // namespace
