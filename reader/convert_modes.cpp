// Mode table, channel area and name table of the image into the mode blocks
// of the personality file. Offsets and numbers come from the radio as they
// are: whatever they hold, a byte that would lie outside the image reads as 0.
#include <cstring>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"

namespace {

constexpr int MODE_NAME_BASE = IMAGE_NAME_TABLE + IMAGE_NAME_ENTRY_SIZE;  // entry 1
constexpr int CHANNEL_NAME_SKIP = 2;  // blanks before a channel name in its entry

unsigned bit(unsigned byte, int n) { return (byte >> n) & 1u; }

unsigned image_at(const ConvertContext& context, long offset) {
  if (offset < 0 || offset >= IMAGE_SIZE) return 0;
  return context.image->bytes[offset];
}

// Up to `max` characters from `offset` on, stopping at the first NUL.
void image_text(const ConvertContext& context, long offset, int max, char* out) {
  int n = 0;
  if (offset >= 0 && offset + max <= IMAGE_SIZE) {
    // Inside the image: no byte needs its own bounds check.
    const uint8_t* text = context.image->bytes + offset;
    while (n < max && text[n] != 0) {
      out[n] = static_cast<char>(text[n]);
      ++n;
    }
  } else {
    while (n < max) {
      const unsigned c = image_at(context, offset + n);
      if (c == 0) break;
      out[n++] = static_cast<char>(c);
    }
  }
  out[n] = '\0';
}

// The 24 bytes of the record at `at`: one copy when the record lies inside
// the image, else byte by byte with zeros outside.
void image_record(const ConvertContext& context, long at, uint8_t* record) {
  if (at >= 0 && at + IMAGE_RECORD_SIZE <= IMAGE_SIZE) {
    std::memcpy(record, context.image->bytes + at, IMAGE_RECORD_SIZE);
    return;
  }
  for (int k = 0; k < IMAGE_RECORD_SIZE; ++k)
    record[k] = static_cast<uint8_t>(image_at(context, at + k));
}

// The file channel of mode 0..7, channel 0..63; null outside.
PersonalityChannel* file_channel(ConvertContext& context, int mode, int channel) {
  if (mode < 0 || mode >= PERS_MODES || channel < 0 || channel >= PERS_CHANNELS) return nullptr;
  return &context.file->modes[mode].channels[channel];
}

// File code of a frequency on the context's raster, low 16 bits.
unsigned code_of(const ConvertContext& context, double mhz) {
  if (context.raster_step == 0.0) return 0;
  return trunc_low_bits(quotient_to_truncate(mhz - context.raster_base, context.raster_step,
                                             context.raster_codes_per_mhz, 0.1),
                        16);
}

// Image offset of the name table entry that names mode index i: through its
// mode header entry when that entry carries the mode's own number (name
// number 0 = no name, -1), else entry i + 1 by position.
long mode_name_offset(const ConvertContext& context, int i) {
  const uint8_t* header = context.image->bytes + image_mode_header_offset(i);
  if (static_cast<int>(bits_get(header, MODEHDR_MODE_NUMBER)) == i + 1) {
    const unsigned number = bits_get(header, MODEHDR_NAME_NUMBER);
    if (number == 0) return -1;
    return IMAGE_NAME_TABLE + IMAGE_NAME_ENTRY_SIZE * static_cast<long>(number);
  }
  return MODE_NAME_BASE + IMAGE_NAME_ENTRY_SIZE * i;
}

}  // namespace

void set_raster(ConvertContext& context) {
  const int range = personality_range(*context.file);
  context.raster_step = freq_step(range);
  context.raster_base = freq_file_base(range);
  context.raster_codes_per_mhz = context.raster_step == 0.0 ? 0.0 : 1.0 / context.raster_step;
}

void convert_modes(ConvertContext& context) {
  PersonalityFile& pf = *context.file;
  context.channels = 0;
  for (int i = 0; i < IMAGE_MODES; ++i) {
    const int entry = image_mode_entry_offset(i);
    const int count = static_cast<int>(image_at(context, entry + MODETAB_COUNT));
    if (count == 0) break;

    const unsigned flags = image_at(context, entry + MODETAB_FLAGS);
    personality_set_mode_bit(pf, PF_DTMF_MODES, i + 1, bit(flags, 7));
    if (bit(flags, 7)) personality_set_bits(pf, PF_DTMF_ENABLED, 1);

    char name[PERS_MODE_NAME_MAX + 1] = {0};
    const long name_at = mode_name_offset(context, i);
    if (name_at >= 0) image_text(context, name_at, PERS_MODE_NAME_MAX, name);
    personality_set_text(pf, pf_mode_name_text(i + 1), name);

    const long first = static_cast<long>(image_at(context, entry + MODETAB_FIRST)) * 256 +
                       image_at(context, entry + MODETAB_FIRST + 1);
    const int channels = count < PERS_CHANNELS ? count : PERS_CHANNELS;
    for (int j = 0; j < channels; ++j) {
      uint8_t record[IMAGE_RECORD_SIZE];
      image_record(context, first + static_cast<long>(IMAGE_RECORD_SIZE) * j, record);
      convert_channel(context, record, i, j);
      ++context.channels;
    }
  }
  personality_set_byte(pf, PF_CHANNEL_COUNT, static_cast<unsigned>(context.channels));
}

