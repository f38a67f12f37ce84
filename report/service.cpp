// The service data of a radio image as tables: the tracking data and each
// channel's levels, printed after the report of the personality the image
// converts to.
#include <cstdio>

#include "data/encoding.h"
#include "data/service.h"
#include "report/report.h"

namespace {

// Tracking rows: the four levels, then the talkaround's three.
struct TrackingRow {
  const char* label;
  int first;  // index into SERVICE_POINTS of the row's point 1
};
constexpr TrackingRow TRACKING_ROWS[] = {
    {"Pwr-High", 0}, {"Pwr-Low", 3}, {"TX Mod", 6}, {"Sqlch Op", 9},
};
constexpr TrackingRow TALKAROUND_ROWS[] = {{"Pwr-High", 12}, {"Pwr-Low", 15}, {"TX Mod", 18}};

// Each row covers three consecutive points from first, so "TX Mod" with first 6 prints points 6, 7
// and 8. A failed write clears ok for good because results are joined with &=, yet the remaining
// cells are still attempted.
int print_rows(FILE* out, const ServiceData& s, const TrackingRow* rows, int count) {
  int ok = 1;
  for (int r = 0; r < count; r++) {
    ok &= std::fprintf(out, "  %-10s", rows[r].label) > 0;
    for (int k = 0; k < 3; k++) {
      const int p = rows[r].first + k;
      // A cell is 21 characters wide: 4 blanks, 2 hex digits, " (", 8 for the number and " MHz)".
      // The table heading pads its titles to the same 21 after 12 blanks, which match the two
      // blanks and ten-character label here, so these widths must change together.
      ok &= std::fprintf(out, "    %02X (%8.4f MHz)", s.point[p],
                         service_point_mhz(s.range, SERVICE_POINTS[p])) > 0;
    }
    ok &= std::fputc('\n', out) != EOF;
  }
  return ok;
}

}  // namespace

int report_print_service(FILE* out, const RadioImage& image, const PersonalityFile& pf) {
  ServiceData s;
  service_decode(image, s);
  // The form feed puts the service data on a new page when printed.
  int ok = std::fprintf(out,
                        "\f\nSERVICE DATA (from the radio image; a personality file does not "
                        "hold it)\n\nTracking data%s\n            %-21s%-21s%s\n",
                        s.has_tracking ? "" : ": none (the level points are all zero)", "    Low",
                        "    Medium", "    High") > 0;
  // The counts 4 and 3 passed to print_rows must equal the lengths of the two row tables.
  ok &= print_rows(out, s, TRACKING_ROWS, 4);
  if (s.talkaround) {
    ok &= std::fputs("Talkaround (800 band radios only)\n", out) != EOF;
    ok &= print_rows(out, s, TALKAROUND_ROWS, 3);
  }
  // Within 80 columns, as the report above.
  ok &= std::fprintf(out,
                     "\nChannel levels (hexadecimal; Pwr-High, Pwr-Low, TX Mod, Sqlch Op, Sqlch "
                     "Cl)\n%4s  %4s  %-7s  %9s  %9s  %5s  %5s  %5s  %5s  %5s\n",
                     "Mode", "Chan", "Name", "Rx MHz", "Tx MHz", "PwrHi", "PwrLo", "TxMod",
                     "SqlOp", "SqlCl") > 0;
  for (int i = 0; i < s.channels; i++) {
    const ServiceChannel& ch = s.channel[i];
    // Starts empty, so a channel that the personality does not hold is still listed, with a blank
    // name.
    char name[PCH_NAME_SIZE + 1] = "";
    const PersonalityChannel* file = personality_channel(pf, ch.mode, ch.channel);
    if (file) channel_name(*file, name);
    // A negative offset marks a record with no readable place in the image, so its frequencies and
    // levels are not printed.
    if (ch.offset < 0) {
      ok &= std::fprintf(out, "%4d  %4d  %-7s  (the record lies outside the channel area)\n",
                         ch.mode, ch.channel, name) > 0;
      continue;
    }
    // The widths repeat those of the heading: 41 characters up to Tx MHz, then five levels of 7
    // each with their blanks, 76 in all.
    const uint8_t* l = ch.level;
    ok &= std::fprintf(out, "%4d  %4d  %-7s  %9.5f  %9.5f  %5.2X  %5.2X  %5.2X  %5.2X  %5.2X\n",
                       ch.mode, ch.channel, name, ch.rx_mhz, ch.tx_mhz, l[SERVICE_HIGH_POWER],
                       l[SERVICE_LOW_POWER], l[SERVICE_MODULATION], l[SERVICE_SQUELCH_OPEN],
                       l[SERVICE_SQUELCH_CLOSE]) > 0;
  }
  return ok;
}
