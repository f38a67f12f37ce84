// The SVG writer of the plots.
#include "sheet/svg.h"

#include <cmath>
#include <cstdio>

#include "sheet/html.h"

namespace {

// Turns a Plot into SVG text appended to one string. svg_plot writes the title and description,
// then the band of allowed values, axes, legend, curves and marks, in that order because SVG
// paints later elements over earlier ones. What is placed by its data value goes through map_x and
// map_y, so ticks, curves, band and marks share one scale; a range that is not positive maps to
// the middle of the axis instead of dividing by zero. Nothing is kept between calls.
double map_x(const Plot& p, double x) {
  double span = p.x_max - p.x_min;
  return PLOT_LEFT + (span > 0 ? (x - p.x_min) / span : 0.5) * (PLOT_RIGHT - PLOT_LEFT);
}

// SVG's y grows downwards, so the height is subtracted from PLOT_BOTTOM: on an axis from 0 to 255
// the value 51 lands at 214 - 0.2 * 188 = 176.4. Nothing is clamped, so a value outside the range
// is drawn outside the axes.
double map_y(const Plot& p, double y) {
  double span = p.y_max - p.y_min;
  return PLOT_BOTTOM - (span > 0 ? (y - p.y_min) / span : 0.5) * (PLOT_BOTTOM - PLOT_TOP);
}

void add_number(std::string& out, double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  out += text;
}

// A tick step of 1, 2 or 5 times a power of ten that gives 4 to 10 ticks.
double tick_step(double span) {
  // log10 below needs a positive span.
  if (span <= 0) return 1;
  // The largest power of ten not above the span. For a span of 30 it is 10, and the steps 1 and 2
  // would give 30 and 15 intervals, so 5 is chosen with 6.
  double decade = std::pow(10.0, std::floor(std::log10(span)));
  for (double factor : {0.1, 0.2, 0.5, 1.0, 2.0, 5.0})
    if (span / (decade * factor) <= 10) return decade * factor;
  return decade * 10;
}

// Only `text` is escaped. `extra` goes into the tag as it is, right after an attribute, so it must
// begin with a space.
void add_text(std::string& out, double x, double y, const char* anchor, const std::string& text,
              const char* extra = "") {
  out += "<text x=\"";
  add_number(out, x);
  out += "\" y=\"";
  add_number(out, y);
  out += "\" text-anchor=\"";
  out += anchor;
  out += "\" font-size=\"10\"";
  out += extra;
  out += ">";
  out += html_escape(text);
  out += "</text>\n";
}

void add_axes(std::string& out, const Plot& p) {
  out += "<g class=\"axes\" stroke=\"#000\" stroke-width=\"1\" fill=\"none\">\n";
  char path[160];
  std::snprintf(path, sizeof path, "<path d=\"M%.2f %.2fV%.2fH%.2f\"/>\n", PLOT_LEFT, PLOT_TOP,
                PLOT_BOTTOM, PLOT_RIGHT);
  out += path;
  out += "</g>\n";
  // x ticks and grid
  double step = tick_step(p.x_max - p.x_min);
  // Starts at the first multiple of the step inside the range: from 146 to 174 with step 5 the
  // ticks run from 150 to 170. The small tolerance keeps a tick lying on x_max when repeated
  // addition has drifted slightly above it.
  for (double x = std::ceil(p.x_min / step) * step; x <= p.x_max + step * 1e-9; x += step) {
    double sx = map_x(p, x);
    std::snprintf(path, sizeof path,
                  "<path d=\"M%.2f %.2fV%.2f\" stroke=\"#ccc\" stroke-width=\"0.5\"/>\n", sx,
                  PLOT_TOP, PLOT_BOTTOM);
    out += path;
    char label[32];
    std::snprintf(label, sizeof label, step < 1 ? "%.1f" : "%.0f", x);
    add_text(out, sx, PLOT_BOTTOM + 13, "middle", label);
  }
  // y ticks: quarters of the allowed range
  double top = p.limit_high > p.limit_low ? p.limit_high : p.y_max;
  // The same test as for the band in svg_plot, so the outer ticks lie on the band's edges when
  // there is one.
  double bottom = p.limit_high > p.limit_low ? p.limit_low : p.y_min;
  for (int k = 0; k <= 4; ++k) {
    // Counts the values including both ends: limits 0 to 255 give 0, 64, 128 and 192, or 00, 40,
    // 80 and C0 in hexadecimal. The last tick takes the top itself, since the formula would give
    // 256.
    double y = k == 4 ? top : std::floor(bottom + (top - bottom + 1) * k / 4);
    double sy = map_y(p, y);
    std::snprintf(path, sizeof path,
                  "<path d=\"M%.2f %.2fH%.2f\" stroke=\"#ccc\" stroke-width=\"0.5\"/>\n", PLOT_LEFT,
                  sy, PLOT_RIGHT);
    out += path;
    char label[32];
    if (p.y_hex)
      std::snprintf(label, sizeof label, "%02X", static_cast<unsigned>(y));
    else
      std::snprintf(label, sizeof label, "%g", y);
    add_text(out, PLOT_LEFT - 4, sy + 3.5, "end", label);
  }
  add_text(out, (PLOT_LEFT + PLOT_RIGHT) / 2, PLOT_HEIGHT - 6, "middle", p.x_label);
  char rotate[96];
  // Turns the label about (11, 120), the point it is anchored at below, so it stays in place and
  // reads upwards.
  std::snprintf(rotate, sizeof rotate, " transform=\"rotate(-90 11 %.2f)\"",
                (PLOT_TOP + PLOT_BOTTOM) / 2);
  add_text(out, 11, (PLOT_TOP + PLOT_BOTTOM) / 2, "middle", p.y_label, rotate);
}

void add_series(std::string& out, const Plot& p, const PlotSeries& s, int index) {
  // add_legend repeats this choice of colour; the two must stay alike or the legend no longer
  // matches the curves.
  const char* colour = s.before ? "#888" : index == 0 ? "#0b3d91" : "#b8420f";
  out += "<g class=\"series\" data-series=\"";
  out += html_escape(s.name);
  out += "\">\n<polyline fill=\"none\" stroke=\"";
  out += colour;
  out += s.before ? "\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"" : "\" stroke-width=\"2\"";
  out += " points=\"";
  for (size_t i = 0; i < s.points.size(); ++i) {
    if (i) out += ' ';
    add_number(out, map_x(p, s.points[i].x));
    out += ',';
    add_number(out, map_y(p, s.points[i].y));
  }
  out += "\"/>\n";
  for (const PlotPoint& pt : s.points) {
    char circle[200];
    // cx and cy are rounded plot coordinates, while data-x and data-y carry the values before
    // mapping, to ten significant digits.
    std::snprintf(
        circle, sizeof circle,
        "<circle cx=\"%.2f\" cy=\"%.2f\" r=\"3\" fill=\"%s\" data-x=\"%.10g\" data-y=\"%.10g\">"
        "<title>",
        map_x(p, pt.x), map_y(p, pt.y), colour, pt.x, pt.y);
    out += circle;
    char title[96];
    if (p.y_hex)
      std::snprintf(title, sizeof title, "%s: %.4f MHz, %02X", "", pt.x,
                    static_cast<unsigned>(pt.y));
    else
      std::snprintf(title, sizeof title, "%s: %.4f, %g", "", pt.x, pt.y);
    // The name is appended apart from the fixed title buffer, so a long one is not cut off.
    out += html_escape(s.name);
    out += html_escape(title);
    out += "</title></circle>\n";
  }
  out += "</g>\n";
}

void add_legend(std::string& out, const Plot& p) {
  double x = PLOT_LEFT;
  for (size_t i = 0; i < p.series.size(); ++i) {
    const PlotSeries& s = p.series[i];
    const char* colour = s.before ? "#888" : i == 0 ? "#0b3d91" : "#b8420f";
    char line[200];
    std::snprintf(line, sizeof line,
                  "<path d=\"M%.2f 12H%.2f\" stroke=\"%s\" stroke-width=\"2\"%s/>\n", x, x + 16,
                  colour, s.before ? " stroke-dasharray=\"5 3\"" : "");
    out += line;
    add_text(out, x + 20, 15.5, "start", s.name);
    // The width of the text is only estimated, at 6 units a byte: a two-letter name moves the next
    // entry from 46 to 88. Entries do not wrap.
    x += 30 + 6.0 * static_cast<double>(s.name.size());
  }
  if (!p.marks.empty()) {
    char diamond[160];
    std::snprintf(diamond, sizeof diamond,
                  "<path d=\"M%.2f 8l4 4l-4 4l-4 -4z\" fill=\"#1a7f37\"/>\n", x + 4);
    out += diamond;
    add_text(out, x + 12, 15.5, "start", "channels");
  }
}

}  // namespace

