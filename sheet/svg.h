// Plots for paper as inline SVG: a few polylines over a band of allowed
// values, axes with ticks, a legend and marks. Our own small writer: a plot
// here is a handful of paths and labels, which a library would not make
// shorter. Every point drawn carries its value (data-x, data-y), so what a
// plot shows can be checked against the data it was drawn from.
#pragma once

#include <string>
#include <vector>

struct PlotPoint {
  double x;
  double y;
};

struct PlotSeries {
  std::string name;  // in the legend
  std::vector<PlotPoint> points;
  int before = 0;  // drawn grey and dashed: the curve before a service visit
};

// A mark at one place (a channel on a curve), with its label as the mark's
// title.
struct PlotMark {
  double x;
  double y;
  std::string label;
};

struct Plot {
  std::string title;  // above the plot, and the SVG's accessible name
  std::string x_label;
  std::string y_label;
  double x_min = 0, x_max = 1;  // the axes' ranges
  double y_min = 0, y_max = 1;
  double limit_low = 0, limit_high = 0;  // the allowed values, drawn as a band (none when equal)
  int y_hex = 0;                         // y tick labels as two hexadecimal digits
  std::vector<PlotSeries> series;
  std::vector<PlotMark> marks;
};

// The viewBox of every plot, and the area inside its axes.
constexpr double PLOT_WIDTH = 400, PLOT_HEIGHT = 250;
constexpr double PLOT_LEFT = 46, PLOT_RIGHT = 392, PLOT_TOP = 26, PLOT_BOTTOM = 214;

// Appends `plot` as an <svg> element with role img, a <title> and a <desc>
// that says in words what it shows. Each series is one polyline (class
// "series", data-series its name) with a circle at each of its points; each
// mark a small diamond.
void svg_plot(std::string& out, const Plot& plot);
