// Option areas of the image into the option fields of the personality file.
#include <cstring>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"

namespace {

// Bit 0 is the least significant, so bit(0x10, 4) is 1. The result is exactly 0 or 1, which lets
// the callers negate it with ! and store it as a flag.
unsigned bit(unsigned byte, int n) { return (byte >> n) & 1u; }

// There is no bounds check here, unlike the helper of the same name in convert_modes.cpp. Offsets
// must therefore come from the layout constants and bounded loop indexes, as they do in this file,
// and not from a value stored in the image.
unsigned image_at(const ConvertContext& context, int offset) {
  return context.image->bytes[offset];
}

// Up to `max` characters from the image at `offset`, stopping at the first
// NUL, into `out` (max + 1 bytes, NUL-terminated).
void image_text(const ConvertContext& context, int offset, int max, char* out) {
  // The length test comes before the byte test, so a field without a NUL ends after `max`
  // characters and the byte behind it is not read.
  int n = 0;
  while (n < max && context.image->bytes[offset + n] != 0) {
    out[n] = static_cast<char>(context.image->bytes[offset + n]);
    ++n;
  }
  out[n] = '\0';
}

}  // namespace

// Has to run before set_raster and convert_modes: both take the frequency range back out of the
// file, where this step puts it, and the raster and receive decoding depend on it.
void convert_header_options(ConvertContext& context, const char* revision_text) {
  PersonalityFile& pf = *context.file;
  const RadioImage& image = *context.image;
  const unsigned type_range = image_at(context, IMAGE_TYPE_RANGE);

  personality_set_byte(pf, PF_RADIO_TYPE, unsigned(image_radio_type(uint8_t(type_range))));
  // The range is the low four bits of the byte that also yields the radio type: 0x25 gives range
  // 5.
  personality_set_byte(pf, PF_RANGE, type_range & 0x0Fu);

  char revision[4] = {0, 0, 0, 0};
  if (revision_text != nullptr) {
    // Stops at the end of a shorter text, leaving zeros behind it; a null text gives an empty
    // revision. The field's max must not exceed 3, or `revision` would lose its terminator.
    for (int i = 0; i < PF_REVISION_TEXT.max && revision_text[i] != '\0'; ++i)
      revision[i] = revision_text[i];
  }
  personality_set_text(pf, PF_REVISION_TEXT, revision);

  personality_set_byte(pf, PF_POWERUP_MODE, image_get_split6(image, IMAGE_POWERUP_MODE));
  personality_set_byte(pf, PF_POWERUP_CHANNEL, image_get_split6(image, IMAGE_POWERUP_CHANNEL));
  personality_set_byte(pf, PF_MIN_VOLUME, image_get_split6(image, IMAGE_MIN_VOLUME));

  const uint8_t* bytes = image.bytes;
  personality_set_bits(pf, PF_POWERUP_KEYPAD, bits_get(bytes, IMAGE_KEYPAD_ENABLED));
  personality_set_bits(pf, PF_TOP_BUTTON_DISABLED, bits_get(bytes, IMAGE_TOP_BUTTON_DISABLED));
  personality_set_bits(pf, PF_POWERUP_PROGRAMMED, bits_get(bytes, IMAGE_POWERUP_PROGRAMMED));
  // The image flag means beep off and the file flag means beep on, hence the negation; the other
  // flags here keep their sense.
  personality_set_bits(pf, PF_POWERUP_BEEP, !bits_get(bytes, IMAGE_POWERUP_BEEP_OFF));
  personality_set_bits(pf, PF_TX_BUSY_DISABLED, bits_get(bytes, IMAGE_TX_BUSY_DISABLED));

  personality_set_bits(pf, PF_DTMF_AUDIBLE, bits_get(bytes, IMAGE_DTMF_AUDIBLE));

  personality_set_bits(pf, PF_EMERGENCY_KEY, bits_get(bytes, IMAGE_EMERGENCY_KEY));
  personality_set_bits(pf, PF_EMERGENCY_HOME_KEY, bits_get(bytes, IMAGE_EMERGENCY_HOME_KEY));
  personality_set_bits(pf, PF_LOCK_EMERGENCY, bits_get(bytes, IMAGE_LOCK_EMERGENCY));
}

