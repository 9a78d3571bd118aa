// Charts and small tables for any screen: grouped bars, lines over time with event marks, and a
// table of text cells. Each is one call that draws into a rectangle of the current canvas.
#pragma once

#include "raylib.h"

// One series of a chart: its legend text and colour.
struct ChartSeries {
    const char* label;
    Color color;
};

// One column of a table: header, width in canvas units, and whether its cells are right-aligned.
struct TableColumn {
    const char* header;
    float width;
    bool right_aligned;
};

// The top of a value axis for data up to `v`: 1, 2 or 5 times a power of ten, at least `v`; 1 for
// nothing above 0.
double chart_axis_max(double v);

// Gridlines above zero on a value axis up to `top` (from chart_axis_max): 5 for 1 and 5 times a
// power of ten, 4 for 2 times one, so that every gridline falls on a round value.
int chart_ticks(double top);

// A short number for a tick or a bar: "950", "0.4", "12.5k", "3.2M".
const char* chart_number(double v);

// Grouped bars: `values` holds ncategories groups of nseries values (row by row); each group is
// labelled by its category text, the series by a legend under the title.
void draw_bar_chart(Rectangle area, const char* title, const char* const* categories, int ncategories,
                    const double* values, const ChartSeries* series, int nseries);

// Lines of nseries series over x from 0 to x_max: series s has npoints values ys[s][i] at x = i *
// x_step; vertical marks at each of `marks` (same x units), drawn under the lines.
// One label of a line chart's time axis: where it stands (0 the start, 1 the end) and "M:SS".
struct TimeAxisLabel {
    float fraction;
    char text[16];
};
// The time labels of an axis from 0 to x_max seconds: the start, the end and the three quarters
// between, each second named once (a short battle has fewer labels); returns how many.
int time_axis_labels(float x_max, TimeAxisLabel out[5]);
// Returns the plot's rectangle inside `area` (x from 0 at its left edge to x_max at its right), for a
// caller that marks a point of the time axis or reads the mouse on it.
Rectangle draw_line_chart(Rectangle area, const char* title, const float* const* ys, int npoints, float x_step,
                          float x_max, const ChartSeries* series, int nseries, const float* marks, int nmarks,
                          const char* mark_label);

// A table at `pos`: a header row, then nrows rows of ncols cells (row by row); row_colors may be
// null (all LIGHTGRAY). Returns the height drawn.
float draw_table(Vector2 pos, const TableColumn* columns, int ncols, const char* const* cells, int nrows,
                 float font_size, float line_height, const Color* row_colors);
