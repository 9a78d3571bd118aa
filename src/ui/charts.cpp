// Charts and small tables: grouped bars, lines over time with event marks, tables of text cells.
#include "ui/charts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ui/kit.h"

// Text sizes of the charts on the 3840 x 2160 canvas (20 and 15 pixels at 1920 x 1080).
static const float TITLE_SIZE = 40.0f;
static const float LABEL_SIZE = 30.0f;
// Room left of the plot for the value labels, and under it for the category labels.
static const float AXIS_W = 120.0f;
// The 80 units hold two rows of LABEL_SIZE text: category or time labels start 10 under the plot
// and a line chart's mark label starts 44 under it, ending at 74. A larger label size or offset
// needs more room here.
static const float AXIS_H = 80.0f;
static const Color GRID_COLOR = {255, 255, 255, 40};
// Dark enough that whatever the chart is drawn over does not show through its text.
static const Color PANEL_COLOR = {0, 0, 0, 215};

// The power of ten at or below v is scaled by the first step that reaches v: 340 gives p = 100,
// 100 and 200 fall short, so the top is 500. The negated test sends NaN to 1 along with zero and
// negatives, so the result can be used as a divisor.
double chart_axis_max(double v) {
    if (!(v > 0.0)) return 1.0;
    double p = std::pow(10.0, std::floor(std::log10(v)));
    static const double steps[] = {1.0, 2.0, 5.0, 10.0};
    for (double m : steps) {
        if (m * p >= v) return m * p;
    }
    // Reached only if rounding in log10 or pow leaves even 10 * p below v.
    return 10.0 * p;
}

// The text lives in one of eight static buffers used in turn, so a returned pointer holds its text
// until the eighth call after it. Copy it to keep it longer, and do not free it.
const char* chart_number(double v) {
    static char ring[8][24];
    static int next = 0;
    char* out = ring[next];
    next = (next + 1) % 8;
    double a = std::fabs(v);
    if (a >= 1e6) {
        snprintf(out, sizeof ring[0], "%.1fM", v / 1e6);
    } else if (a >= 1e4) {
        snprintf(out, sizeof ring[0], "%.1fk", v / 1e3);
    } else if (a < 10.0 && v != std::floor(v)) {
        // Only fractions under 10 keep a decimal: 0.4 stays "0.4", 5 gives "5" and 47.3 gives
        // "47".
        snprintf(out, sizeof ring[0], "%.1f", v);
    } else {
        snprintf(out, sizeof ring[0], "%.0f", v);
    }
    return out;
}

// Panel, title and legend; returns the plot rectangle left inside the area.
static Rectangle chart_frame(Rectangle area, const char* title, const ChartSeries* series, int nseries) {
    DrawRectangleRec(area, PANEL_COLOR);
    draw_text(title, area.x + 20.0f, area.y + 12.0f, TITLE_SIZE, WHITE);
    // The legend shares the title's row, starting 20 units after the title ends. It does not wrap,
    // so long labels can run past the panel.
    float x = area.x + 40.0f + measure_text(title, TITLE_SIZE);
    for (int s = 0; s < nseries; s++) {
        DrawRectangleRec(Rectangle{x, area.y + 24.0f, 30.0f, 20.0f}, series[s].color);
        draw_text(series[s].label, x + 40.0f, area.y + 18.0f, LABEL_SIZE, LIGHTGRAY);
        x += 80.0f + measure_text(series[s].label, LABEL_SIZE);
    }
    return Rectangle{area.x + AXIS_W, area.y + 70.0f, area.width - AXIS_W - 30.0f, area.height - 70.0f - AXIS_H};
}

// Divides out the power of ten and tests a range rather than equality, so rounding cannot change
// the choice. A top of 200 leads with 2 and gets 4 steps of 50; 500 leads with 5 and gets 5 steps
// of 100. The top must be above zero for the logarithm.
int chart_ticks(double top) {
    double lead = top / std::pow(10.0, std::floor(std::log10(top)));
    return lead > 1.5 && lead < 3.0 ? 4 : 5;
}

// Gridlines and value labels of a value axis from 0 to top.
static void value_axis(Rectangle plot, double top) {
    int ticks = chart_ticks(top);
    for (int k = 0; k <= ticks; k++) {
        // Canvas y grows downward, so heights are taken off the plot's bottom edge and k = 0 is
        // the baseline.
        float y = plot.y + plot.height - plot.height * (float)k / (float)ticks;
        DrawLineEx(Vector2{plot.x, y}, Vector2{plot.x + plot.width, y}, 2.0f, GRID_COLOR);
        const char* label = chart_number(top * k / ticks);
        draw_text(label, plot.x - 12.0f - measure_text(label, LABEL_SIZE), y - LABEL_SIZE / 2.0f, LABEL_SIZE, GRAY);
    }
}

void draw_bar_chart(Rectangle area, const char* title, const char* const* categories, int ncategories,
                    const double* values, const ChartSeries* series, int nseries) {
    Rectangle plot = chart_frame(area, title, series, nseries);
    // The empty panel and title stay on screen; going on would divide by a zero count below.
    if (ncategories <= 0 || nseries <= 0) return;
    double most = 0.0;
    for (int i = 0; i < ncategories * nseries; i++)
        if (values[i] > most) most = values[i];
    double top = chart_axis_max(most);
    value_axis(plot, top);

    float group = plot.width / (float)ncategories;
    // Bars share 80% of a group, leaving 10% free on each side. With a plot 1000 wide, 4
    // categories and 2 series, a group is 250, a bar 100 and the first bar starts 25 in.
    float bar = group * 0.8f / (float)nseries;
    for (int c = 0; c < ncategories; c++) {
        float gx = plot.x + group * (float)c + group * 0.1f;
        for (int s = 0; s < nseries; s++) {
            double v = values[c * nseries + s];
            // Zero and negative values get no height, so no bar extends below the baseline.
            float h = v > 0.0 ? (float)(v / top) * plot.height : 0.0f;
            DrawRectangleRec(Rectangle{gx + bar * (float)s, plot.y + plot.height - h, bar - 2.0f, h}, series[s].color);
        }
        draw_text_centered(categories[c], Vector2{plot.x + group * ((float)c + 0.5f), plot.y + plot.height + 10.0f},
                           LABEL_SIZE, LIGHTGRAY);
    }
}