void convert_general_options(ConvertContext& context) {
  PersonalityFile& pf = *context.file;
  const uint8_t* bytes = context.image->bytes;

  personality_set_bits(pf, PF_SCAN_ENABLED, bits_get(bytes, IMAGE_SCAN_ENABLED));
  personality_set_bits(pf, PF_SCAN_WITH_GUARD, bits_get(bytes, IMAGE_SCAN_WITH_GUARD));
  personality_set_bits(pf, PF_SCAN_RESUME_AFTER_TX, bits_get(bytes, IMAGE_SCAN_RESUME_AFTER_TX));
  personality_set_bits(pf, PF_SCAN_FIXED_LIST, bits_get(bytes, IMAGE_SCAN_FIXED_LIST));
  personality_set_bits(pf, PF_SCAN_FURTHER, bits_get(bytes, IMAGE_SCAN_FURTHER));
  personality_set_bits(pf, PF_SCAN_P1_FIXED, bits_get(bytes, IMAGE_SCAN_P1_FIXED));
  personality_set_bits(pf, PF_SCAN_P1_SELECTED, bits_get(bytes, IMAGE_SCAN_P1_SELECTED));

  // These two delays are stored with the image's number unchanged, while the next one has to pass
  // through kostar_delay_to_file.
  personality_set_word(pf, PF_RX_HANG_DELAY, image_at(context, IMAGE_RX_HANG_DELAY));
  personality_set_word(pf, PF_RESUME_DELAY, image_at(context, IMAGE_RESUME_DELAY));
  personality_set_word(pf, PF_KOSTAR_DELAY,
                       kostar_delay_to_file(image_at(context, IMAGE_KOSTAR_START_DELAY)));

  const unsigned emergency_mode = image_at(context, IMAGE_EMERGENCY_MODE);
  const unsigned emergency_channel = image_at(context, IMAGE_EMERGENCY_CHANNEL);
  personality_set_byte(pf, PF_EMERGENCY_MODE, emergency_mode);
  personality_set_byte(pf, PF_EMERGENCY_CHANNEL, emergency_channel);
  // Derived from the two numbers instead of read from a flag: either one being nonzero is enough,
  // so mode 0 with channel 3 still counts as programmed.
  personality_set_bits(pf, PF_EMERGENCY_PROGRAMMED, emergency_mode != 0 || emergency_channel != 0);

  const unsigned home_mode = image_at(context, IMAGE_HOME_MODE);
  // Mode number 0 means there is no radio-wide home mode, so the flag and the number always agree.
  personality_set_bits(pf, PF_HOME_RADIO_WIDE, home_mode != 0);
  personality_set_byte(pf, PF_HOME_MODE, home_mode);

  personality_set_word(pf, PF_KOSTAR_ID, image_kostar_id(bytes + IMAGE_KOSTAR_ID_FORM0));
}

// Covers every table entry, even those behind the first one with a zero channel count, where
// convert_modes stops. Flag bit 7 is left out because convert_modes stores it as the DTMF bit.
void convert_mode_options(ConvertContext& context) {
  PersonalityFile& pf = *context.file;
  for (int i = 0; i < IMAGE_MODES; ++i) {
    const int entry = image_mode_entry_offset(i);
    const unsigned flags = image_at(context, entry + MODETAB_FLAGS);
    const int mode = i + 1;
    // Bit 4 set means the mode is not in KO format, and that decides how bits 1 and 2 are read
    // below.
    const unsigned ko_format = !bit(flags, 4);
    personality_set_mode_bit(pf, PF_MODE_KOFMT, mode, ko_format);
    personality_set_mode_bit(pf, PF_MODE_INDV, mode, bit(flags, 0));
    // Bit 2 has two meanings. Flags 0x04 (KO format) set PF_MODE_SUPER and leave PF_MODE_GRPDEC 0;
    // flags 0x14 (not KO format) clear PF_MODE_SUPER and set PF_MODE_GRPDEC from the same bit. Bit
    // 1 counts only in KO format.
    personality_set_mode_bit(pf, PF_MODE_SUPER, mode, ko_format ? bit(flags, 2) : 0);
    personality_set_mode_bit(pf, PF_MODE_GRPDEC, mode, ko_format ? bit(flags, 1) : bit(flags, 2));
    personality_set_mode_bit(pf, PF_MODE_QUIK, mode, bit(flags, 3));
    personality_set_mode_bit(pf, PF_MODE_GROUP, mode, bit(flags, 5));
    personality_set_mode_bit(pf, PF_MODE_WCG, mode, bit(flags, 6));
    // The per-mode byte fields are indexed from 0 by i, whereas the mode bits above take the mode
    // number from 1.
    personality_set_byte(pf, PF_HOME_CHANNELS + i, image_at(context, entry + MODETAB_HOME));
    personality_set_byte(pf, PF_PRIORITY1 + i, image_at(context, entry + MODETAB_PRIORITY1));
    personality_set_byte(pf, PF_PRIORITY2 + i, image_at(context, entry + MODETAB_PRIORITY2));
  }
}

