// Building a full 74-channel personality into a radio image, alone and
// followed by its conversion back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"
#include "writer/build.h"

namespace {

// Eight named modes, 74 named channels with tones and digital codes on
// range 6, every option area filled.
void full_personality(PersonalityFile& pf) {
  personality_clear(pf);
  personality_set_byte(pf, PF_RADIO_TYPE, 3);
  personality_set_byte(pf, PF_RANGE, 6);
  // Adds up to 74: three modes of 10, four of 9 and one of 8.
  const int per_mode[8] = {10, 10, 10, 9, 9, 9, 9, 8};
  int n = 0;
  for (int m = 1; m <= 8; m++) {
    char name[9];
    std::snprintf(name, sizeof name, "MODE %d", m % 10);
    personality_set_text(pf, pf_mode_name_text(m), name);
    for (int c = 1; c <= per_mode[m - 1]; c++, n++) {
      PersonalityChannel& ch = *personality_channel(pf, m, c);
      // n runs on across the modes, so no two channels share a frequency: 450.000 for the first,
      // 451.825 for n = 73.
      double mhz = 450.0 + 0.025 * n;
      // Every fifth channel, from n = 0 to n = 70, gets transmit code 0 in place of a frequency
      // word: 15 of the 74.
      channel_set_tx_code(ch, n % 5 == 0 ? 0 : word_of_frequency(6, mhz));
      channel_set_rx_code(ch, word_of_frequency(6, mhz));
      // Transmit alternates by 2 and receive by 3, so six channels in a row meet all four pairings
      // of tone and digital. For example, n = 0 is digital on both sides, and n = 3 sends a tone
      // but receives digital.
      channel_set_tx_guard_kind(ch, n % 2 ? GUARD_TONE : GUARD_DIGITAL);
      channel_set_tx_guard_value(ch, n % 2 ? 1318 : 23);
      channel_set_rx_guard_kind(ch, n % 3 ? GUARD_TONE : GUARD_DIGITAL);
      channel_set_rx_guard_value(ch, n % 3 ? 1000 : 754);
      channel_set_cct(ch, 30);
      char cname[7];
      // The remainder keeps the number to two digits, so the name fits cname with its terminator.
      std::snprintf(cname, sizeof cname, "CH%02d", n % 100);
      channel_set_name(ch, cname);
    }
  }
  for (int k = 0; k < 4; k++) {
    personality_set_tone(pf, 1, k, 10000 + 500 * k);
    personality_set_tone(pf, 2, k, 12000 + 500 * k);
  }
  for (int p = 1; p <= 10; p++) personality_set_text(pf, pf_phone_text(p), "5551234*#-0987654321");
  personality_set_text(pf, PF_SERIAL_TEXT, "123ABC456DEF");
  personality_set_word(pf, PF_KOSTAR_ID, 1234);
}

void prepared(RadioImage& image) {
  std::memset(image.bytes, 0, sizeof image.bytes);
  image.bytes[0] = 0x46;
  // Fills the tracking area with a repeating run of 64 nonzero values, 0x40 to 0x7F.
  for (int k = IMAGE_TRACKING; k < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; k++)
    image.bytes[k] = uint8_t(0x40 + k % 64);
}

void BM_Build(benchmark::State& state) {
  PersonalityFile source, pf;
  full_personality(source);
  RadioImage image;
  BuildContext ctx;
  for (auto _ : state) {
    // Personality and image are both renewed, so no pass starts from what the last build left.
    // This copying is inside the timed loop and counts in the result.
    pf = source;
    prepared(image);
    benchmark::DoNotOptimize(build_image(pf, image, 0, ctx));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Build);

void BM_BuildAndConvert(benchmark::State& state) {
  PersonalityFile source, pf, back;
  full_personality(source);
  RadioImage image;
  BuildContext build;
  // Both contexts and `back` live outside the loop and are reused by every pass.
  ConvertContext convert;
  for (auto _ : state) {
    pf = source;
    prepared(image);
    benchmark::DoNotOptimize(build_image(pf, image, 0, build));
    convert_image(image, "", back, convert);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildAndConvert);

}  // namespace
