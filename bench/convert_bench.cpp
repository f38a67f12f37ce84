// Image -> personality conversion of a full radio: 8 modes, 74 channels,
// every channel named, tones and digital codes on both sides.
#include <benchmark/benchmark.h>

#include <cstring>

#include "data/encoding.h"
#include "data/guard_table.h"
#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"

namespace {

// Lays out a synthetic radio image by hand and times convert_image on it. full_image runs once
// before the timed loop, and each pass then converts the same image into the same file with the
// same context. Channel records lie end to end across the modes, and names go into one table of
// 8-byte entries, modes first and channels after them.
void full_image(RadioImage& image) {
  std::memset(&image, 0, sizeof image);
  const int range = 5;
  image.bytes[0] = image_type_range_byte(3, range);
  int record = IMAGE_CHANNEL_AREA;
  int channel = 0;
  for (int i = 0; i < IMAGE_MODES; ++i) {
    const int count = i < 2 ? 10 : 9;  // 74 in all
    const int entry = image_mode_entry_offset(i);
    image.bytes[entry + MODETAB_COUNT] = static_cast<uint8_t>(count);
    // Points the mode at its first record. The third mode, for example, starts 20 records into the
    // area.
    image_put_word(image, entry + MODETAB_FIRST, static_cast<unsigned>(record));
    uint8_t* header = image.bytes + image_mode_header_offset(i);
    bits_put(header, MODEHDR_MODE_NUMBER, static_cast<unsigned>(i + 1));
    bits_put(header, MODEHDR_NAME_NUMBER, static_cast<unsigned>(i + 1));
    std::memcpy(image.bytes + IMAGE_NAME_TABLE + 8 * (i + 1), "MODENAME", 8);
    for (int j = 0; j < count; ++j, ++channel, record += IMAGE_RECORD_SIZE) {
      uint8_t* r = image.bytes + record;
      const double rx = 440.0 + 0.0125 * channel;
      // The receive divider is worked out from the oscillator frequency for rx, the transmit
      // divider from the channel frequency itself.
      chrec_put_rx_divider(r, divider_of_frequency(range, receive_oscillator(range, rx)));
      chrec_put_tx_divider(r, divider_of_frequency(range, rx + 5.0));
      if (channel % 2 == 0) {
        // Even channels carry tones from 1000 to 1720, and odd ones take the digital code in the
        // table row of their own number, up to row 73.
        guard_encode_transmit(r, GUARD_TONE, 1000 + static_cast<unsigned>(channel) * 10);
        guard_encode_receive(r, range, GUARD_TONE, 1000 + static_cast<unsigned>(channel) * 10);
      } else {
        guard_encode_transmit(r, GUARD_DIGITAL, digital_guard_table[channel].code);
        guard_encode_receive(r, range, GUARD_DIGITAL, digital_guard_table[channel].code);
      }
      r[19] = static_cast<uint8_t>(channel + 1);
      // Sealing comes after the last field is written; put any new field above it.
      image_seal_record(r);
    }
  }
  image.bytes[IMAGE_NAME_MODE_ENTRIES] = 9;
  image.bytes[IMAGE_NAME_CHANNELS] = 74;
  // Channel names start at entry 10, past the mode names in entries 1 to 8. The 75 passes fill
  // entries 10 to 84.
  for (int n = 0; n <= 74; ++n)
    std::memcpy(image.bytes + IMAGE_NAME_TABLE + 8 * (10 + n), "  CHAN42", 8);
}

void BM_ConvertFullImage(benchmark::State& state) {
  static RadioImage image;
  static PersonalityFile file;
  full_image(image);
  ConvertContext context;
  for (auto _ : state) {
    convert_image(image, "110", file, context);
    benchmark::DoNotOptimize(&file);
  }
  state.counters["images_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertFullImage);

}  // namespace
