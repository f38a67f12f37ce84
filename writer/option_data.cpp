// The option header, the mode count and the mode header entries.
#include "data/image.h"
#include "data/personality.h"
#include "data/radio_model.h"
#include "writer/build.h"

namespace {

// Key map of sixteen-key radios, entries 1..32.
const uint8_t KEYMAP_SYSTEM[IMAGE_KEYMAP_LAST] = {
    13, 12, 9,  8,  5,  4,  1,  0,  15, 14, 11, 10, 7,  6,  3,  2,
    29, 28, 25, 24, 21, 20, 17, 16, 31, 30, 27, 26, 23, 22, 19, 18,
};

// Entries of the four-key map that differ from 31.
struct KeyEntry {
  uint8_t entry;  // 1..32
  uint8_t value;  // bits 4-0
};
const KeyEntry KEYMAP_SCAN_PST[] = {
    {7, 30}, {8, 11}, {15, 15}, {16, 3}, {23, 21}, {24, 16}, {31, 15}, {32, 29},
};
const KeyEntry KEYMAP_SCAN_PLAIN[] = {
    {7, 21},
    {8, 11},
    {15, 3},
    {16, 29},
};

// Bits 7-4 of bytes 33..36, bits 3-0 as the fixed values give them.
const uint8_t SETTINGS_BYTES[4] = {0xA0, 0xAF, 0x9F, 0x7F};

// Reduces the value to 0 or 1 first, so that a non-zero value such as 2 still sets a one-bit
// field.
void put_flag(RadioImage& image, const BitField& field, unsigned value) {
  bits_put(image.bytes, field, value ? 1 : 0);
}

}  // namespace

void build_key_map(RadioImage& image, int radio_type, int pst_set) {
  if (radio_model_as_built(radio_type).keys == 16) {
    // Map entries count from 1 and the array from 0, hence n - 1.
    for (int n = IMAGE_KEYMAP_FIRST; n <= IMAGE_KEYMAP_LAST; n++)
      bits_put(image.bytes, image_keymap_field(n), KEYMAP_SYSTEM[n - 1]);
    return;
  }
  // Every entry gets 31 before the exceptions are written over it, so the order matters. In the
  // plain map entry 8 ends as 11 while entry 9 stays 31.
  for (int n = IMAGE_KEYMAP_FIRST; n <= IMAGE_KEYMAP_LAST; n++)
    bits_put(image.bytes, image_keymap_field(n), 31);
  const KeyEntry* entries = pst_set ? KEYMAP_SCAN_PST : KEYMAP_SCAN_PLAIN;
  int count = pst_set ? int(sizeof KEYMAP_SCAN_PST / sizeof *KEYMAP_SCAN_PST)
                      : int(sizeof KEYMAP_SCAN_PLAIN / sizeof *KEYMAP_SCAN_PLAIN);
  for (int i = 0; i < count; i++)
    bits_put(image.bytes, image_keymap_field(entries[i].entry), entries[i].value);
}

