#include "raster/point_list.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "raster/fill.h"
#include "raster/line_width.h"
#include "raster/paint_log.h"
#include "raster/pixels.h"
#include "raster/work_budget.h"

namespace kova {
namespace {

constexpr int ShadowColour = 21;  // every channel at level 1
constexpr int StampRoom = 512;    // a 16-pixel pen needs 244 positions

PenRows MakePenRows(int pen) {
    PenRows rows = {};
    Point stamp[StampRoom];
    const int n = MakeBrushStamp({0, 0}, pen, stamp);
    // Every row of the stamp is one unbroken run; its rows are dy = -h .. pen - 1 - h.
    const int h = (pen - 1) / 2;
    rows.count = pen;
    for (int r = 0; r < pen; ++r) {
        rows.dy[r] = r - h;
        rows.x0[r] = pen;
        rows.x1[r] = -pen;
    }
    for (int k = 0; k < n; ++k) {
        const int r = stamp[k].y + h;
        rows.x0[r] = std::min<int>(rows.x0[r], stamp[k].x);
        rows.x1[r] = std::max<int>(rows.x1[r], stamp[k].x);
    }
    while (rows.plateau < pen - 1 && rows.x1[rows.plateau] - rows.x0[rows.plateau] < pen - 1) ++rows.plateau;
    return rows;
}

// Taken by value: std::min and std::max take references, which keep their operands in memory,
// each access checked, in the fuzzing build.
inline int Least(int a, int b) { return a < b ? a : b; }
inline int Most(int a, int b) { return a > b ? a : b; }

// Stamps the pen centred on centre one position at a time, each wrapped to 16 bits as the stamp
// gives it.
void StampByPixels(RenderContext& context, Point centre, int pen, int colour, bool track,
                   Point& min, Point& max) {
    Point stamp[StampRoom];
    const int n = MakeBrushStamp(centre, pen, stamp);
    uint8_t* pixels = CurrentSlot(context).pixels;
    for (int k = 0; k < n; ++k) {
        if (!OnSurface(context, stamp[k])) continue;
        PlotPixel(pixels, context.stride, stamp[k], colour, context.bits_per_pixel);
        if (track) GrowBox(stamp[k], min, max);
    }
}

// The same pixels row by row. Near the 16-bit wrap, where a run could wrap round, it falls back
// on the positions one by one.
void StampByRows(RenderContext& context, const PenRows& rows, Point centre, int pen, int colour,
                 bool track, Point& min, Point& max) {
    const int h = (pen - 1) / 2;
    if (centre.x - h < -32768 || centre.x + pen - h > 32767 || centre.y - h < -32768 ||
        centre.y + pen - h > 32767) {
        StampByPixels(context, centre, pen, colour, track, min, max);
        return;
    }
    uint8_t* pixels = CurrentSlot(context).pixels;
    for (int r = 0; r < rows.count; ++r) {
        const int y = centre.y + rows.dy[r];
        if (y < 0 || y >= context.height) continue;
        const int x0 = Most(centre.x + rows.x0[r], 0);
        const int x1 = Least(centre.x + rows.x1[r], context.stride - 1);
        if (x0 > x1) continue;
        PaintRow(pixels, context.stride, y, x0, x1, colour, context.bits_per_pixel);
        if (track) {
            GrowBox({static_cast<int16_t>(x0), static_cast<int16_t>(y)}, min, max);
            GrowBox({static_cast<int16_t>(x1), static_cast<int16_t>(y)}, min, max);
        }
    }
}

// A coordinate moved by shift and wrapped to 16 bits, as the stamps' centres are: unsigned, so
// that no sum needs an overflow check.
inline int Moved(int16_t v, unsigned shift) { return static_cast<int16_t>(static_cast<unsigned>(v) + shift); }

// The pixels of a one-pixel pen: each point's own, the points of a row run painted together.
void StampThinPen(RenderContext& context, const Point* points, int count, int offset, int colour,
                  bool track, Point& min, Point& max) {
    uint8_t* pixels = CurrentSlot(context).pixels;
    const int stride = context.stride;
    const int height = context.height;
    int y = -1, x0 = 0, x1 = -1;                             // the run being gathered, if y >= 0
    int left = stride, top = height, right = -1, bottom = -1;  // the pixels painted
    const unsigned shift = static_cast<unsigned>(offset);
    // Past the last point a run still gathered is painted.
    for (int i = 0; i <= count; ++i) {
        int px = 0, py = -1;
        if (i < count) {
            px = Moved(points[i].x, shift);
            py = Moved(points[i].y, shift);
            if (px < 0 || px >= stride || py < 0 || py >= height) continue;
            if (py == y && px >= x0 - 1 && px <= x1 + 1) {
                if (px < x0) x0 = px;
                if (px > x1) x1 = px;
                continue;
            }
        }
        if (y >= 0) {
            if (x0 == x1) {
                PlotPixel(pixels, stride, {static_cast<int16_t>(x0), static_cast<int16_t>(y)}, colour,
                          context.bits_per_pixel);
            } else {
                PaintRow(pixels, stride, y, x0, x1, colour, context.bits_per_pixel);
            }
            if (x0 < left) left = x0;
            if (x1 > right) right = x1;
            if (y < top) top = y;
            if (y > bottom) bottom = y;
        }
        y = py;
        x0 = x1 = px;
    }
    if (track && bottom >= 0) {
        GrowBox({static_cast<int16_t>(left), static_cast<int16_t>(top)}, min, max);
        GrowBox({static_cast<int16_t>(right), static_cast<int16_t>(bottom)}, min, max);
    }
}

// Zeroes words first .. last of rows y0 .. y1 of a mask of pitch words a row: a narrow span row by
// row in a few plain stores (zeroing a word of the span twice is harmless), a wide one in one call
// from its first word to its last, which zeroes the words between the rows' spans too. (A bound
// on the call's size would have it compiled as a string store, slow to start for small blocks.)
[[gnu::noinline]] void ClearMaskWords(uint64_t* mask, size_t pitch, int y0, int y1, int first, int last) {
    if (y1 < y0) return;
    uint64_t* row = mask + static_cast<size_t>(y0) * pitch;
    const int span = last - first + 1;
    const size_t block = static_cast<size_t>(y1 - y0) * pitch + static_cast<size_t>(span);
    if (span <= 2) {
        for (int y = y0; y <= y1; ++y, row += pitch) {
            row[first] = 0;
            row[last] = 0;
        }
    } else if (span <= 4) {
        for (int y = y0; y <= y1; ++y, row += pitch) {
            row[first] = 0;
            row[first + 1] = 0;
            row[last - 1] = 0;
            row[last] = 0;
        }
    } else {
        std::memset(row + first, 0, block * sizeof(uint64_t));
    }
}

// ORs ones, a run of at most 64 bits, into row at of a coverage mask from bit a; a row past the
// last one (or before the first, wrapped) is off the surface.
inline void OrRun(uint64_t* mask, uint64_t last, uint64_t at, unsigned a, uint64_t ones) {
    if (at > last) return;
    uint64_t* word = mask + (at + a / 64);
    const unsigned shift = a % 64;
    word[0] |= ones << shift;
    if (shift != 0) word[1] |= ones >> (64 - shift);
}

// The centres whose stamps reach the surface: x + hi_x >= 0 and x + lo_x < stride, as one
// unsigned comparison each (x_range = stride + hi_x - lo_x), and the same for y.
struct Reach {
    unsigned hi_x, hi_y;
    unsigned x_range, y_range;
};

inline bool Kept(Reach r, int cx, int cy) {
    return static_cast<unsigned>(cx) + r.hi_x < r.x_range && static_cast<unsigned>(cy) + r.hi_y < r.y_range;
}

// ORs a run of stamps into the mask where all of its rows lie on the surface: rows top to bottom
// (pointers to the word of the stamps' first column), the shapes cut[0 .. Cuts - 1] on the first
// rows and again upside down on the last, the full shape on every row between. A shape is the
// row's bits counted from that first column: shifted to bit, those past the word go into the next.
template <int Cuts>
[[gnu::always_inline]] inline void OrStampRows(uint64_t* top, uint64_t* bottom, size_t pitch, unsigned bit,
                                               const uint64_t* cut, uint64_t full) {
    for (int r = 0; r < Cuts; ++r, top += pitch, bottom -= pitch) {
        const uint64_t low = cut[r] << bit;
        const uint64_t high = (cut[r] >> 1) >> (63 - bit);  // none at bit 0
        top[0] |= low;
        top[1] |= high;
        bottom[0] |= low;
        bottom[1] |= high;
    }
    const uint64_t low = full << bit;
    const uint64_t high = (full >> 1) >> (63 - bit);
    for (; top <= bottom; top += pitch) {
        top[0] |= low;
        top[1] |= high;
    }
}

// The same for a pen with cuts cut rows at either end: none for pen 2, one for pens 3 to 5, two
// for wider ones, each count with its loop unrolled.
[[gnu::noinline]] void OrStampRows(uint64_t* top, uint64_t* bottom, size_t pitch, unsigned bit, const uint64_t* cut,
                        int cuts, uint64_t full) {
    switch (cuts) {
    case 0: OrStampRows<0>(top, bottom, pitch, bit, cut, full); break;
    case 1: OrStampRows<1>(top, bottom, pitch, bit, cut, full); break;
    default: OrStampRows<2>(top, bottom, pitch, bit, cut, full); break;  // no pen cuts more rows
    }
}

// Stamps every point into a coverage mask of the surface's rows, then paints each covered row's
// pixels once: the pixels the stamps paint one by one, in their colour. Points whose stamps lie
// wholly off the surface are left out; the mask's columns start at -64, so that each mask word
// is 64 pixels of the row and every stamp's row run is one shifted mask of at most 64 bits OR'd
// into one word and the next. The mask is all zero between calls: only the
// rows the stamps reached are painted and cleared. Even two stamps mostly overlap, so painting
// their union once beats painting each row of each. Returns false, painting nothing, for single
// points and thin pens, which gain nothing from the mask, on surfaces without rows or columns (a
// mask of no rows has no last row to keep the runs within), and on surfaces so large that a stamp
// wrapping round the 16-bit coordinates could reach them.
bool StampByCoverage(RenderContext& context, const PenRows& rows, const Point* points, int count,
                     int offset, int pen, int colour, bool track, Point& min, Point& max) {
    if (pen < 2 || count < 2 || context.stride <= 0 || context.height <= 0) return false;
    // A position that wraps lies beyond -32768 or 32767 before it wraps and beyond 32751 or
    // below 0 after, off the surface both ways; so the mask, which does not wrap, paints the same.
    constexpr int kWrapFree = 32768 - 16;
    if (context.stride > kWrapFree || context.height > kWrapFree) return false;
    const int lo_x = rows.x0[rows.plateau];
    const int hi_x = rows.x1[rows.plateau];
    const int lo_y = rows.dy[0];
    const int hi_y = rows.dy[rows.count - 1];
    // Runs start before bit stride + 66 (a kept stamp starts left of stride, its narrower rows up
    // to two further right) and end before bit stride + 79; one more word takes the spill of the
    // last ones.
    const int words = (context.stride + 65) / 64 + 2;
    const size_t cells = static_cast<size_t>(words) * static_cast<size_t>(context.height);
    // Without room in the state's buffers the stamps go row by row, which paints the same pixels.
    const SurfaceBuffers& buffers = context.state->buffers;
    if (buffers.coverage_words < cells) return false;
    uint64_t* mask = buffers.coverage;
    // Each pen row as its offset in the mask and its run of ones. The offsets wrap as unsigned
    // numbers: a row's index then passes the last row both above and below the surface.
    uint64_t row_at[16];
    unsigned run_x[16];
    uint64_t run[16];
    uint64_t placed[16];  // the runs placed from the pen's first column, lo_x
    for (int r = 0; r < rows.count; ++r) {
        row_at[r] = static_cast<uint64_t>(static_cast<int64_t>(rows.dy[r]) * words);
        run_x[r] = static_cast<unsigned>(rows.x0[r] + 64);
        run[r] = (uint64_t{1} << (rows.x1[r] - rows.x0[r] + 1)) - 1;
        placed[r] = run[r] << (rows.x0[r] - lo_x);
    }
    // The pen is the same upside down, and its rows from the plateau to the plateau's mirror are
    // the full ones: so its rows are placed[0 .. plateau - 1], full between, and the same again.
    const int cuts = rows.plateau;
    const uint64_t full = placed[cuts];
    const auto pitch = static_cast<size_t>(words);
    const ptrdiff_t pen_span = static_cast<ptrdiff_t>(rows.count - 1) * words;  // first row to last
    const uint64_t last = static_cast<uint64_t>(cells - static_cast<size_t>(words));
    const Reach reach = {static_cast<unsigned>(hi_x), static_cast<unsigned>(hi_y),
                         static_cast<unsigned>(context.stride + hi_x - lo_x),
                         static_cast<unsigned>(context.height + hi_y - lo_y)};
    // Consecutive points one step apart along a row or a column stamp as one: along a row each pen
    // row's run lengthens by the steps (up to 64 bits), along a column each mask row takes the
    // widest pen row that covers it. A point repeated at once adds nothing.
    const int longest = 64 - pen;
    const unsigned shift = static_cast<unsigned>(offset);
    int cx0 = context.stride, cx1 = -1, cy0 = context.height, cy1 = -1;  // the centres kept
    int i = 0;
    while (i < count) {
        const int cx = Moved(points[i].x, shift);
        const int cy = Moved(points[i].y, shift);
        if (!Kept(reach, cx, cy)) {
            ++i;
            continue;
        }
        int dx = 2, dy = 2;  // the step to the next point, when there is one
        if (i + 1 < count) {
            dx = Moved(points[i + 1].x, shift) - cx;
            dy = Moved(points[i + 1].y, shift) - cy;
        }
        if (dx == 0 && dy == 0) {
            ++i;
            continue;
        }
        int n = 1;  // the points of the segment
        int left = cx, top = cy;
        if (dy == 0 && (dx == 1 || dx == -1)) {
            while (i + n < count && n <= longest &&
                   Moved(points[i + n].x, shift) == cx + n * dx &&
                   Moved(points[i + n].y, shift) == cy && Kept(reach, cx + n * dx, cy)) {
                ++n;
            }
            if (dx < 0) left = cx - (n - 1);
            if (cy + lo_y >= 0 && cy + lo_y + pen <= context.height) {
                // Each shape from its first bit to n - 1 past its last (at most bit 63: the sum
                // then wraps to 0 and the difference keeps every bit from the first).
                uint64_t cut[2];
                for (int r = 0; r < cuts; ++r) {
                    cut[r] = (uint64_t{2} << (rows.x1[r] - lo_x + n - 1)) - (uint64_t{1} << (rows.x0[r] - lo_x));
                }
                const auto a = static_cast<unsigned>(left + lo_x + 64);
                uint64_t* first = mask + static_cast<size_t>(cy + lo_y) * pitch + a / 64;
                OrStampRows(first, first + pen_span, pitch, a % 64, cut, cuts,
                            (uint64_t{2} << (hi_x - lo_x + n - 1)) - 1);
            } else {
                const uint64_t centre_row = static_cast<uint64_t>(static_cast<int64_t>(cy) * words);
                for (int r = 0; r < rows.count; ++r) {
                    const int length = rows.x1[r] - rows.x0[r] + n;
                    OrRun(mask, last, centre_row + row_at[r], static_cast<unsigned>(left) + run_x[r],
                          ~uint64_t{0} >> (64 - length));
                }
            }
            cx0 = Least(cx0, left);
            cx1 = Most(cx1, left + n - 1);
            cy0 = Least(cy0, cy);
            cy1 = Most(cy1, cy);
        } else if (dx == 0 && (dy == 1 || dy == -1)) {
            while (i + n < count && Moved(points[i + n].x, shift) == cx &&
                   Moved(points[i + n].y, shift) == cy + n * dy && Kept(reach, cx, cy + n * dy)) {
                ++n;
            }
            if (dy < 0) top = cy - (n - 1);
            // Mask row t below the top pen row of the topmost point is covered by pen rows
            // t - (n - 1) .. t; the one nearest the plateau is the widest: the cut rows at the
            // top and bottom, full ones between.
            if (top + lo_y >= 0 && top + lo_y + n - 1 + pen <= context.height) {
                const auto a = static_cast<unsigned>(cx + lo_x + 64);
                uint64_t* first = mask + static_cast<size_t>(top + lo_y) * pitch + a / 64;
                OrStampRows(first, first + pen_span + static_cast<ptrdiff_t>(n - 1) * words, pitch, a % 64, placed,
                            cuts, full);
            } else {
                const uint64_t top_row = static_cast<uint64_t>(static_cast<int64_t>(top) * words) + row_at[0];
                for (int t = 0; t < n - 1 + rows.count; ++t) {
                    const int r = Least(Most(rows.plateau, t - (n - 1)), Least(t, rows.count - 1));
                    OrRun(mask, last, top_row + static_cast<uint64_t>(t) * static_cast<unsigned>(words),
                          static_cast<unsigned>(cx) + run_x[r], run[r]);
                }
            }
            cx0 = Least(cx0, cx);
            cx1 = Most(cx1, cx);
            cy0 = Least(cy0, top);
            cy1 = Most(cy1, top + n - 1);
        } else if (cy + lo_y >= 0 && cy + lo_y + pen <= context.height) {
            // A stamp wholly on the surface's rows; its first column lies left of stride, so the
            // word after that column's exists.
            const auto a = static_cast<unsigned>(cx + lo_x + 64);
            uint64_t* first = mask + static_cast<size_t>(cy + lo_y) * pitch + a / 64;
            OrStampRows(first, first + pen_span, pitch, a % 64, placed, cuts, full);
            cx0 = Least(cx0, cx);
            cx1 = Most(cx1, cx);
            cy0 = Least(cy0, cy);
            cy1 = Most(cy1, cy);
        } else {
            const uint64_t centre_row = static_cast<uint64_t>(static_cast<int64_t>(cy) * words);
            for (int r = 0; r < rows.count; ++r) {
                OrRun(mask, last, centre_row + row_at[r], static_cast<unsigned>(cx) + run_x[r], run[r]);
            }
            cx0 = Least(cx0, cx);
            cx1 = Most(cx1, cx);
            cy0 = Least(cy0, cy);
            cy1 = Most(cy1, cy);
        }
        i += n;
    }
    if (cx1 < cx0) return true;  // every stamp lies off the surface
    // The rows and words the stamps reached on the surface; the last word loses its bits past the
    // right edge.
    const int y0 = Most(cy0 + lo_y, 0);
    const int y1 = Least(cy1 + hi_y, context.height - 1);
    const int first_word = Most(cx0 + lo_x, 0) / 64 + 1;
    const int last_word = Least(cx1 + hi_x, context.stride - 1) / 64 + 1;
    const int inside = context.stride - 64 * (last_word - 1);
    const uint64_t edge = inside < 64 ? (uint64_t{1} << inside) - 1 : ~uint64_t{0};
    CoveredBox painted = {context.stride, context.height, -1, -1};
    PaintCoveredRows(CurrentSlot(context).pixels, context.stride, y0, y1 - y0 + 1,
                     64 * (first_word - 1), mask + static_cast<int64_t>(y0) * words + first_word, words,
                     last_word - first_word + 1, edge, colour, context.bits_per_pixel, track ? &painted : nullptr);
    if (painted.bottom >= 0) {
        GrowBox({static_cast<int16_t>(painted.left), static_cast<int16_t>(painted.top)}, min, max);
        GrowBox({static_cast<int16_t>(painted.right), static_cast<int16_t>(painted.bottom)}, min, max);
    }
    // Every word a stamp reached lies in rows y0 .. y1, from the word of the leftmost kept
    // centre's first column (bit cx0 + lo_x + 64, above 0 as hi_x - lo_x < 64) to that of the
    // rightmost one's last column: a row run spills into its next word only with bits in it.
    ClearMaskWords(mask, static_cast<size_t>(words), y0, y1, (cx0 + lo_x + 64) / 64, (cx1 + hi_x + 64) / 64);
    return true;
}

// The rows of the surface a dilation paints at once, handed to the row painter together: their
// words are a kilobyte of stack, little enough for the small stacks of WebAssembly threads.
constexpr int kDilationRows = 8;
// The widest run of mask words a dilation paints.
constexpr int kDilationWords = 16;
// The fewest points a dilation paints.
constexpr int kDilationPoints = 48;

// Word k of the pixels a pen row's run from column Start to End (Start <= 0 <= End, at most 8
// columns either way) covers about the set bits of a row: p, c and n are the row's words k - 1,
// k and k + 1; bit i of a word is pixel i.
template <int Start, int End>
[[gnu::always_inline]] inline uint64_t Spread(uint64_t p, uint64_t c, uint64_t n) {
    uint64_t v = c;
    for (int s = 1; s <= End; ++s) v |= c << s | p >> (64 - s);
    for (int s = 1; s <= -Start; ++s) v |= c >> s | n << (64 - s);
    return v;
}

// Paints the stamps of the centre bits the mask holds in the box (cx0 .. cx1, cy0 .. cy1, rows on
// the surface) with a pen of width Pen from 2 to 7, and clears the centre rows: each surface
// row's covered pixels are the centre bits of the rows a pen row away, spread along the row by
// that pen row's run. The pen's rows are the full ones and, from pen 3 on, the cut first and last
// rows (their runs one column shorter at either end) and, from pen 6 on, the cut second and last
// but one (the first and last then two shorter); the rows of each run are ORed first. A row
// costs a few word operations for each of its words, however many points lie near it.
template <int Pen>
void PaintDilated(RenderContext& context, uint64_t* mask, int words, int cx0, int cx1, int cy0, int cy1,
                  int colour, bool track, Point& min, Point& max) {
    constexpr int h = (Pen - 1) / 2;
    constexpr int lo_y = -h;
    constexpr int hi_y = Pen - 1 - h;
    constexpr int cuts = Pen >= 6 ? 2 : Pen >= 3 ? 1 : 0;  // cut rows at either end
    constexpr int full = Pen - 2 * cuts;                   // full rows, the middle ones
    const int y0 = Most(cy0 + lo_y, 0);
    const int y1 = Least(cy1 + hi_y, context.height - 1);
    const int first_word = Most(cx0 - h, 0) / 64 + 1;
    const int last_word = Least(cx1 + hi_y, context.stride - 1) / 64 + 1;
    const int n = last_word - first_word + 1;
    const int inside = context.stride - 64 * (last_word - 1);
    const uint64_t edge = inside < 64 ? (uint64_t{1} << inside) - 1 : ~uint64_t{0};
    const auto pitch = static_cast<size_t>(words);
    // Words first_word - 1 .. last_word + 1 of a row hold all its centre bits; rows off the
    // centres' rows read as zero.
    const uint64_t* const base = mask + (first_word - 1);
    const uint64_t zero[kDilationWords + 2] = {};
    // The centre row whose pen row r (counted from the top) reaches row y: y - (r - h).
    const auto row_of = [&](int y, int r) -> const uint64_t* {
        const int from = y - (r - h);
        return from >= cy0 && from <= cy1 ? base + static_cast<size_t>(from) * pitch : zero;
    };
    uint64_t block[kDilationRows][kDilationWords];
    CoveredBox painted = {context.stride, context.height, -1, -1};
    uint8_t* pixels = CurrentSlot(context).pixels;
    for (int top = y0; top <= y1; top += kDilationRows) {
        const int block_rows = Least(kDilationRows, y1 - top + 1);
        for (int b = 0; b < block_rows; ++b) {
            const int y = top + b;
            // Run class 0 is the full rows, class 1 the first cut pair, class 2 the second.
            const uint64_t* full_rows[full];
            for (int r = 0; r < full; ++r) full_rows[r] = row_of(y, cuts + r);
            const uint64_t* cut_rows[2][2] = {{zero, zero}, {zero, zero}};
            for (int c = 0; c < cuts; ++c) {
                cut_rows[c][0] = row_of(y, c);
                cut_rows[c][1] = row_of(y, Pen - 1 - c);
            }
            const auto gather = [&](int j, uint64_t& f, uint64_t& c0, uint64_t& c1) {
                f = full_rows[0][j];
                for (int r = 1; r < full; ++r) f |= full_rows[r][j];
                c0 = cut_rows[0][0][j] | cut_rows[0][1][j];
                c1 = cut_rows[1][0][j] | cut_rows[1][1][j];
            };
            uint64_t pf, p0, p1, cf, c0, c1;
            gather(0, pf, p0, p1);
            gather(1, cf, c0, c1);
            uint64_t* out = block[b];
            for (int j = 1; j <= n; ++j) {
                uint64_t nf, n0, n1;
                gather(j + 1, nf, n0, n1);
                uint64_t word = Spread<-h, Pen - 1 - h>(pf, cf, nf);
                // Cut pair c (c = 0 the outermost) loses cuts - c columns at either end.
                if constexpr (cuts >= 1) word |= Spread<-h + cuts, Pen - 1 - h - cuts>(p0, c0, n0);
                if constexpr (cuts >= 2) word |= Spread<-h + 1, Pen - 2 - h>(p1, c1, n1);
                out[j - 1] = word;
                pf = cf;
                cf = nf;
                p0 = c0;
                c0 = n0;
                p1 = c1;
                c1 = n1;
            }
        }
        PaintCoveredRows(pixels, context.stride, top, block_rows, 64 * (first_word - 1), &block[0][0],
                         kDilationWords, n, edge, colour, context.bits_per_pixel, track ? &painted : nullptr);
    }
    if (painted.bottom >= 0) {
        GrowBox({static_cast<int16_t>(painted.left), static_cast<int16_t>(painted.top)}, min, max);
        GrowBox({static_cast<int16_t>(painted.right), static_cast<int16_t>(painted.bottom)}, min, max);
    }
    // The centre bits lie in rows cy0 .. cy1, in the words of columns cx0 .. cx1.
    ClearMaskWords(mask, pitch, cy0, cy1, (cx0 + 64) / 64, (cx1 + 64) / 64);
}

// Whether the points are many enough for the rows and words their box spans that dilating their
// centres (about a few instructions for each word of each row) costs less than stamping them
// run by run (about twenty for each pen row of each run, and a few for each point). The box is found from the moved
// points eight coordinates at a time, and clipped to 16 pixels round the surface; it is left in box
// for the dilation, whose centres all lie in it.
struct CentreBox {
    int x0, y0, x1, y1;
};

bool DenseEnough(const RenderContext& context, const Point* points, int count, int offset, int pen,
                 CentreBox& box) {
    typedef int16_t Coordinates __attribute__((vector_size(16)));
    typedef uint16_t Unsigned __attribute__((vector_size(16)));
    const auto off = static_cast<uint16_t>(offset);
    const Unsigned by = {off, off, off, off, off, off, off, off};
    Coordinates least = {INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX};
    Coordinates most = -least - 1;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Unsigned packed;
        std::memcpy(&packed, points + i, sizeof packed);
        const auto v = (Coordinates)(packed + by);
        least = v < least ? v : least;
        most = v > most ? v : most;
    }
    int x0 = INT16_MAX, y0 = INT16_MAX, x1 = INT16_MIN, y1 = INT16_MIN;
    for (int k = 0; k < 8; k += 2) {
        x0 = Least(x0, least[k]);
        y0 = Least(y0, least[k + 1]);
        x1 = Most(x1, most[k]);
        y1 = Most(y1, most[k + 1]);
    }
    for (; i < count; ++i) {
        const int x = Moved(points[i].x, static_cast<unsigned>(offset));
        const int y = Moved(points[i].y, static_cast<unsigned>(offset));
        x0 = Least(x0, x);
        y0 = Least(y0, y);
        x1 = Most(x1, x);
        y1 = Most(y1, y);
    }
    x0 = Most(x0, -16);
    y0 = Most(y0, -16);
    x1 = Least(x1, context.stride + 16);
    y1 = Least(y1, context.height + 16);
    if (x1 < x0 || y1 < y0) return false;
    box = {x0, y0, x1, y1};
    // Runs of points along a row or a column stamp as one; a list's runs are at most about four
    // for each row or column of the narrower side of its box (a straight line has one).
    const int64_t rows = y1 - y0 + pen;
    const int64_t words = (x1 - x0 + pen) / 64 + 2;
    const int64_t runs = Least(count, 4 * (Least(x1 - x0, y1 - y0) + 1));
    return rows * (16 * words + 48) <= runs * 20 * pen + static_cast<int64_t>(count) * 12;
}

// The same pixels as StampByCoverage for pens 2 to 7 (the painter uses it for 2 to 4), found
// the other way round: each stamp's centre sets one bit of the coverage mask (a point costs a
// bit, a repeated one nothing), then PaintDilated spreads the bits row by row. Centres on rows
// off the surface whose stamps reach into it are stamped row by row; every stamp paints the same
// colour, so the order does not matter. Returns false, painting nothing, for lists whose points
// are few for the rows and words they span (DenseEnough), which StampByCoverage stamps for less,
// on surfaces wider than kDilationWords words, and where StampByCoverage would return false.
// Kept out of line, so that the painter around it compiles as it would without it.
template <int Pen>
[[gnu::noinline]] bool StampByDilation(RenderContext& context, const PenRows& rows, const Point* points, int count,
                     int offset, int colour, bool track, Point& min, Point& max) {
    if (count < kDilationPoints || context.stride <= 0 || context.height <= 0) return false;
    if (context.stride > 64 * (kDilationWords - 1) || context.height > 32768 - 16) return false;
    const int words = (context.stride + 65) / 64 + 2;
    const size_t cells = static_cast<size_t>(words) * static_cast<size_t>(context.height);
    const SurfaceBuffers& buffers = context.state->buffers;
    if (buffers.coverage_words < cells) return false;
    uint64_t* const mask = buffers.coverage;
    const auto pitch = static_cast<size_t>(words);
    const int lo_x = rows.x0[rows.plateau];
    const int hi_x = rows.x1[rows.plateau];
    const int lo_y = rows.dy[0];
    const int hi_y = rows.dy[rows.count - 1];
    const Reach reach = {static_cast<unsigned>(hi_x), static_cast<unsigned>(hi_y),
                         static_cast<unsigned>(context.stride + hi_x - lo_x),
                         static_cast<unsigned>(context.height + hi_y - lo_y)};
    const unsigned shift = static_cast<unsigned>(offset);
    const auto height = static_cast<unsigned>(context.height);
    CentreBox box;
    if (!DenseEnough(context, points, count, offset, Pen, box)) return false;
    int off = 0;  // kept centres on rows off the surface
    int set = 0;  // centres set in the mask
    for (int i = 0; i < count; ++i) {
        const int cx = Moved(points[i].x, shift);
        const int cy = Moved(points[i].y, shift);
        if (static_cast<unsigned>(cx) + reach.hi_x >= reach.x_range) continue;
        // A centre on a surface row is kept whenever its column is.
        if (static_cast<unsigned>(cy) >= height) {
            off += static_cast<unsigned>(cy) + reach.hi_y < reach.y_range;
            continue;
        }
        // Columns start at -64, and a kept centre lies at most 8 columns off the surface.
        const auto bit = static_cast<unsigned>(cx + 64);
        mask[static_cast<size_t>(cy) * pitch + bit / 64] |= uint64_t{1} << (bit % 64);
        ++set;
    }
    // The box of all the points, on the surface's rows, holds every centre set; its rows and
    // columns without one paint nothing.
    if (set > 0) {
        PaintDilated<Pen>(context, mask, words, box.x0, box.x1, Most(box.y0, 0), Least(box.y1, context.height - 1),
                          colour, track, min, max);
    }
    for (int i = 0; off > 0 && i < count; ++i) {
        const int cx = Moved(points[i].x, shift);
        const int cy = Moved(points[i].y, shift);
        if (!Kept(reach, cx, cy) || static_cast<unsigned>(cy) < height) continue;
        StampByRows(context, rows, {static_cast<int16_t>(cx), static_cast<int16_t>(cy)}, Pen, colour, track,
                    min, max);
        --off;
    }
    return true;
}

// What StampWork needs of a stamp's place: the sums that move a point to its stamp's last
// column and first row, the pen's width, and the surface. Unsigned: the sums wrap, and none of
// the values met here comes near the wrap.
struct StampSpan {
    unsigned to_x, to_y, width, columns, height;
};

// Four points, x in the low 16 bits and y in the high 16 bits of each lane, as Points lie in
// memory; the same computation runs on single points and on four at a time in these lanes.
typedef uint32_t Lanes __attribute__((vector_size(16)));
typedef int32_t SignedLanes __attribute__((vector_size(16)));
static_assert(sizeof(Point) == 4 && std::endian::native == std::endian::little,
              "points are read as packed little-endian words");

// v where it is positive, else 0, without a branch (a branch is counted in the fuzzing build).
template <typename Word, typename Signed>
[[gnu::always_inline]] inline Word NotBelowZero(Word v) {
    const Signed s = (Signed)v;
    return (Word)(s & ~(s >> 31));
}

// The rows of the stamp of each packed point p that meet the surface: none when its columns x0 ..
// x0 + width - 1 miss it (x0 + width - 1 outside 0 .. stride + width - 2, one unsigned
// comparison), else those of its rows y0 .. y1 - 1 = y0 + width - 1 that lie in 0 .. height - 1.
template <typename Word, typename Signed>
[[gnu::always_inline]] inline Word SurfaceRows(const StampSpan& s, Word p) {
    const Signed x = (Signed)(p << 16) >> 16;
    const Signed y = (Signed)p >> 16;
    const Word y0 = (Word)y + s.to_y;
    const Word y1 = y0 + s.width;
    const Word top = NotBelowZero<Word, Signed>(y0);
    const Word bottom = y1 - NotBelowZero<Word, Signed>(y1 - s.height);
    const Word n = NotBelowZero<Word, Signed>(bottom - top);
    // A comparison gives all ones where it holds, in lanes as in one word negated.
    if constexpr (sizeof(Word) == sizeof(uint32_t)) {
        return n & (0u - static_cast<unsigned>((Word)x + s.to_x < s.columns));
    } else {
        return n & (Word)((Word)x + s.to_x < s.columns);
    }
}

// The work units of stamping the points with a pen of width pen, moved by (offset, offset): each
// point, and each row and position of its stamp that falls on a surface row and column range.
uint64_t StampWork(const RenderContext& context, const Point* points, int count, int pen,
                   int offset) {
    const int w = pen > 1 ? pen : 1;
    const int h = (w - 1) / 2;
    const StampSpan span = {static_cast<unsigned>(offset - h + w - 1), static_cast<unsigned>(offset - h),
                            static_cast<unsigned>(w), static_cast<unsigned>(context.stride + w - 1),
                            static_cast<unsigned>(context.height)};
    const uint64_t per_point = w > 1 ? kStampPointWork + kWidePenPointWork : kStampPointWork;
    const uint64_t points_work = per_point * static_cast<uint64_t>(count > 0 ? count : 0);
#ifndef KOVA_DECODER_SMALL
    // Most lists lie wholly on the surface, each stamp's w rows on it: the box of the points,
    // found eight coordinates at a time, tells so for less than counting the rows point by point
    // (left out of the small build, where the count below gives the same).
    if (count >= 8) {
        typedef int16_t Coordinates __attribute__((vector_size(16)));
        Coordinates least = {INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX};
        Coordinates most = -least - 1;
        int k = 0;
        for (; k + 4 <= count; k += 4) {
            Coordinates v;
            std::memcpy(&v, points + k, sizeof v);
            least = v < least ? v : least;
            most = v > most ? v : most;
        }
        // The last points overlap the ones read already, which changes no least or most.
        if (k < count) {
            Coordinates v;
            std::memcpy(&v, points + count - 4, sizeof v);
            least = v < least ? v : least;
            most = v > most ? v : most;
        }
        int x0 = least[0], y0 = least[1], x1 = most[0], y1 = most[1];
        for (int j = 2; j < 8; j += 2) {
            x0 = Least(x0, least[j]);
            y0 = Least(y0, least[j + 1]);
            x1 = Most(x1, most[j]);
            y1 = Most(y1, most[j + 1]);
        }
        // SurfaceRows with its sums unwrapped (the coordinates and sums are far from the wrap):
        // every column range meets the surface and every stamp's rows y + offset - h .. + w - 1
        // lie on it.
        const int64_t to_x = offset - h + w - 1;
        const int64_t to_y = offset - h;
        if (x0 + to_x >= 0 && x1 + to_x < static_cast<int64_t>(span.columns) && y0 + to_y >= 0 &&
            y1 + to_y + w <= static_cast<int64_t>(context.height)) {
            return points_work + (kStampRowWork + kStampWork * static_cast<uint64_t>(w)) *
                                     static_cast<uint64_t>(w) * static_cast<uint64_t>(count);
        }
    }
#endif
    // This runs for every point drawn, so the points are read four at a time in one copy,
    // checked once in the fuzzing build, and counted in four lanes (each lane's sum stays below
    // 16 × count / 4).
    Lanes sums = {};
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Lanes packed;
        std::memcpy(&packed, points + i, sizeof packed);
        sums += SurfaceRows<Lanes, SignedLanes>(span, packed);
    }
    uint64_t rows = 0;
    for (int k = 0; k < 4; ++k) rows += sums[k];
    for (; i < count; ++i) {
        uint32_t packed;
        std::memcpy(&packed, points + i, sizeof packed);
        rows += SurfaceRows<uint32_t, int32_t>(span, packed);
    }
    return points_work + (kStampRowWork + kStampWork * static_cast<uint64_t>(w)) * rows;
}

}  // namespace

