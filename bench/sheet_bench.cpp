// The pages for paper: the service report of a full radio (74 channels, its
// image from before a visit beside it) and the delivery sheet of a fleet of
// 1,000 radios, as page and as CSV.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "sheet/fleet.h"
#include "sheet/service.h"
#include "writer/build.h"

namespace {

// A range-1 radio with 64 channels in mode 1 and 10 in mode 2, each named,
// built around tracking data of rising levels.
void full_radio(RadioImage& image) {
  std::memset(image.bytes, 0, sizeof image.bytes);
  // Type 3 and range 1 here must agree with the two personality bytes set below.
  image.bytes[0] = image_type_range_byte(3, 1);
  for (int k = IMAGE_TRACKING; k < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; ++k)
    image.bytes[k] = static_cast<uint8_t>(0x10 + 3 * (k - IMAGE_TRACKING));
  // Static, so it keeps its contents between calls and has to be cleared before each use.
  static PersonalityFile pf;
  personality_clear(pf);
  personality_set_byte(pf, PF_RADIO_TYPE, 3);
  personality_set_byte(pf, PF_RANGE, 1);
  for (int n = 0; n < 74; ++n) {
    // n = 63 is mode 1 channel 64, n = 64 is mode 2 channel 1, and n = 73 is mode 2 channel 10.
    const int mode = n < 64 ? 1 : 2, channel = n < 64 ? n + 1 : n - 63;
    PersonalityChannel& ch = *personality_channel(pf, mode, channel);
    // Runs from 150.0125 MHz in steps of 0.3 to 171.9125 MHz at n = 73; each channel sends and
    // receives on the same frequency.
    const double mhz = 150.0125 + 0.3 * n;
    channel_set_tx_code(ch, word_of_frequency(1, mhz));
    channel_set_rx_code(ch, word_of_frequency(1, mhz));
    char name[8];
    std::snprintf(name, sizeof name, "CH%03d", n + 1);
    channel_set_name(ch, name);
  }
  BuildContext ctx;
  build_image(pf, image, 0, ctx);
}

void BM_ServiceReport74Channels(benchmark::State& state) {
  static RadioImage before, after;
  full_radio(before);
  after = before;
  // Flips a single bit, so the two images handed to the report are not identical.
  after.bytes[6119] ^= 0x04;
  std::string page;
  for (auto _ : state) {
    // The string is emptied but normally keeps its storage, so later passes time the page and not
    // the growing of the buffer.
    page.clear();
    sheet_service(page, ServiceSheet{&after, "after.img", &before, "before.img", "2026-12-31"});
    benchmark::DoNotOptimize(page.data());
  }
  state.counters["bytes"] = static_cast<double>(page.size());
}
BENCHMARK(BM_ServiceReport74Channels)->Unit(benchmark::kMillisecond);

FleetSheet big_fleet() {
  FleetSheet sheet;
  sheet.plan = "fleet_plan.txt";
  // 64 characters is the length of a SHA-256 digest written in hexadecimal.
  sheet.plan_sha256 = std::string(64, 'c');
  sheet.table = "fleet.csv";
  for (int k = 0; k < 1000; ++k) {
    std::string n = std::to_string(k);
    sheet.radios.push_back({"/dev/serial/by-path/pci-0000:00:14.0-usb-0:" + n + ":1.0-port0",
                            "417RXN" + n, "LCF-E" + n, "line " + std::to_string(k + 2),
                            std::to_string(1000 + k), "Engine " + n + ", Station 1 / Unit \"E\"",
                            "192 of 192", "programmed and verified",
                            "/home/tech/.local/share/zantq/backups/417RXN" + n + "/x.img"});
  }
  return sheet;
}

void BM_FleetSheet1000Radios(benchmark::State& state) {
  const FleetSheet sheet = big_fleet();
  std::string page;
  for (auto _ : state) {
    page.clear();
    // Argument 0 times the HTML page and 1 the CSV; the fleet is built once, outside the timed
    // loop.
    if (state.range(0))
      sheet_fleet_csv(page, sheet);
    else
      sheet_fleet_html(page, sheet);
    benchmark::DoNotOptimize(page.data());
  }
  state.SetLabel(state.range(0) ? "csv" : "html");
}
BENCHMARK(BM_FleetSheet1000Radios)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