void build_option_data(PersonalityFile& file, RadioImage& image, int pst_set) {
  int radio_type = int(personality_byte(file, PF_RADIO_TYPE));
  int system = radio_model_as_built(radio_type).system;

  // From here on the byte holds the file's type and range, so build_radio_check must have looked
  // at the radio's own value before.
  image.bytes[IMAGE_TYPE_RANGE] =
      image_type_range_byte(radio_type, int(personality_byte(file, PF_RANGE)));

  // A radio without system modes always powers up in mode 1; on the others only a stored 0 is
  // replaced. The change is made in the file first because the image value is read back from it.
  if (!system) personality_set_byte(file, PF_POWERUP_MODE, 1);
  if (personality_byte(file, PF_POWERUP_MODE) == 0) personality_set_byte(file, PF_POWERUP_MODE, 1);
  image_put_split6(image, IMAGE_POWERUP_MODE, personality_byte(file, PF_POWERUP_MODE));

  if (personality_byte(file, PF_POWERUP_CHANNEL) == 0)
    personality_set_byte(file, PF_POWERUP_CHANNEL, 1);
  image_put_split6(image, IMAGE_POWERUP_CHANNEL, personality_byte(file, PF_POWERUP_CHANNEL));

  bits_put(image.bytes, IMAGE_CONSTANT_010, 2);
  bits_put(image.bytes, IMAGE_CONSTANT_100, 4);

  image_put_split6(image, IMAGE_MIN_VOLUME, personality_byte(file, PF_MIN_VOLUME));

  put_flag(image, IMAGE_KEYPAD_ENABLED, personality_bits(file, PF_POWERUP_KEYPAD));
  put_flag(image, IMAGE_TOP_BUTTON_DISABLED, personality_bits(file, PF_TOP_BUTTON_DISABLED));
  put_flag(image, IMAGE_POWERUP_PROGRAMMED, personality_bits(file, PF_POWERUP_PROGRAMMED));

  bits_put(image.bytes, BitField{13, 6, 2}, 0);
  put_flag(image, IMAGE_DTMF_AUDIBLE, personality_bits(file, PF_DTMF_AUDIBLE));

  put_flag(image, IMAGE_POWERUP_BEEP_OFF, !personality_bits(file, PF_POWERUP_BEEP));
  bits_put(image.bytes, BitField{14, 6, 1}, 0);
  put_flag(image, IMAGE_TX_BUSY_DISABLED, personality_bits(file, PF_TX_BUSY_DISABLED));

  put_flag(image, IMAGE_LOCK_EMERGENCY, personality_bits(file, PF_LOCK_EMERGENCY));
  put_flag(image, IMAGE_EMERGENCY_HOME_KEY, personality_bits(file, PF_EMERGENCY_HOME_KEY));
  put_flag(image, IMAGE_EMERGENCY_KEY, personality_bits(file, PF_EMERGENCY_KEY));

  build_key_map(image, radio_type, pst_set);

  // These four bytes are replaced whole, unlike the fixed nibbles after them.
  for (int i = 0; i < 4; i++) image.bytes[IMAGE_SETTINGS_NIBBLES + i] = SETTINGS_BYTES[i];
  for (int i = 0; i < IMAGE_FIXED_NIBBLE_COUNT; i++) {
    uint8_t& b = image.bytes[IMAGE_FIXED_NIBBLES + i];
    // Keeps the high nibble that is already in the image and sets only the low one: 0x5C with a
    // fixed value of 3 becomes 0x53.
    b = uint8_t((b & 0xF0) | (IMAGE_FIXED_NIBBLE_VALUES[i] & 0x0F));
  }
  for (int i = 0; i < IMAGE_FIXED_TAIL_COUNT; i++)
    image.bytes[IMAGE_FIXED_TAIL + i] = IMAGE_FIXED_TAIL_BYTES[i];

  // All header bytes have to be final by now. The mode count and mode entries are written
  // afterwards and do not enter this seal.
  image_seal_area(image, IMAGE_AREA_HEADER);

  int modes = personality_mode_count(file);
  image.bytes[IMAGE_MODE_COUNT] = uint8_t(system ? modes : 1);

  // Counts only the modes that have a name, in the order build_name_data writes them after its
  // blank first entry, so the number is also the index in the name table. Modes named, unnamed and
  // named get 1, 0 and 2.
  int name_number = 0;
  for (int j = 0; j < modes; j++) {
    uint8_t* entry = image.bytes + image_mode_header_offset(j);
    for (int k = 0; k < IMAGE_MODE_HEADER_SIZE; k++) entry[k] = 0;
    int n = 0;
    if (file.modes[j].name[0] != 0) n = ++name_number;
    bits_put(entry, MODEHDR_MODE_NUMBER, unsigned(j + 1));
    bits_put(entry, MODEHDR_NAME_NUMBER, unsigned(n));
    // The number is also stored split: 5 gives 0 here and 5 in the low field, while 8, the number
    // of the last mode when all eight are named, gives 1 and 0.
    bits_put(entry, MODEHDR_NAME8, unsigned(n >> 3));
    bits_put(entry, MODEHDR_NAME_LOW, unsigned(n & 7));
  }
}