void convert_tones(ConvertContext& context) {
  // Groups are numbered from 1 and tones from 0 on both the image and the file side, so the same
  // pair addresses both.
  for (int group = 1; group <= 2; ++group) {
    for (int k = 0; k < IMAGE_TONES_PER_GROUP; ++k) {
      const Type99Tone tone = image_type99_tone(*context.image, group, k);
      personality_set_tone(*context.file, group, k, type99_decode(tone));
    }
  }
}

void convert_tq_options(ConvertContext& context) {
  PersonalityFile& pf = *context.file;
  // The cue bytes are copied as they are; only the delay below is converted.
  for (int i = 0; i < IMAGE_CUE_COUNT; ++i)
    personality_set_byte(pf, PF_CUE_BYTES + i, image_at(context, IMAGE_CUE_BYTES + i));
  personality_set_word(pf, PF_DATA_DELAY,
                       data_delay_to_file(image_get_word(*context.image, IMAGE_DATA_DELAY)));
}

void convert_named_data(ConvertContext& context) {
  PersonalityFile& pf = *context.file;
  // Digit and star lengths share one conversion, pause and start delays another, and the
  // interdigit value is stored unconverted, so the helpers are not interchangeable.
  personality_set_word(pf, PF_DTMF_DIGIT_LENGTH,
                       tone_length_to_file(image_at(context, IMAGE_DTMF_DIGIT_LENGTH)));
  personality_set_word(pf, PF_DTMF_STAR_LENGTH,
                       tone_length_to_file(image_at(context, IMAGE_DTMF_STAR_LENGTH)));
  personality_set_word(pf, PF_DTMF_PAUSE_DELAY,
                       dtmf_delay_to_file(image_at(context, IMAGE_DTMF_PAUSE_DELAY)));
  personality_set_word(pf, PF_DTMF_START_DELAY,
                       dtmf_delay_to_file(image_at(context, IMAGE_DTMF_START_DELAY)));
  personality_set_word(pf, PF_DTMF_INTERDIGIT, image_at(context, IMAGE_DTMF_INTERDIGIT));

  // Phone numbers: nibbles high first; a nibble without a character (13 to
  // 15) ends the number there, so the bytes behind the NUL stay zero.
  for (int n = 1; n <= IMAGE_PHONE_COUNT; ++n) {
    const uint8_t* record =
        context.image->bytes + IMAGE_PHONE_RECORDS + IMAGE_PHONE_RECORD_SIZE * (n - 1);
    // The count is the low five bits and can say up to 31. The limit below keeps the loop inside
    // the record and inside `text`.
    int count = record[0] & 0x1F;
    if (count > IMAGE_PHONE_CHARS_MAX) count = IMAGE_PHONE_CHARS_MAX;
    char text[PF_PHONE_SIZE];
    std::memset(text, 0, sizeof text);
    for (int i = 0; i < count; ++i) {
      // Characters are packed two to a byte behind the count byte: i = 4 is the high nibble of
      // record[3], i = 5 its low nibble.
      const unsigned byte = record[1 + i / 2];
      const unsigned nibble = (i % 2 == 0) ? byte >> 4 : byte & 0x0Fu;
      const char c = phone_char_of_nibble(nibble);
      if (c == '\0') break;
      text[i] = c;
    }
    personality_set_text(pf, pf_phone_text(n), text);
  }

  // One byte more than the field, because a date that fills it has no NUL in the image and
  // image_text adds one; the serial number below works the same way.
  char date[IMAGE_PROGRAMMED_DATE_SIZE + 1];
  image_text(context, IMAGE_PROGRAMMED_DATE, IMAGE_PROGRAMMED_DATE_SIZE, date);
  personality_set_text(pf, PF_PROGRAMMED_DATE_TEXT, date);

  char serial[IMAGE_SERIAL_NUMBER_SIZE + 1];
  image_text(context, IMAGE_SERIAL_NUMBER, IMAGE_SERIAL_NUMBER_SIZE, serial);
  personality_set_text(pf, PF_SERIAL_TEXT, serial);
}