void DrawPointList(RenderContext& context, ElementStyle& style, const Point* points, int count) {
    const int pen = LineWidth(context.options, static_cast<uint8_t>(style.width_class));
    FrameSlot& slot = CurrentSlot(context);
    const bool track = TrackDirtyRect(context) != 0;

    // The paint is filled in field by field: a whole-struct copy or zeroing is one range-checked
    // call in instrumented builds, dearer than the fields' own stores.
    PointListPaint paint;
    paint.pixels = slot.pixels;
    paint.dirty = track ? &slot.dirty : nullptr;
    paint.stride = context.stride;
    paint.height = context.height;
    paint.bits_per_pixel = context.bits_per_pixel;
    paint.pen = pen;
    paint.points = points;
    paint.count = count;
    OutlineBox box = {0, 0, -1, -1, true, false};
    if (style.filled) box = FindOutlineBox(context, points, count);
    paint.box.x0 = box.x0;
    paint.box.y0 = box.y0;
    paint.box.x1 = box.x1;
    paint.box.y1 = box.y1;
    paint.box.empty = box.empty;
    paint.box.across_surface = box.across_surface;

    // The shadow pass paints only the shadows.
    const bool shadow_pass = context.shadow_pass & 1;
    if (!shadow_pass || style.shadow) {
        const uint64_t fill = style.filled ? FillWork(context, paint.box, count) : 0;
        if (!ChargeWork(context, kPaintWork + StampWork(context, points, count, pen, shadow_pass ? 2 * pen : 0) +
                        fill)) {
            return;
        }
    }

    paint.colour = style.colour;
    paint.filled = 0;
    paint.fill_colour = 0;
    paint.offset = 0;
    if (shadow_pass) {
        // The shadow pass paints nothing but shadows, offset down and right by twice the pen.
        if (!style.shadow) {
            paint.count = 0;
        } else {
            paint.offset = 2 * pen;
            paint.colour = ShadowColour;
            if (style.filled) {
                style.fill_colour = ShadowColour;
                paint.filled = 1;
                paint.fill_colour = ShadowColour;
            }
        }
    } else {
        paint.filled = style.filled;
        paint.fill_colour = style.filled ? style.fill_colour : 0;
        if (style.width_class == 0) style.colour = style.fill_colour;
        paint.colour = style.colour;
    }
    QueuePaint(context, paint);
}