int time_axis_labels(float x_max, TimeAxisLabel out[5]) {
    int n = 0;
    for (int k = 0; k <= 4; k++) {
        // An x_max of 3 gives 0, 0.75, 1.5, 2.25 and 3 seconds, cut to 0:00, 0:00, 0:01, 0:02 and
        // 0:03. The repeat is dropped, leaving four labels at fractions 0, 0.5, 0.75 and 1.
        float sec = x_max * (float)k / 4.0f;
        char t[16];
        snprintf(t, sizeof t, "%d:%02d", (int)sec / 60, (int)sec % 60);
        // In a short battle neighbouring quarters fall in the same second: that second is named once.
        if (n > 0 && strcmp(out[n - 1].text, t) == 0) continue;
        out[n].fraction = (float)k / 4.0f;
        snprintf(out[n].text, sizeof out[n].text, "%s", t);
        n++;
    }
    return n;
}

Rectangle draw_line_chart(Rectangle area, const char* title, const float* const* ys, int npoints, float x_step,
                          float x_max, const ChartSeries* series, int nseries, const float* marks, int nmarks,
                          const char* mark_label) {
    Rectangle plot = chart_frame(area, title, series, nseries);
    // Keeps the divisions by x_max below valid when there is no duration.
    if (x_max <= 0.0f) x_max = 1.0f;
    double most = 0.0;
    for (int s = 0; s < nseries; s++)
        for (int i = 0; i < npoints; i++)
            if (ys[s][i] > most) most = ys[s][i];
    // One top serves all series, so their heights compare directly.
    double top = chart_axis_max(most);
    value_axis(plot, top);

    // Time labels under the plot.
    TimeAxisLabel labels[5];
    int nlabels = time_axis_labels(x_max, labels);
    for (int k = 0; k < nlabels; k++) {
        float x = plot.x + plot.width * labels[k].fraction;
        draw_text_centered(labels[k].text, Vector2{x, plot.y + plot.height + 10.0f}, LABEL_SIZE, GRAY);
    }
    for (int m = 0; m < nmarks; m++) {
        // Marks outside the axis are left out, not moved to its edge.
        if (marks[m] < 0.0f || marks[m] > x_max) continue;
        float x = plot.x + plot.width * marks[m] / x_max;
        DrawLineEx(Vector2{x, plot.y}, Vector2{x, plot.y + plot.height}, 2.0f, Fade(GOLD, 0.35f));
    }
    if (mark_label && nmarks > 0)
        draw_text(mark_label, plot.x + plot.width - measure_text(mark_label, LABEL_SIZE), plot.y + plot.height + 44.0f,
                  LABEL_SIZE, Fade(GOLD, 0.8f));
    for (int s = 0; s < nseries; s++) {
        for (int i = 1; i < npoints; i++) {
            float x0 = (float)(i - 1) * x_step, x1 = (float)i * x_step;
            // A segment ending past x_max is dropped whole, not clipped: with a step of 2 and an
            // x_max of 5 the line stops at 4.
            if (x1 > x_max) break;
            Vector2 a = {plot.x + plot.width * x0 / x_max, plot.y + plot.height - (float)(ys[s][i - 1] / top) * plot.height};
            Vector2 b = {plot.x + plot.width * x1 / x_max, plot.y + plot.height - (float)(ys[s][i] / top) * plot.height};
            DrawLineEx(a, b, 4.0f, series[s].color);
        }
    }
    return plot;
}

float draw_table(Vector2 pos, const TableColumn* columns, int ncols, const char* const* cells, int nrows,
                 float font_size, float line_height, const Color* row_colors) {
    float width = 0.0f;
    for (int c = 0; c < ncols; c++) width += columns[c].width;
    // One extra line for the header, plus 4 units of padding above and below: 3 rows at a line
    // height of 40 give 168.
    float height = line_height * (float)(nrows + 1) + 8.0f;
    DrawRectangleRec(Rectangle{pos.x - 10.0f, pos.y - 4.0f, width + 20.0f, height}, PANEL_COLOR);
    // Row -1 is the header, which puts data row 0 one line lower while cells are still indexed
    // from 0.
    for (int r = -1; r < nrows; r++) {
        float y = pos.y + line_height * (float)(r + 1);
        if (r >= 0 && r % 2 == 1) DrawRectangleRec(Rectangle{pos.x - 10.0f, y, width + 20.0f, line_height}, GRID_COLOR);
        float x = pos.x;
        for (int c = 0; c < ncols; c++) {
            const char* text = r < 0 ? columns[c].header : cells[r * ncols + c];
            Color color = r < 0 ? GOLD : row_colors ? row_colors[r] : LIGHTGRAY;
            float w = measure_text(text, font_size);
            // Right-aligned text ends 12 units before the next column, so it does not touch
            // left-aligned text there. Nothing is clipped, so columns must be wide enough for
            // their cells.
            float tx = columns[c].right_aligned ? x + columns[c].width - 12.0f - w : x;
            draw_text(text, tx, y + (line_height - font_size) / 2.0f, font_size, color);
            x += columns[c].width;
        }
    }
    return height;
}
