// The service report: tables and plots of the service data of one image, or
// of two (before and after a visit).
#include "sheet/service.h"

#include <algorithm>
#include <cstdio>

#include "backup/digest.h"
#include "backup/history.h"
#include "data/personality.h"
#include "data/service.h"
#include "reader/convert.h"
#include "sheet/html.h"
#include "sheet/svg.h"
#include "writer/build.h"

namespace {

// Indexed directly by p.point in tracking_table: slot 0 is blank, 1 is Low and 3 is High. A point
// number outside 0 to 3 would read past the array.
const char* const POINT_NAMES[4] = {"", "Low", "Medium", "High"};

// The mask keeps the result at two digits whatever is passed: 0x1A5 gives "A5".
std::string hex2(unsigned v) {
  char t[8];
  std::snprintf(t, sizeof t, "%02X", v & 0xFF);
  return t;
}

// Zero or less stands for no frequency and leaves the cell blank; 154.28 gives "154.28000".
std::string mhz(double v) {
  if (v <= 0) return "";
  char t[24];
  std::snprintf(t, sizeof t, "%.5f", v);
  return t;
}

// A value, or "old → new" when the image before held another.
std::string change(unsigned before, unsigned now, bool have_before) {
  if (!have_before || before == now) return hex2(now);
  return hex2(before) + " \u2192 " + hex2(now);
}

// Everything the page shows of one image.
struct Decoded {
  ServiceData data;
  PersonalityFile file;  // for the channels' names
  HistoryRow radio;      // serial, type and range as the history names them
  char digest[DIGEST_HEX_SIZE];
};

// Fills the whole of `d` from one image, and the other functions here read their data from it. The
// conversion is run for the sake of d.file, which supplies the channel names; its context is
// dropped on return.
void decode(const RadioImage& image, Decoded& d) {
  service_decode(image, d.data);
  ConvertContext context;
  convert_image(image, nullptr, d.file, context);
  history_describe_radio(image.bytes, &d.radio);
  digest_sha256_hex(image.bytes, sizeof image.bytes, d.digest);
}

// Builds text such as "mode 1 channel 2" and adds the name only when the channel is found,
// channel_name succeeds and the name is not empty, so no trailing space is left.
std::string channel_label(const Decoded& d, const ServiceChannel& ch) {
  char text[64];
  std::snprintf(text, sizeof text, "mode %d channel %d", ch.mode, ch.channel);
  std::string label = text;
  const PersonalityChannel* pc = personality_channel(d.file, ch.mode, ch.channel);
  char name[PCH_NAME_SIZE + 1] = "";
  if (pc && channel_name(*pc, name) && name[0]) label += std::string(" ") + name;
  return label;
}

// Matches by mode and channel number, not by position, because the same channel may sit at
// different indexes in the two images. Returns a pointer into `data`, valid as long as that is, or
// null when there is no such channel.
const ServiceChannel* find_channel(const ServiceData& data, int mode, int channel) {
  for (int i = 0; i < data.channels; ++i)
    if (data.channel[i].mode == mode && data.channel[i].channel == channel) return &data.channel[i];
  return nullptr;
}

void identity(std::string& out, const ServiceSheet& sheet, const Decoded& now,
              const Decoded* before) {
  HtmlFacts facts = {
      {"Serial number", now.radio.serial},
      {"Radio type", now.radio.radio_type},
      {"Frequency range", now.radio.freq_range},
      {"Image", sheet.name},
      {"Image SHA-256", now.digest},
  };
  if (before) {
    facts.push_back({"Before the visit", sheet.before_name});
    facts.push_back({"Before SHA-256", before->digest});
    // An extra line only when the serials differ, which tells the reader that the two images may
    // not be of the same radio.
    if (before->radio.serial != now.radio.serial)
      facts.push_back({"Serial number before", before->radio.serial});
  }
  facts.push_back({"Tracking data", now.data.has_tracking ? "present" : "none (all points zero)"});
  facts.push_back({"Programmed channels", std::to_string(now.data.channels)});
  html_heading(out, "Radio");
  html_facts(out, facts);
}

void tracking_table(std::string& out, const Decoded& now, const Decoded* before) {
  HtmlTable t;
  t.caption = "Tracking data: the level points of the band";
  t.heads = {"Level", "Point", "MHz", before ? "Before" : "Value", "Limit"};
  // Inserted at index 4, After lands between Before and Limit, the order in which the loop pushes
  // the cells. Limit moves from column 4 to 5, hence the extra numeric index below.
  if (before) t.heads.insert(t.heads.begin() + 4, "After");
  t.numeric = {2, 3, 4};
  if (before) t.numeric.push_back(5);
  for (int i = 0; i < SERVICE_POINT_COUNT; ++i) {
    const ServicePoint& p = SERVICE_POINTS[i];
    // Talkaround points are listed only if the current image has talkaround; summary counts by the
    // same rule, so its total agrees with the marked rows.
    if (p.talkaround && !now.data.talkaround) continue;
    std::string level = SERVICE_LEVEL_NAMES[p.level];
    if (p.talkaround) level = "talkaround " + level;
    std::vector<std::string> row = {level, POINT_NAMES[p.point],
                                    mhz(service_point_mhz(now.data.range, p))};
    if (before) {
      row.push_back(hex2(before->data.point[i]));
      // The row is not pushed yet, so the present size of t.rows is the index it will get.
      if (before->data.point[i] != now.data.point[i])
        t.changed.push_back(static_cast<int>(t.rows.size()));
    }
    row.push_back(hex2(now.data.point[i]));
    row.push_back("00\u2013" + hex2(SERVICE_LEVEL_MAX[p.level]));
    t.rows.push_back(row);
  }
  html_table(out, t);
}

// The series of one level's three points in `d`.
PlotSeries level_series(const Decoded& d, int level, int talkaround, const char* name,
                        int is_before) {
  PlotSeries s;
  s.name = name;
  s.before = is_before;
  for (int i = 0; i < SERVICE_POINT_COUNT; ++i) {
    const ServicePoint& p = SERVICE_POINTS[i];
    if (p.level != level || p.talkaround != talkaround) continue;
    s.points.push_back({service_point_mhz(d.data.range, p), double(d.data.point[i])});
  }
  // level_plot takes the first and last points as the ends of the band, so they must be in order
  // of frequency, whatever order SERVICE_POINTS has.
  std::sort(s.points.begin(), s.points.end(),
            [](const PlotPoint& a, const PlotPoint& b) { return a.x < b.x; });
  return s;
}

void level_plot(std::string& out, const RadioImage& image, const Decoded& now,
                const Decoded* before, int level, int talkaround) {
  Plot plot;
  std::string name = SERVICE_LEVEL_NAMES[level];
  if (talkaround) name = "talkaround " + name;
  plot.title = name;
  // Capitalises by ASCII arithmetic, which holds only while the level names and "talkaround" begin
  // with a lower-case letter.
  plot.title[0] = static_cast<char>(plot.title[0] - 'a' + 'A');
  plot.x_label =
      level == SERVICE_SQUELCH_OPEN ? "receive frequency (MHz)" : "transmit frequency (MHz)";
  plot.y_label = "level";
  plot.y_hex = 1;
  double top = SERVICE_LEVEL_MAX[level];
  plot.limit_low = 0;
  plot.limit_high = top;
  // A margin of 4 percent keeps points at zero or at the limit off the plot's edge: a top of 100
  // gives an axis from -4 to 104.
  plot.y_min = -top * 0.04;
  plot.y_max = top * 1.04;
  if (before) plot.series.push_back(level_series(*before, level, talkaround, "before", 1));
  // The current image goes in last, so that series.back() below is its series with or without an
  // image before.
  plot.series.push_back(
      level_series(now, level, talkaround, before ? "after" : "tracking points", 0));
  const std::vector<PlotPoint>& pts = plot.series.back().points;
  // front() and back() need at least one point for this level and talkaround setting; an empty
  // series would make them undefined.
  double low = pts.front().x, high = pts.back().x;
  // Every programmed channel that uses these points, at its interpolated level.
  for (int i = 0; i < now.data.channels; ++i) {
    const ServiceChannel& ch = now.data.channel[i];
    // The level comes from interpolating the image's tracking points at the channel's frequencies,
    // not from the channel record, whose stored levels channel_table shows. A mark can therefore
    // differ from the table.
    ChannelLevelValues v = build_channel_levels(image, now.data.range, ch.tx_mhz, ch.rx_mhz);
    double x, y;
    // Squelch depends on the receive frequency and takes no account of talkaround. The transmit
    // levels belong to one set of points, so a channel is drawn only on the plot whose talkaround
    // setting matches its own.
    if (level == SERVICE_SQUELCH_OPEN) {
      if (ch.rx_mhz <= 0) continue;
      x = ch.rx_mhz;
      y = v.squelch_open;
    } else {
      if (ch.tx_mhz <= 0 || v.talkaround != talkaround) continue;
      x = ch.tx_mhz;
      y = level == SERVICE_HIGH_POWER  ? v.high_power
          : level == SERVICE_LOW_POWER ? v.low_power
                                       : v.modulation;
    }
    char value[48];
    // Adding 0.5 before the cast rounds to the nearest step: 41.6 becomes 42 and prints as 2A.
    std::snprintf(value, sizeof value, ": %.5f MHz, %02X", x,
                  static_cast<unsigned>(y + 0.5) & 0xFF);
    plot.marks.push_back({x, y, channel_label(now, ch) + value});
    // Channels outside the tracking points widen the axis, so their marks stay within the plot.
    low = std::min(low, x);
    high = std::max(high, x);
  }
  // For a span of 24 MHz this adds 0.73 MHz on each side. The constant 0.01 keeps the axis from
  // having zero width when all frequencies are equal.
  double pad = (high - low) * 0.03 + 0.01;
  plot.x_min = low - pad;
  plot.x_max = high + pad;
  out += "<figure>\n<figcaption><b>";
  out += html_escape(plot.title);
  out += "</b>: ";
  out += html_escape("the tracking points over the band (allowed 00\u2013" +
                     hex2(SERVICE_LEVEL_MAX[level]) + ", shaded)" +
                     (plot.marks.empty() ? "" : "; each channel at its interpolated level"));
  out += "</figcaption>\n";
  svg_plot(out, plot);
  out += "</figure>\n";
}

void plots(std::string& out, const RadioImage& image, const Decoded& now, const Decoded* before) {
  html_heading(out, "Tracking curves");
  // The first point stands for the whole range: without a frequency there is nothing to plot
  // against, so the section ends with a sentence before level_plot is reached.
  if (service_point_mhz(now.data.range, SERVICE_POINTS[0]) <= 0) {
    html_paragraph(out, "The image's frequency range (" + std::to_string(now.data.range) +
                            ") has no band points: no curves.");
    return;
  }
  if (!now.data.has_tracking)
    html_paragraph(out, "The radio holds no tracking data: every point is zero.");
  static const int LEVELS[] = {SERVICE_HIGH_POWER, SERVICE_LOW_POWER, SERVICE_MODULATION,
                               SERVICE_SQUELCH_OPEN};
  out += "<div class=\"plots\">\n";
  for (int level : LEVELS) level_plot(out, image, now, before, level, 0);
  // The first three entries of LEVELS are the transmit levels. Squelch, the fourth, is left out
  // because its plot makes no talkaround distinction, so keep it last.
  if (now.data.talkaround)
    for (int k = 0; k < 3; ++k) level_plot(out, image, now, before, LEVELS[k], 1);
  out += "</div>\n";
}

void channel_table(std::string& out, const Decoded& now, const Decoded* before) {
  HtmlTable t;
  t.caption = "Channel levels, as each channel record holds them";
  t.heads = {"Mode",       "Ch",        "Name",       "Transmit MHz", "Receive MHz",
             "High power", "Low power", "Modulation", "Squelch open", "Squelch close"};
  // Column 2, the name, is the one left out and stays aligned left.
  t.numeric = {0, 1, 3, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < now.data.channels; ++i) {
    const ServiceChannel& ch = now.data.channel[i];
    const ServiceChannel* old = before ? find_channel(before->data, ch.mode, ch.channel) : nullptr;
    const PersonalityChannel* pc = personality_channel(now.file, ch.mode, ch.channel);
    char name[PCH_NAME_SIZE + 1] = "";
    if (pc) channel_name(*pc, name);
    std::vector<std::string> row = {std::to_string(ch.mode), std::to_string(ch.channel), name,
                                    mhz(ch.tx_mhz), mhz(ch.rx_mhz)};
    bool changed = false;
    static const int ORDER[] = {SERVICE_HIGH_POWER, SERVICE_LOW_POWER, SERVICE_MODULATION,
                                SERVICE_SQUELCH_OPEN, SERVICE_SQUELCH_CLOSE};
    for (int level : ORDER) {
      // The 0 passed for a missing record is never shown, because the last argument makes change()
      // print the current value alone.
      row.push_back(change(old ? old->level[level] : 0, ch.level[level], old != nullptr));
      if (old && old->level[level] != ch.level[level]) changed = true;
    }
    // A channel without a counterpart before is marked as new, and its row is highlighted even
    // though its cells show no arrow.
    if (before && !old) {
      row[2] += row[2].empty() ? "(new)" : " (new)";
      changed = true;
    }
    if (changed) t.changed.push_back(static_cast<int>(t.rows.size()));
    t.rows.push_back(row);
  }
  // Decided after the loop, so that an image without channels gets a sentence and not an empty
  // table.
  if (t.rows.empty()) {
    html_heading(out, "Channel levels");
    html_paragraph(out, "The image holds no programmed channels.");
    return;
  }
  html_heading(out, "Channel levels");
  html_table(out, t);
}

void summary(std::string& out, const Decoded& now, const Decoded& before) {
  int points = 0, levels = 0;
  for (int i = 0; i < SERVICE_POINT_COUNT; ++i)
    if ((!SERVICE_POINTS[i].talkaround || now.data.talkaround) &&
        now.data.point[i] != before.data.point[i])
      ++points;
  for (int i = 0; i < now.data.channels; ++i) {
    const ServiceChannel& ch = now.data.channel[i];
    const ServiceChannel* old = find_channel(before.data, ch.mode, ch.channel);
    for (int level = 0; level < SERVICE_LEVEL_COUNT; ++level)
      if (!old || old->level[level] != ch.level[level]) ++levels;
  }
  char text[160];
  std::snprintf(
      text, sizeof text,
      "Changed by the visit: %d tracking point%s and %d channel level%s (marked in the tables).",
      points, points == 1 ? "" : "s", levels, levels == 1 ? "" : "s");
  html_paragraph(out, text);
}

}  // namespace

// sheet.image must not be null, as it is dereferenced at once; sheet.before may be. `before` is
// filled only when there is such an image, and the rest of the page reaches it through `old`,
// whose null value selects the one-image layout.
void sheet_service(std::string& out, const ServiceSheet& sheet) {
  Decoded now, before;
  decode(*sheet.image, now);
  const Decoded* old = nullptr;
  if (sheet.before) {
    decode(*sheet.before, before);
    old = &before;
  }
  std::string subtitle =
      "Radio " + (now.radio.serial.empty() ? std::string("(no serial number)") : now.radio.serial);
  if (!sheet.printed.empty()) subtitle += " \u2014 printed " + sheet.printed;
  html_begin(out, "Service report", subtitle);
  identity(out, sheet, now, old);
  if (old) summary(out, now, *old);
  html_heading(out, "Tracking data");
  tracking_table(out, now, old);
  plots(out, *sheet.image, now, old);
  channel_table(out, now, old);
  html_end(out);
}