void convert_channel(ConvertContext& context, const uint8_t* record, int mode, int channel) {
  PersonalityFile& pf = *context.file;
  PersonalityChannel* target = file_channel(context, mode, channel);
  if (target == nullptr) return;
  PersonalityChannel& ch = *target;
  const int range = personality_range(pf);

  // Name: entry n after the blank entry that precedes the channel names.
  const long skipped = static_cast<long>(image_at(context, IMAGE_NAME_MODE_ENTRIES)) +
                       image_at(context, IMAGE_NAME_EXTRA);
  const long number = bits_get(record, CHREC_NAME_NUMBER);
  char name[PCH_NAME_MAX + 1];
  image_text(context,
             IMAGE_NAME_TABLE + IMAGE_NAME_ENTRY_SIZE * (skipped + number) + CHANNEL_NAME_SKIP,
             PCH_NAME_MAX, name);
  channel_set_name(ch, name);

  const Divider tx = chrec_tx_divider(record);
  const double tx_oscillator = frequency_of_divider(tx.reference, tx.n);
  channel_set_tx_code(ch, tx_oscillator == 0.0 ? 0 : code_of(context, tx_oscillator));

  const Divider rx = chrec_rx_divider(record);
  const double rx_oscillator = frequency_of_divider(rx.reference, rx.n);
  channel_set_rx_code(ch, code_of(context, frequency_of_receive_oscillator(range, rx_oscillator)));

  decode_transmit_guard(context, record, mode, channel);
  decode_receive_guard(context, record, mode, channel);

  channel_set_cct(ch, cct_to_file(bits_get(record, CHREC_CCT)));
  channel_set_key(ch, bits_get(record, CHREC_KEY));

  const unsigned flags = record[16];
  channel_set_bits(ch, PCH_HI, bits_get(record, CHREC_HI));
  channel_set_bits(ch, PCH_T99, bits_get(record, CHREC_T99));
  channel_set_bits(ch, PCH_LIT, !bits_get(record, CHREC_NOT_LIT));
  channel_set_bits(ch, PCH_TQ, !bits_get(record, CHREC_NOT_TQ));
  channel_set_bits(ch, PCH_KOSTAR, bits_get(record, CHREC_KOSTAR));
  if (bits_get(record, CHREC_KOSTAR)) personality_set_bits(pf, PF_KOSTAR_ENABLED, 1);
  channel_set_bits(ch, PCH_OS, bits_get(record, CHREC_OS));
  channel_set_bits(ch, PCH_SCN, bits_get(record, CHREC_SCN));
  channel_set_bits(ch, PCH_TNE, !bits_get(record, CHREC_NOT_TNE));
  channel_set_ta(ch, bits_get(record, CHREC_TA));
  channel_set_ra(ch, bits_get(record, CHREC_RA));
  personality_set_bits(pf, PF_LAST_RECORD_BIT0, bit(flags, 0));
  personality_set_bits(pf, PF_LAST_RECORD_BIT1, bit(flags, 1));
}

void decode_transmit_guard(ConvertContext& context, const uint8_t* record, int mode, int channel) {
  PersonalityChannel* ch = file_channel(context, mode, channel);
  if (ch == nullptr) return;
  const Guard guard = guard_decode_transmit(record);
  channel_set_tx_guard_value(*ch, guard.value & PCH_GUARD_VALUE_MASK);
  if (guard.kind != GUARD_NONE) channel_set_tx_guard_kind(*ch, guard.kind);
}

void decode_receive_guard(ConvertContext& context, const uint8_t* record, int mode, int channel) {
  PersonalityChannel* ch = file_channel(context, mode, channel);
  if (ch == nullptr) return;
  const Guard guard = guard_decode_receive(record, personality_range(*context.file));
  channel_set_rx_guard_value(*ch, guard.value & PCH_GUARD_VALUE_MASK);
  channel_set_rx_guard_kind(*ch, guard.kind);
}