void PaintPointList(DecoderState& state, const PointListPaint& paint) {
    // The primitives below read only the surface's size and depth, its one frame and the state,
    // so only those fields are set: clearing the whole record for every paint costs the copies
    // of tiny shapes, which paint tens of thousands of lists a frame.
    FrameSlot slot;
    RenderContext context;
    slot.pixels = paint.pixels;
    context.state = &state;
    context.current_frame = 0;
    context.first_slot = 0;
    context.stride = paint.stride;
    context.height = paint.height;
    context.bits_per_pixel = paint.bits_per_pixel;
    context.frame_count = 1;
    context.frames = &slot;
    const Point* points = paint.points;
    int count = paint.count;
    const int pen = paint.pen;
    const int offset = paint.offset;
    const int colour = paint.colour;
    const bool track = paint.dirty != nullptr;
    Point min = {static_cast<int16_t>(context.stride), static_cast<int16_t>(context.height)};
    Point max = {0, 0};

    // The fill goes first so that the outline's stamps cover its edge.
    if (paint.filled) {
        ElementStyle style = {};
        style.fill_colour = paint.fill_colour;
        FillOutlineInBox(context, style, points, count, offset, offset, paint.box);
    }
    const bool by_pixels = Straightforward(context);
    // Pens are 0 to 16 pixels wide; each one's rows are made once for the state.
    if (!by_pixels && !state.pens_made[pen]) {
        state.pens[pen] = MakePenRows(pen);
        state.pens_made[pen] = 1;
    }
    const PenRows& rows = state.pens[by_pixels ? 0 : pen];
    bool stamped = false;
    // Short lists go on at once: they gain too little from a dilation to pay for finding their box.
    if (!by_pixels && count >= kDilationPoints) {
        switch (pen) {
        case 2: stamped = StampByDilation<2>(context, rows, points, count, offset, colour, track, min, max); break;
        case 3: stamped = StampByDilation<3>(context, rows, points, count, offset, colour, track, min, max); break;
        case 4: stamped = StampByDilation<4>(context, rows, points, count, offset, colour, track, min, max); break;
        // Wider pens gain less from it: more of their lists are straight, which run by run is
        // cheaper than the three runs a dilated row spreads.
        default: break;
        }
    }
    if (!by_pixels &&
        (stamped || StampByCoverage(context, rows, points, count, offset, pen, colour, track, min, max))) {
        count = 0;
    }
    if (!by_pixels && pen == 1) {
        StampThinPen(context, points, count, offset, colour, track, min, max);
        count = 0;
    }
    for (int i = 0; i < count; ++i) {
        const Point centre = {static_cast<int16_t>(points[i].x + offset),
                              static_cast<int16_t>(points[i].y + offset)};
        if (by_pixels) StampByPixels(context, centre, pen, colour, track, min, max);
        else StampByRows(context, rows, centre, pen, colour, track, min, max);
    }
    // Merged even when nothing was painted: an untracked rectangle then comes out inverted.
    if (track) MergeDirtyRect(*paint.dirty, min, max);
}

}  // namespace kova
