// The pages for paper: escaping, the CSV cells, the service report's plots
// against hand-worked points, and what a before-and-after report marks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "backup/history.h"
#include "backup/history_text.h"
#include "compare/compare.h"
#include "sheet/fleet.h"
#include "sheet/html.h"
#include "sheet/job.h"
#include "sheet/service.h"
#include "tests/sheet/fixture.h"

namespace {

// The text between `open` (from `from` on) and the next `close`.
std::string between(const std::string& text, const std::string& open, const std::string& close,
                    size_t from = 0) {
  size_t a = text.find(open, from);
  if (a == std::string::npos) return "";
  a += open.size();
  size_t b = text.find(close, a);
  return b == std::string::npos ? "" : text.substr(a, b - a);
}

// The SVG of the plot titled `title`.
std::string plot_of(const std::string& page, const std::string& title) {
  size_t at = page.find("<title>" + title + "</title>");
  if (at == std::string::npos) return "";
  size_t start = page.rfind("<svg", at);
  size_t end = page.find("</svg>", at);
  return page.substr(start, end - start);
}

struct Vertex {
  double x, y;
};

std::vector<Vertex> polyline_of(const std::string& svg, const std::string& series) {
  std::string group = between(svg, "data-series=\"" + series + "\">", "</g>");
  std::string points = between(group, "points=\"", "\"");
  std::vector<Vertex> out;
  for (const char* p = points.c_str(); *p;) {
    char* end;
    double x = std::strtod(p, &end);
    double y = std::strtod(end + 1, &end);
    out.push_back({x, y});
    p = *end ? end + 1 : end;
  }
  return out;
}

// Every element of `tag` in `svg` with its data-x, data-y and its place
// (cx, cy for circles; the path's first point for marks).
struct Drawn {
  double data_x, data_y, x, y;
};

std::vector<Drawn> drawn(const std::string& svg, const std::string& open) {
  std::vector<Drawn> out;
  for (size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
    std::string element = svg.substr(at, svg.find('>', at) - at);
    Drawn d{std::atof(between(element, "data-x=\"", "\"").c_str()),
            std::atof(between(element, "data-y=\"", "\"").c_str()), 0, 0};
    if (open == "<circle") {
      d.x = std::atof(between(element, "cx=\"", "\"").c_str());
      d.y = std::atof(between(element, "cy=\"", "\"").c_str());
    } else {
      std::string path = between(element, " d=\"M", "l");
      d.x = std::atof(path.c_str());
      d.y = std::atof(path.substr(path.find(' ') + 1).c_str()) + 3.5;  // the diamond's centre
    }
    out.push_back(d);
  }
  return out;
}

TEST(SheetHtml, EscapesMarkupAndKeepsThePageValidUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
      {"E12 \xC3\xA9t\xC3\xA9", "E12 \xC3\xA9t\xC3\xA9"},  // UTF-8 stays
      {"A\x01"
       "B\x7F",
       "A\\x01B\\x7F"},            // control characters
      {"\xFF\xC3", "\\xFF\\xC3"},  // not UTF-8 (a cut sequence too)
      {"\xC0\xAF", "\\xC0\\xAF"},  // an overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(html_escape(c.in), c.out) << c.in;
}

TEST(SheetCsv, CellsStayTextInASpreadsheet) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"LCF-E12", "LCF-E12"},
      {"=2+5", "'=2+5"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a,b", "\"a,b\""},
      {"a;b", "\"a;b\""},
      {"Unit \"E12\"", "\"Unit \"\"E12\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(history_csv_cell(c.in), c.out) << c.in;
}

TEST(SheetFleet, CsvHasOneLinePerRadioWithFormulaCellsKeptAsText) {
  FleetSheet sheet;
  sheet.plan = "plan.txt";
  sheet.radios.push_back({"/dev/ttyUSB0", "417RXN2093", "=2+5", "line 2", "1201",
                          "Engine 12, Station 1", "192 of 192", "programmed and verified",
                          "b.img"});
  std::string csv;
  sheet_fleet_csv(csv, sheet);
  EXPECT_EQ(csv,
            "Cable,Serial before,Serial after,Row,KO Star ID,Radio text,Frames written,Outcome,"
            "Backup\r\n"
            "/dev/ttyUSB0,417RXN2093,'=2+5,line 2,1201,\"Engine 12, Station 1\",192 of 192,"
            "programmed and verified,b.img\r\n");
}

