// The name block: name table, DTMF constants and timing, phone numbers and
// serial text.
#include <cstring>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

namespace {

void put_blank_entry(uint8_t* entry) { std::memset(entry, ' ', IMAGE_NAME_ENTRY_SIZE); }

// The first `N` bytes of a text field up to its first NUL, zeros after it.
template <int N>
void copy_padded(uint8_t* out, const uint8_t* text) {
  uint8_t ended = 0;
#pragma GCC unroll 16
  for (int k = 0; k < N; k++) {
    ended |= uint8_t(text[k] == 0);
    out[k] = ended ? 0 : text[k];
  }
}

void put_phone_record(const PersonalityFile& file, int i, uint8_t* record) {
  const uint8_t* text = personality_bytes(file) + PF_PHONES + PF_PHONE_SIZE * i;
  // A field without its NUL is taken as its first 30 characters, so the
  // record never runs past its 16 bytes.
  int length = 0;
  while (length < PF_PHONE_MAX && text[length] != 0) length++;
  record[0] = uint8_t(length & 0x1F);
  // Two characters a byte, the first in the high nibble; an odd last
  // character leaves the low nibble 0, and the bytes after the number are 0.
  int k = 0;
  for (; k + 1 < length; k += 2)
    record[1 + k / 2] = uint8_t((phone_nibble_of_char(char(text[k])) << 4) |
                                phone_nibble_of_char(char(text[k + 1])));
  if (k < length) {
    record[1 + k / 2] = uint8_t(phone_nibble_of_char(char(text[k])) << 4);
    k += 2;
  }
  for (int n = 1 + k / 2; n < IMAGE_PHONE_RECORD_SIZE; n++) record[n] = 0;
}

}  // namespace

void build_name_data(const PersonalityFile& file, RadioImage& image) {
  const int every_slot[PERS_MODES] = {PERS_CHANNELS, PERS_CHANNELS, PERS_CHANNELS, PERS_CHANNELS,
                                      PERS_CHANNELS, PERS_CHANNELS, PERS_CHANNELS, PERS_CHANNELS};
  build_name_data(file, image, every_slot);
}

void build_name_data(const PersonalityFile& file, RadioImage& image, const int* mode_channels) {
  uint8_t* b = image.bytes;

  std::memcpy(b + IMAGE_DTMF_CONSTANTS, IMAGE_DTMF_CONSTANT_BYTES, IMAGE_DTMF_CONSTANT_COUNT);

  b[IMAGE_DTMF_DIGIT_LENGTH] =
      uint8_t(tone_length_to_image(personality_word(file, PF_DTMF_DIGIT_LENGTH)));
  b[IMAGE_DTMF_STAR_LENGTH] =
      uint8_t(tone_length_to_image(personality_word(file, PF_DTMF_STAR_LENGTH)));
  b[IMAGE_DTMF_PAUSE_DELAY] =
      uint8_t(dtmf_delay_to_image(personality_word(file, PF_DTMF_PAUSE_DELAY)));
  b[IMAGE_DTMF_START_DELAY] =
      uint8_t(dtmf_delay_to_image(personality_word(file, PF_DTMF_START_DELAY)));
  b[IMAGE_DTMF_INTERDIGIT] = uint8_t(personality_word(file, PF_DTMF_INTERDIGIT) & 0xFF);

  const uint8_t* serial = personality_bytes(file) + PF_SERIAL;
  copy_padded<IMAGE_SERIAL_NUMBER_SIZE>(b + IMAGE_SERIAL_NUMBER, serial);

  // One pass over the modes and one over the channel slots given: entries
  // are written while the table has room, and every name is counted.
  constexpr int entries_max = (IMAGE_NAME_TABLE_END - IMAGE_NAME_TABLE) / IMAGE_NAME_ENTRY_SIZE;
  static_assert(entries_max > 2 + PERS_MODES, "the table holds every mode name");
  uint8_t* table = b + IMAGE_NAME_TABLE;
  put_blank_entry(table);
  int entry = 1;
  for (int m = 0; m < PERS_MODES; m++) {
    const uint8_t* name = file.modes[m].name;
    if (name[0] == 0) continue;
    copy_padded<IMAGE_NAME_ENTRY_SIZE>(table + IMAGE_NAME_ENTRY_SIZE * entry, name);
    entry++;
  }
  b[IMAGE_NAME_MODE_ENTRIES] = uint8_t(entry);
  put_blank_entry(table + IMAGE_NAME_ENTRY_SIZE * entry);
  entry++;

  int named_channels = 0;
  for (int m = 0; m < PERS_MODES; m++) {
    const PersonalityChannel* channels = file.modes[m].channels;
    const int slots = mode_channels[m] < PERS_CHANNELS ? mode_channels[m] : PERS_CHANNELS;
    for (int c = 0; c < slots; c++) {
      const uint8_t* name = channels[c].bytes + PCH_NAME;
      if (name[0] == 0) continue;
      named_channels++;
      if (entry >= entries_max) continue;
      uint8_t* e = table + IMAGE_NAME_ENTRY_SIZE * entry++;
      e[0] = ' ';
      e[1] = ' ';
      copy_padded<PCH_NAME_MAX>(e + 2, name);
    }
  }
  b[IMAGE_NAME_CHANNELS] = uint8_t(named_channels);

  for (int i = 0; i < IMAGE_PHONE_COUNT; i++)
    put_phone_record(file, i, b + IMAGE_PHONE_RECORDS + IMAGE_PHONE_RECORD_SIZE * i);

  image_seal_area(image, IMAGE_AREA_NAMES);
}