void svg_plot(std::string& out, const Plot& p) {
  char head[200];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %.0f %.0f\" role=\"img\">",
                PLOT_WIDTH, PLOT_HEIGHT);
  out += head;
  out += "<title>";
  out += html_escape(p.title);
  out += "</title>\n<desc>";
  // In words: what each series holds.
  for (const PlotSeries& s : p.series) {
    out += html_escape(s.name);
    out += ":";
    for (const PlotPoint& pt : s.points) {
      char v[64];
      if (p.y_hex)
        std::snprintf(v, sizeof v, " %.4f MHz %02X;", pt.x, static_cast<unsigned>(pt.y));
      else
        std::snprintf(v, sizeof v, " %.4f %g;", pt.x, pt.y);
      out += v;
    }
    out += " ";
  }
  out += "</desc>\n";
  // Limits left equal draw no band. The high limit has the smaller y, so it gives the rectangle's
  // top and the height comes out positive.
  if (p.limit_high > p.limit_low) {
    char band[200];
    double top = map_y(p, p.limit_high), bottom = map_y(p, p.limit_low);
    std::snprintf(band, sizeof band,
                  "<rect class=\"limits\" x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" "
                  "fill=\"#e3f2e1\"/>\n",
                  PLOT_LEFT, top, PLOT_RIGHT - PLOT_LEFT, bottom - top);
    out += band;
  }
  add_axes(out, p);
  add_legend(out, p);
  for (size_t i = 0; i < p.series.size(); ++i) add_series(out, p, p.series[i], static_cast<int>(i));
  for (const PlotMark& m : p.marks) {
    char mark[200];
    // The path starts at the diamond's upper corner, 3.5 above the value, so that its centre lies
    // on the curve's point.
    std::snprintf(mark, sizeof mark,
                  "<path class=\"mark\" d=\"M%.2f %.2fl3.5 3.5l-3.5 3.5l-3.5 -3.5z\" "
                  "fill=\"#1a7f37\" data-x=\"%.10g\" data-y=\"%.10g\"><title>",
                  map_x(p, m.x), map_y(p, m.y) - 3.5, m.x, m.y);
    out += mark;
    out += html_escape(m.label);
    out += "</title></path>\n";
  }
  out += "</svg>\n";
}