// The plots of a hand-made radio: each curve runs through its tracking
// points, and each channel sits on the curve at its interpolated level.
TEST(SheetService, CurvesPassThroughTheTrackingPointsAndChannelsSitOnThem) {
  RadioImage image;
  ASSERT_TRUE(sheet_fixture::small_radio(image, "417RXN2093"));
  std::string page;
  sheet_service(page, ServiceSheet{&image, "radio.img", nullptr, "", "2026-12-31"});

  // Worked by hand from the bytes of hand_tracking and the band points of
  // range 1 (transmit 150.0 / 162.0 / 174.0, squelch 149.9875 / 162.0 / 174.0 MHz).
  const struct {
    const char* plot;
    Vertex points[3];
    double channel_mhz, channel_level;  // channel 1 of mode 1 at 168.0 MHz
  } cases[] = {
      {"High power", {{150.0, 64}, {162.0, 128}, {174.0, 192}}, 168.0, 160.0},
      {"Low power", {{150.0, 32}, {162.0, 48}, {174.0, 64}}, 168.0, 56.0},
      {"Modulation", {{150.0, 8}, {162.0, 16}, {174.0, 24}}, 168.0, 20.0},
      // 0x20 + 0x10 * 6 / (162 - 149.9875)
      {"Squelch open", {{149.9875, 16}, {162.0, 32}, {174.0, 48}}, 168.0, 32 + 16 * 6 / 12.0125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plot);
    std::string svg = plot_of(page, c.plot);
    ASSERT_FALSE(svg.empty());
    std::vector<Vertex> line = polyline_of(svg, "tracking points");
    std::vector<Drawn> dots = drawn(svg, "<circle");
    ASSERT_EQ(line.size(), 3u);
    ASSERT_EQ(dots.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      EXPECT_DOUBLE_EQ(dots[k].data_x, c.points[k].x);
      EXPECT_DOUBLE_EQ(dots[k].data_y, c.points[k].y);
      EXPECT_NEAR(dots[k].x, line[k].x, 0.006);  // the polyline runs through each point
      EXPECT_NEAR(dots[k].y, line[k].y, 0.006);
    }
    EXPECT_LT(line[2].y, line[0].y);  // higher levels higher on the page

    std::vector<Drawn> marks = drawn(svg, "<path class=\"mark\"");
    const Drawn* ch1 = nullptr;
    for (const Drawn& m : marks)
      if (m.data_x == c.channel_mhz) ch1 = &m;
    ASSERT_NE(ch1, nullptr);
    EXPECT_NEAR(ch1->data_y, c.channel_level, 1e-3);
    // On the segment between the middle and the high point.
    double t = (ch1->x - line[1].x) / (line[2].x - line[1].x);
    EXPECT_NEAR(ch1->y, line[1].y + t * (line[2].y - line[1].y), 0.3);
  }
  // The receive-only channel is on the squelch plot only.
  EXPECT_EQ(drawn(plot_of(page, "High power"), "<path class=\"mark\"").size(), 2u);
  EXPECT_EQ(drawn(plot_of(page, "Squelch open"), "<path class=\"mark\"").size(), 3u);
}

TEST(SheetService, BeforeAndAfterMarksWhatTheVisitChanged) {
  RadioImage before, after;
  ASSERT_TRUE(sheet_fixture::small_radio(before, "417RXN2093"));
  after = before;
  after.bytes[6119] = 0x82;         // high power, medium point
  int record = IMAGE_CHANNEL_AREA;  // mode 1 channel 1
  after.bytes[record + 15] = static_cast<uint8_t>(after.bytes[record + 15] + 4);  // its high power
  std::string page;
  sheet_service(page, ServiceSheet{&after, "after.img", &before, "before.img", ""});

  EXPECT_NE(page.find("1 tracking point and 1 channel level"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"n\">80</td><td class=\"n\">82</td>"), std::string::npos);
  EXPECT_NE(page.find("A0 \u2192 A4"), std::string::npos);  // 160 interpolated, then +4
  std::string svg = plot_of(page, "High power");
  EXPECT_EQ(polyline_of(svg, "before")[1].y > polyline_of(svg, "after")[1].y, true);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("http://", page.find("</style>")), page.find("http://www.w3.org/2000/svg"));
}

TEST(SheetJob, NamesTheRadioTheJobAndTheBackupThatRestoresIt) {
  HistoryRow row;
  row.id = 17;
  row.time = "2026-12-31T10:00:00Z";
  row.program = "radfleet";
  row.operation = "write";
  row.port = "/dev/ttyUSB0";
  row.serial = "<b>E12";
  row.source = "plan.txt, fleet.csv line 2";
  row.outcome = "written to the radio and verified";
  row.backup = "/home/tech/backups/417 RXN.img";
  row.serial_after = "LCF-E12";
  row.login = "tech1";
  row.host = "bench-b";
  row.version = "0.2.0";
  RadioImage before, after;
  ASSERT_TRUE(sheet_fixture::small_radio(before, "417RXN2093"));
  after = before;
  after.bytes[6119] = 0x84;
  row.changes = compare_change_list(before, after);
  std::string page;
  sheet_job(page, row, "2026-12-31");
  EXPECT_NE(page.find("1 change in the radio, field by field"), std::string::npos) << page;
  EXPECT_NE(page.find("<td>80</td><td>84</td>"), std::string::npos) << page;
  for (const char* text : {"History row 17", "&lt;b&gt;E12", "plan.txt, fleet.csv line 2",
                           "written to the radio and verified", "<dd>tech1</dd>", "<dd>bench-b</dd>",
                           "<dd>radfleet 0.2.0</dd>", "<dd>LCF-E12</dd>", "radhistory restore 17",
                           "radwrite --image &#39;/home/tech/backups/417 RXN.img&#39;"})
    EXPECT_NE(page.find(text), std::string::npos) << text;
}

}  // namespace
