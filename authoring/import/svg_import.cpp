// From painted outlines to a drawing text: fills with their holes, strokes by width class or as
// filled outlines, upright circles, ellipses and rectangles as Shapes, colours to the 64 (or a
// palette of four), points to the axis grid; then the text is compiled, and simplified in steps
// until it fits the byte limit and the element arena.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "authoring/authoring.h"
#include "svg_import.h"
#include "svg_scene.h"

namespace kova::tool {
namespace {

constexpr double kFlatness = 0.0015;     // of the plane's height: a fifth of a pixel at 120 rows
constexpr double kMinAlpha = 0.5;        // fainter paints that change nothing are left out
constexpr double kLargestSide = 240;     // the largest fitted side the viewer shows
constexpr int kTracedPoints = 1000;      // a filled outline must trace into fewer points
constexpr int kArenaBytes = 4096;
constexpr std::size_t kMaxCopies = 500;  // parts drawn again over holes

struct GridPoint {
    int x = 0, y = 0;
    bool operator==(const GridPoint&) const = default;
};

// One element to write, on the plane.
struct DrawItem {
    enum Kind { Fill, Line, Circle, Ellipse, Rectangle } kind = Fill;
    std::string label;
    std::vector<Vec> points;  // Fill: the outline (closed); Line: the polyline
    bool closed = false;      // Line: back to its start
    bool hole = false;        // Fill painted in the background
    int fill_colour = 0;
    int colour = 0;
    int width_class = 0;      // the outline's pen; 0 paints it one pixel wide in the fill colour
    Primitive primitive;
    double area = 0;          // on the plane, for choosing what to drop first
    bool copy = false;        // drawn again over a hole
    int instance_of = -1;     // the item this one repeats, only moved by `offset`
    Vec offset;
};

double SignedArea(const std::vector<Vec>& p) {
    double sum = 0;
    for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) sum += (p[j].x - p[i].x) * (p[j].y + p[i].y);
    return sum / 2;
}

bool Inside(const std::vector<Vec>& polygon, Vec q) {
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec a = polygon[i], b = polygon[j];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// A coarse picture of what the art has painted so far, so that a translucent paint takes the
// colour it shows over what lies beneath it.
class Canvas {
public:
    Canvas(double width, double height) : width_(width), height_(height), pixels_(kSide * kSide, {255, 255, 255}) {}

    // The average colour under the rings (filled by the rule), or under their points when they
    // cover no pixel centre.
    std::array<double, 3> Under(const std::vector<const std::vector<Vec>*>& rings, bool even_odd) const {
        std::array<double, 3> sum{0, 0, 0};
        long count = 0;
        Spans(rings, even_odd, [&](int row, int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                for (int c = 0; c < 3; ++c) sum[c] += pixels_[row * kSide + x][c];
                ++count;
            }
        });
        if (count == 0) {
            for (const auto* ring : rings) {
                for (const Vec& v : *ring) {
                    const std::array<double, 3>& p = pixels_[Index(v)];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
                    ++count;
                }
            }
        }
        if (count == 0) return {255, 255, 255};
        return {sum[0] / count, sum[1] / count, sum[2] / count};
    }

    // The commonest of the 64 colours under a ring (white when it covers no pixel centre).
    int Commonest(const std::vector<const std::vector<Vec>*>& rings) const {
        std::array<long, 64> counts{};
        Spans(rings, false, [&](int row, int x0, int x1) {
            for (int x = x0; x < x1; ++x) {
                const std::array<double, 3>& p = pixels_[row * kSide + x];
                const auto level = [](double v) { return std::clamp(static_cast<int>((v * 3 + 127.5) / 255), 0, 3); };
                ++counts[level(p[0]) << 4 | level(p[1]) << 2 | level(p[2])];
            }
        });
        int best = 63;
        for (int c = 0; c < 64; ++c) {
            if (counts[c] > counts[best]) best = c;
        }
        return best;
    }

    void Paint(const std::vector<const std::vector<Vec>*>& rings, bool even_odd, const std::array<double, 3>& colour) {
        Spans(rings, even_odd, [&](int row, int x0, int x1) {
            for (int x = x0; x < x1; ++x) pixels_[row * kSide + x] = colour;
        });
    }

private:
    static constexpr int kSide = 64;

    std::size_t Index(Vec v) const {
        const int x = std::clamp(static_cast<int>(v.x / width_ * kSide), 0, kSide - 1);
        const int y = std::clamp(static_cast<int>(v.y / height_ * kSide), 0, kSide - 1);
        return std::size_t(y) * kSide + x;
    }

    // The pixel runs of each row whose centres the rings cover.
    template <typename F>
    void Spans(const std::vector<const std::vector<Vec>*>& rings, bool even_odd, F&& span) const {
        std::vector<std::pair<double, int>> crossings;
        for (int row = 0; row < kSide; ++row) {
            const double y = (row + 0.5) * height_ / kSide;
            crossings.clear();
            for (const auto* ring : rings) {
                const std::vector<Vec>& p = *ring;
                for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                    if ((p[i].y > y) != (p[j].y > y)) {
                        const double x = p[j].x + (y - p[j].y) * (p[i].x - p[j].x) / (p[i].y - p[j].y);
                        crossings.push_back({x, p[i].y > p[j].y ? 1 : -1});
                    }
                }
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
                winding += even_odd ? 1 : crossings[k].second;
                const bool inside = even_odd ? winding % 2 != 0 : winding != 0;
                if (!inside) continue;
                const int x0 = std::clamp(static_cast<int>(std::ceil(crossings[k].first / width_ * kSide - 0.5)), 0, kSide);
                const int x1 = std::clamp(static_cast<int>(std::ceil(crossings[k + 1].first / width_ * kSide - 0.5)), 0, kSide);
                if (x1 > x0) span(row, x0, x1);
            }
        }
    }

    double width_, height_;
    std::vector<std::array<double, 3>> pixels_;
};

// --- From shapes to items -------------------------------------------------------------------------

class ItemBuilder {
public:
    ItemBuilder(const Scene& scene, std::vector<std::string>& report)
        : scene_(scene), report_(report), canvas_(scene.width, scene.height) {
        min_side_ = std::min(scene.width, scene.height);
    }

    std::vector<DrawItem> Build() {
        std::vector<std::pair<std::size_t, std::size_t>> ranges;  // the items of each shape
        for (const PaintedShape& shape : scene_.shapes) {
            const std::size_t begin = items_.size();
            Add(shape);
            ranges.emplace_back(begin, items_.size());
            if (shape.copy_of >= 0) MatchCopies(ranges[shape.copy_of], ranges.back(), shape.copy_offset);
        }
        for (const auto& [what, count] : counts_) report_.push_back(what + " (" + std::to_string(count) + ")");
        return std::move(items_);
    }

private:
    void Note(const std::string& what) { ++counts_[what]; }

    // The width class of a stroke, or -1 when it is wider than the widest pen.
    // The items of a copied shape that are those of the shape it copies, only moved, repeat them.
    void MatchCopies(std::pair<std::size_t, std::size_t> original, std::pair<std::size_t, std::size_t> copy, Vec offset) {
        if (original.second - original.first != copy.second - copy.first) return;
        for (std::size_t k = 0; k < copy.second - copy.first; ++k) {
            const DrawItem& a = items_[original.first + k];
            DrawItem& b = items_[copy.first + k];
            bool same = a.kind == b.kind && a.hole == b.hole && a.fill_colour == b.fill_colour && a.colour == b.colour &&
                        a.width_class == b.width_class && a.closed == b.closed && a.points.size() == b.points.size() &&
                        a.instance_of < 0;
            for (std::size_t i = 0; same && i < a.points.size(); ++i) {
                same = std::fabs(a.points[i].x + offset.x - b.points[i].x) < 1e-9 &&
                       std::fabs(a.points[i].y + offset.y - b.points[i].y) < 1e-9;
            }
            if (!same) continue;
            b.instance_of = static_cast<int>(original.first + k);
            b.offset = offset;
        }
    }

    int WidthClass(double width) const {
        const double ratio = width / min_side_;
        if (ratio > 0.036) return -1;
        const double pens[] = {1.0 / kLargestSide, 0.01, 0.016666666666666666, 0.02857142857142857};
        int best = 0;
        for (int c = 1; c < 4; ++c) {
            if (std::fabs(std::log(ratio / pens[c])) < std::fabs(std::log(ratio / pens[best]))) best = c;
        }
        return best;
    }

    static Rgb ToRgb(const std::array<double, 3>& c) {
        const auto v = [](double x) { return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0, 255.0))); };
        return {v(c[0]), v(c[1]), v(c[2])};
    }

    // A paint over what lies beneath it.
    static std::array<double, 3> Over(const Paint& p, const std::array<double, 3>& under) {
        return {p.alpha * p.r + (1 - p.alpha) * under[0], p.alpha * p.g + (1 - p.alpha) * under[1],
                p.alpha * p.b + (1 - p.alpha) * under[2]};
    }

    void Add(const PaintedShape& shape) {
        // A translucent paint takes the colour it shows over what the art painted beneath it; a
        // faint one that changes nothing there is left out.
        std::vector<const std::vector<Vec>*> rings;
        for (const Outline& o : shape.outlines) rings.push_back(&o.points);
        const std::array<double, 3> under = canvas_.Under(rings, shape.even_odd);
        const int under_colour = NearestColour(ToRgb(under));
        const std::array<double, 3> fill_rgb = Over(shape.fill, under), stroke_rgb = Over(shape.stroke, under);
        const auto visible = [&](const Paint& p, const std::array<double, 3>& shown) {
            return p.on && (p.alpha >= kMinAlpha || NearestColour(ToRgb(shown)) != under_colour);
        };
        const bool fill = visible(shape.fill, fill_rgb);
        const bool stroke = visible(shape.stroke, stroke_rgb);
        if (shape.fill.on && !fill) Note("faint translucent fills left out");
        if (shape.stroke.on && !stroke) Note("faint translucent strokes left out");
        if (shape.fill.on && shape.fill.alpha < 1) Note("translucent paints drawn in the colour they show");
        if (!fill && !stroke) return;
        AddItems(shape, fill, stroke, fill_rgb, stroke_rgb);
        if (fill) canvas_.Paint(rings, shape.even_odd, fill_rgb);
    }

    void AddItems(const PaintedShape& shape, bool fill, bool stroke, const std::array<double, 3>& fill_rgb,
                  const std::array<double, 3>& stroke_rgb) {
        const int pen = stroke ? WidthClass(shape.stroke_width) : 0;
        const bool thin = stroke && pen >= 0;
        const int stroke_colour = stroke ? NearestColour(ToRgb(stroke_rgb)) : 0;
        const int fill_colour = NearestColour(ToRgb(fill_rgb));

        if (fill && shape.primitive.kind != Primitive::None && PrimitiveFits(shape.primitive)) {
            DrawItem item;
            item.kind = shape.primitive.kind == Primitive::Circle    ? DrawItem::Circle
                        : shape.primitive.kind == Primitive::Ellipse ? DrawItem::Ellipse
                                                                     : DrawItem::Rectangle;
            item.label = shape.label;
            item.primitive = shape.primitive;
            item.fill_colour = fill_colour;
            item.colour = thin ? stroke_colour : item.fill_colour;
            item.width_class = thin ? pen : 0;
            item.area = shape.primitive.width * shape.primitive.height;
            item.points = shape.outlines.front().points;
            items_.push_back(item);
            if (stroke && !thin) AddWideStroke(shape, stroke_colour);
            return;
        }
        // A thin stroke around closed subpaths is the fill's own outline, drawn by its pen; one
        // along an open subpath has no closing edge, so it is drawn by itself.
        const bool closed = std::all_of(shape.outlines.begin(), shape.outlines.end(),
                                        [](const Outline& o) { return o.closed; });
        const bool outlined = thin && fill && closed;
        if (fill) AddFill(shape, fill_colour, outlined ? stroke_colour : -1, outlined ? pen : 0);
        if (stroke && !thin) AddWideStroke(shape, stroke_colour);
        if (stroke && thin && !outlined) {
            for (const Outline& outline : shape.outlines) {
                DrawItem item;
                item.kind = DrawItem::Line;
                item.label = shape.label;
                item.points = outline.points;
                item.closed = outline.closed;
                item.colour = stroke_colour;
                item.width_class = pen;
                item.area = Length(outline.points) * shape.stroke_width;
                items_.push_back(std::move(item));
            }
        }
    }

    bool PrimitiveFits(const Primitive& p) const {
        // Past about 215 pixels a traced circle or ellipse is cut at 1024 points and loses its
        // fill; a rectangle's fixed corner radius must be near the picture's.
        const double largest = std::max(p.width, p.height) / min_side_ * kLargestSide;
        if (p.kind == Primitive::Rectangle) {
            const double r = 0.2 * std::min(p.width, p.height);
            return p.corner < 0.004 || std::fabs(p.corner - r) < 0.01;
        }
        return largest < 200;
    }

    static double Length(const std::vector<Vec>& p) {
        double sum = 0;
        for (std::size_t i = 1; i < p.size(); ++i) sum += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
        return sum;
    }

    // The outlines of a fill as solids and holes: the winding (or crossing count) just outside
    // and just inside each outline, from the outlines that contain it, says whether its inside
    // starts or ends a filled region. Outer outlines come first, so that a hole is painted over
    // its solid and a solid inside a hole over that hole.
    void AddFill(const PaintedShape& shape, int fill_colour, int stroke_colour, int pen) {
        struct Ring {
            const std::vector<Vec>* points;
            double area;
            int depth = 0;
            int outside = 0;
        };
        std::vector<Ring> rings;
        for (const Outline& outline : shape.outlines) {
            if (outline.points.size() < 3) continue;
            const double area = SignedArea(outline.points);
            if (area == 0) continue;
            rings.push_back({&outline.points, area});
        }
        struct Box {
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        };
        std::vector<Box> boxes(rings.size());
        for (std::size_t i = 0; i < rings.size(); ++i) {
            for (const Vec& v : *rings[i].points) {
                boxes[i] = {std::min(boxes[i].x0, v.x), std::min(boxes[i].y0, v.y), std::max(boxes[i].x1, v.x),
                            std::max(boxes[i].y1, v.y)};
            }
        }
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const Vec probe = (*rings[i].points)[0];
            for (std::size_t j = 0; j < rings.size(); ++j) {
                if (i == j || std::fabs(rings[j].area) < std::fabs(rings[i].area)) continue;
                const Box& outer = boxes[j];
                if (probe.x < outer.x0 || probe.x > outer.x1 || probe.y < outer.y0 || probe.y > outer.y1) continue;
                if (!Inside(*rings[j].points, probe)) continue;
                ++rings[i].depth;
                rings[i].outside += shape.even_odd ? 1 : (rings[j].area > 0 ? 1 : -1);
            }
        }
        std::vector<std::size_t> order(rings.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rings[a].depth < rings[b].depth; });
        const auto filled = [&](int w) { return shape.even_odd ? (w % 2 != 0) : w != 0; };
        const std::size_t earlier = items_.size();  // the items drawn before this shape
        for (std::size_t index : order) {
            const Ring& ring = rings[index];
            const int inside = ring.outside + (shape.even_odd ? 1 : (ring.area > 0 ? 1 : -1));
            const bool before = filled(ring.outside), after = filled(inside);
            if (before == after) continue;
            DrawItem item;
            item.kind = DrawItem::Fill;
            item.label = shape.label;
            item.points = *ring.points;
            item.hole = before;
            // A hole shows what the art painted beneath the shape.
            item.fill_colour = item.hole ? canvas_.Commonest({ring.points}) : fill_colour;
            item.colour = stroke_colour >= 0 ? stroke_colour : item.fill_colour;
            item.width_class = stroke_colour >= 0 ? pen : 0;
            item.area = std::fabs(ring.area);
            if (item.hole) Note("holes painted in the colour beneath them");
            SplitLarge(std::move(item), 0);
            if (!before) continue;
            // What was drawn before inside the hole is drawn again over it, as the hole shows it:
            // the parts within the hole's box, mostly inside it or centred in it (a part drawn
            // up to the hole's edge or across it has points outside). Copies are not copied again.
            double hx0 = 1e300, hy0 = 1e300, hx1 = -1e300, hy1 = -1e300;
            for (const Vec& v : *ring.points) hx0 = std::min(hx0, v.x), hx1 = std::max(hx1, v.x), hy0 = std::min(hy0, v.y), hy1 = std::max(hy1, v.y);
            const double mx = (hx1 - hx0) * 0.1, my = (hy1 - hy0) * 0.1;
            for (std::size_t k = 0; k < earlier && copies_ < kMaxCopies; ++k) {
                const DrawItem& e = items_[k];
                if (e.points.empty() || e.copy) continue;
                const bool boxed = std::all_of(e.points.begin(), e.points.end(), [&](const Vec& v) {
                    return v.x >= hx0 - mx && v.x <= hx1 + mx && v.y >= hy0 - my && v.y <= hy1 + my;
                });
                if (!boxed) continue;
                const auto inside = std::count_if(e.points.begin(), e.points.end(),
                                                  [&](const Vec& v) { return Inside(*ring.points, v); });
                Vec centre;
                for (const Vec& v : e.points) centre.x += v.x / e.points.size(), centre.y += v.y / e.points.size();
                if (inside * 10 < long(e.points.size()) * 6 && !Inside(*ring.points, centre)) continue;
                Note("parts beneath a hole drawn again over it");
                DrawItem copy = e;
                copy.label += " (again, over a hole)";
                copy.copy = true;
                items_.push_back(std::move(copy));
                ++copies_;
            }
        }
    }

    // A filled outline that would trace into more points than a fill may hold is cut in two
    // halves, each filled by itself.
    void SplitLarge(DrawItem item, int depth) {
        double traced = 0;
        double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
        for (std::size_t i = 0; i < item.points.size(); ++i) {
            const Vec a = item.points[i], b = item.points[(i + 1) % item.points.size()];
            traced += std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) / min_side_ * kLargestSide + 1;
            minx = std::min(minx, a.x), maxx = std::max(maxx, a.x);
            miny = std::min(miny, a.y), maxy = std::max(maxy, a.y);
        }
        if (traced <= kTracedPoints || depth >= 6) {
            items_.push_back(std::move(item));
            return;
        }
        if (depth == 0) Note("large outlines filled in parts");
        const bool vertical = maxx - minx >= maxy - miny;
        const double cut = vertical ? (minx + maxx) / 2 : (miny + maxy) / 2;
        for (int side = 0; side < 2; ++side) {
            DrawItem half = item;
            half.points = Clip(item.points, vertical, cut, side == 0);
            if (half.points.size() >= 3) {
                half.area = std::fabs(SignedArea(half.points));
                SplitLarge(std::move(half), depth + 1);
            }
        }
    }

    // The part of a polygon on one side of a vertical (or horizontal) line.
    static std::vector<Vec> Clip(const std::vector<Vec>& p, bool vertical, double cut, bool below) {
        const auto keep = [&](Vec v) { return (vertical ? v.x : v.y) <= cut ? below : !below; };
        std::vector<Vec> out;
        for (std::size_t i = 0; i < p.size(); ++i) {
            const Vec a = p[i], b = p[(i + 1) % p.size()];
            if (keep(a)) out.push_back(a);
            if (keep(a) != keep(b)) {
                const double t = vertical ? (cut - a.x) / (b.x - a.x) : (cut - a.y) / (b.y - a.y);
                out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
        }
        return out;
    }

    // A stroke wider than the widest pen, as filled outlines around its centre line: each open
    // run, and each closed one cut into two runs, becomes the band of its offsets to either side.
    void AddWideStroke(const PaintedShape& shape, int colour) {
        Note("strokes wider than the widest pen drawn as filled outlines");
        const double half = shape.stroke_width / 2;
        for (const Outline& outline : shape.outlines) {
            std::vector<Vec> p = outline.points;
            if (outline.closed && !(p.front().x == p.back().x && p.front().y == p.back().y)) p.push_back(p.front());
            std::vector<std::vector<Vec>> runs;
            if (outline.closed && p.size() >= 3) {
                const std::size_t mid = p.size() / 2;
                runs.emplace_back(p.begin(), p.begin() + mid + 1);
                runs.emplace_back(p.begin() + mid, p.end());
            } else {
                runs.push_back(p);
            }
            for (const std::vector<Vec>& run : runs) {
                std::vector<Vec> band = Band(run, half);
                if (band.size() < 3) continue;
                DrawItem item;
                item.kind = DrawItem::Fill;
                item.label = shape.label + " stroke";
                item.points = std::move(band);
                item.fill_colour = item.colour = colour;
                item.area = std::fabs(SignedArea(item.points));
                SplitLarge(std::move(item), 0);
            }
        }
    }

    static std::vector<Vec> Band(const std::vector<Vec>& run, double half) {
        std::vector<Vec> p;
        for (const Vec& v : run) {
            if (p.empty() || std::hypot(v.x - p.back().x, v.y - p.back().y) > 1e-9) p.push_back(v);
        }
        if (p.size() < 2) return {};
        std::vector<Vec> left, right;
        for (std::size_t i = 0; i < p.size(); ++i) {
            Vec n{0, 0};
            int sides = 0;
            for (int k : {-1, 1}) {
                const std::size_t a = k < 0 ? i - 1 : i, b = k < 0 ? i : i + 1;
                if ((k < 0 && i == 0) || (k > 0 && i + 1 == p.size())) continue;
                const double dx = p[b].x - p[a].x, dy = p[b].y - p[a].y, l = std::hypot(dx, dy);
                n.x += -dy / l, n.y += dx / l;
                ++sides;
            }
            double l = std::hypot(n.x, n.y);
            if (l < 1e-9) continue;
            n.x /= l, n.y /= l;
            // A mitred corner, limited to twice the half width.
            double miter = 1;
            if (sides == 2) miter = std::min(2.0, 2 / std::max(l, 1e-9));
            left.push_back({p[i].x + n.x * half * miter, p[i].y + n.y * half * miter});
            right.push_back({p[i].x - n.x * half * miter, p[i].y - n.y * half * miter});
        }
        left.insert(left.end(), right.rbegin(), right.rend());
        return left;
    }

    const Scene& scene_;
    std::vector<std::string>& report_;
    double min_side_ = 1;
    std::vector<DrawItem> items_;
    std::map<std::string, int> counts_;
    Canvas canvas_;
    std::size_t copies_ = 0;
};

// --- From items to text ----------------------------------------------------------------------------

struct Level {
    int bits;
    double tolerance;  // grid steps
    double min_area;   // grid steps squared: smaller items are dropped
};

double PerpendicularDistance(Vec p, Vec a, Vec b) {
    const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
    if (l < 1e-12) return std::hypot(p.x - a.x, p.y - a.y);
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / l;
}

// Douglas-Peucker: the positions of the fewest points within the tolerance of the polyline.
std::vector<std::size_t> Simplify(const std::vector<Vec>& p, double tolerance) {
    if (p.size() < 3) {
        std::vector<std::size_t> all(p.size());
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    std::vector<char> keep(p.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, p.size() - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        double worst = -1;
        std::size_t at = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = PerpendicularDistance(p[i], p[a], p[b]);
            if (d > worst) worst = d, at = i;
        }
        if (worst > tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (keep[i]) out.push_back(i);
    }
    return out;
}

// Bulge levels of five bits (the header's wide_bulges): 0 to 30, 15 a straight segment.
constexpr int kNeutral = 15;
constexpr std::size_t kLookahead = 48;

double BulgeOf(int level) { return double(level - kNeutral) / kNeutral * 0.5; }

// How far p lies from the arc from a to b of the given bulge (the sagitta over the chord, positive
// when the arc bends towards the right of the way from a to b on the screen, y down), or from the
// chord when the bulge is 0.
double DistanceToArc(Vec p, Vec a, Vec b, double bulge) {
    const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
    if (bulge == 0 || l < 1e-12) {
        // The segment itself.
        const double t = l < 1e-12 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (l * l), 0.0, 1.0);
        return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
    }
    const double h = std::fabs(bulge) * l;
    const double r = (4 * h * h + l * l) / (8 * h);
    // The apex lies h to the side (dy, -dx) / l of the chord's midpoint for a positive bulge; the
    // centre r - h to the other side.
    const double side = bulge > 0 ? 1 : -1;
    const Vec n{side * dy / l, -side * dx / l};
    const Vec c{(a.x + b.x) / 2 - n.x * (r - h), (a.y + b.y) / 2 - n.y * (r - h)};
    const double pr = std::hypot(p.x - c.x, p.y - c.y);
    if (pr > 1e-12) {
        // The point of the circle nearest to p is on the arc when it lies on the apex side of
        // the chord.
        const Vec q{c.x + (p.x - c.x) * r / pr, c.y + (p.y - c.y) * r / pr};
        if ((q.x - a.x) * n.x + (q.y - a.y) * n.y >= 0) return std::fabs(pr - r);
    }
    return std::min(std::hypot(p.x - a.x, p.y - a.y), std::hypot(p.x - b.x, p.y - b.y));
}

// A polyline on the grid, each segment with its bulge level.
struct Run {
    std::vector<GridPoint> points;
    std::vector<int> levels;  // one a segment
    bool Bulged() const {
        return std::any_of(levels.begin(), levels.end(), [](int l) { return l != kNeutral; });
    }
};

class TextWriter {
public:
    TextWriter(const Scene& scene, const Level& level) : scene_(scene), level_(level) {
        steps_ = (1 << level.bits) - 2;
    }

    GridPoint ToGrid(Vec v) const {
        const auto clamp = [&](double g) { return static_cast<int>(std::clamp(std::lround(g), 0L, long(steps_))); };
        return {clamp(v.x / scene_.width * steps_), clamp((1 - v.y / scene_.height) * steps_)};
    }
    Vec ToGridFloat(Vec v) const { return {v.x / scene_.width * steps_, (1 - v.y / scene_.height) * steps_}; }

    // The grid point a stroke of the item starts at, as Trace snaps it.
    GridPoint FirstPoint(const DrawItem& item) const {
        const bool inside = item.kind != DrawItem::Line;
        const int low = inside ? 1 : 0, high = inside ? steps_ - 1 : steps_;
        const Vec v = ToGridFloat(item.points.front());
        return {static_cast<int>(std::clamp(std::lround(v.x), long(low), long(high))),
                static_cast<int>(std::clamp(std::lround(v.y), long(low), long(high)))};
    }

    // Whether the arc between two grid points stays within low .. high on both axes (by half a
    // step, the pixels a grid position stands for), judged at points along it.
    bool ArcWithin(GridPoint ga, GridPoint gb, double bulge, int low, int high) const {
        const double kx = scene_.width / steps_, ky = scene_.height / steps_;
        const Vec a{ga.x * kx, -ga.y * ky}, b{gb.x * kx, -gb.y * ky};
        const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
        const double side = bulge > 0 ? 1 : -1;
        const Vec n{side * dy / l, -side * dx / l};
        const double h = std::fabs(bulge) * l, r = (4 * h * h + l * l) / (8 * h);
        const Vec c{(a.x + b.x) / 2 - n.x * (r - h), (a.y + b.y) / 2 - n.y * (r - h)};
        const double from = std::atan2(a.y - c.y, a.x - c.x);
        double sweep = std::atan2(b.y - c.y, b.x - c.x) - from;
        // The arc runs through the apex: the way round from a to b of at most half a turn.
        const double apex = std::atan2((a.y + b.y) / 2 + n.y * h - c.y, (a.x + b.x) / 2 + n.x * h - c.x) - from;
        const auto wrap = [](double t) { return std::remainder(t, 2 * 3.14159265358979323846); };
        sweep = wrap(sweep);
        if ((wrap(apex) > 0) != (sweep > 0)) sweep += sweep > 0 ? -2 * 3.14159265358979323846 : 2 * 3.14159265358979323846;
        for (int k = 1; k < 16; ++k) {
            const double t = from + sweep * k / 16;
            const double gx = (c.x + r * std::cos(t)) / kx, gy = -(c.y + r * std::sin(t)) / ky;
            if (gx < low - 0.5 || gx > high + 0.5 || gy < low - 0.5 || gy > high + 0.5) return false;
        }
        return true;
    }

    // An outline on the grid: simplified to within the tolerance, and where a run of its points
    // lies within the tolerance of one circular arc, that arc. A closed outline ends on its start.
    // A fill's outline keeps a grid step inside the frame.
    Run Trace(const std::vector<Vec>& plane, bool closed, bool inside) const {
        std::vector<Vec> g;
        g.reserve(plane.size() + 1);
        for (const Vec& v : plane) g.push_back(ToGridFloat(v));
        if (closed) g.push_back(g.front());
        const std::vector<std::size_t> kept = Simplify(g, level_.tolerance);
        const int low = inside ? 1 : 0, high = inside ? steps_ - 1 : steps_;
        const auto snap = [&](Vec v) {
            return GridPoint{static_cast<int>(std::clamp(std::lround(v.x), long(low), long(high))),
                             static_cast<int>(std::clamp(std::lround(v.y), long(low), long(high)))};
        };
        // Arcs are circular on the screen: measured in units of the plane, y down.
        const double kx = scene_.width / steps_, ky = scene_.height / steps_;
        const auto screen = [&](Vec v) { return Vec{v.x * kx, -v.y * ky}; };
        const double tolerance = level_.tolerance * std::min(kx, ky);

        Run run;
        run.points.push_back(snap(g[kept[0]]));
        std::size_t i = 0;
        while (i + 1 < kept.size()) {
            std::size_t next = i + 1;
            int level = kNeutral;
            // The arc over more and more of the simplified points (at most kLookahead), until one
            // is far from fitting: a near miss may come of the level's rounding, and a longer arc
            // may fit again.
            for (std::size_t m = i + 2; m < kept.size() && m <= i + kLookahead; ++m) {
                if (snap(g[kept[i]]) == snap(g[kept[m]])) continue;
                // Measured before the ends are snapped to the grid, as the straight runs are.
                const Vec a = screen(g[kept[i]]), b = screen(g[kept[m]]);
                const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
                // The bulge of the point farthest from the chord, to the nearest level.
                double far = 0;
                for (std::size_t k = kept[i] + 1; k < kept[m]; ++k) {
                    const Vec p = screen(g[k]);
                    const double s = ((p.x - a.x) * dy - (p.y - a.y) * dx) / l;
                    if (std::fabs(s) > std::fabs(far)) far = s;
                }
                const int fitted = std::clamp(static_cast<int>(std::lround(far / l / 0.5 * kNeutral)) + kNeutral, 0,
                                              2 * kNeutral);
                const double bulge = BulgeOf(fitted);
                // Judged at the points between and along the straight pieces between them: a
                // corner alone can lie on an arc that its sides leave far behind.
                double worst = 0;
                for (std::size_t k = kept[i]; k < kept[m] && worst <= 4 * tolerance; ++k) {
                    const Vec p = screen(g[k]), q = screen(g[k + 1]);
                    for (double t : {0.25, 0.5, 0.75, 1.0}) {
                        if (k + 1 == kept[m] && t == 1.0) break;
                        const Vec v{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
                        worst = std::max(worst, DistanceToArc(v, a, b, bulge));
                    }
                }
                if (worst > 4 * tolerance) break;
                bool fits = worst <= tolerance;
                // Drawn between the snapped ends, the arc must stay on the frame (inside it by
                // a grid step for a fill).
                if (fits && fitted != kNeutral) fits = ArcWithin(snap(g[kept[i]]), snap(g[kept[m]]), bulge, low, high);
                if (!fits) continue;
                next = m;
                level = fitted;
            }
            const GridPoint q = snap(g[kept[next]]);
            if (!(q == run.points.back())) {
                run.points.push_back(q);
                run.levels.push_back(level);
            }
            i = next;
        }
        return run;
    }

    // Adds points on long straight steps where that lets the stroke take relative steps for
    // fewer bits (an arc cannot be cut: a longer one keeps the stroke absolute).
    Run ForShortestCoding(const Run& run) const {
        const std::vector<GridPoint>& p = run.points;
        if (p.size() < 2) return run;
        const long absolute = long(p.size()) * 2 * level_.bits;
        long best = absolute;
        int best_reach = 0;
        for (int reach : {3, 7}) {
            const int width = reach == 3 ? 3 : 4;
            long bits = 2 * level_.bits;
            for (std::size_t i = 1; i < p.size(); ++i) {
                const int d = std::max(std::abs(p[i].x - p[i - 1].x), std::abs(p[i].y - p[i - 1].y));
                if (run.levels[i - 1] != kNeutral && d > reach) bits = absolute + 1;
                bits += long((d + reach - 1) / reach) * 2 * width;
            }
            if (bits < best) best = bits, best_reach = reach;
        }
        if (best_reach == 0) return run;
        Run out;
        out.points.push_back(p[0]);
        for (std::size_t i = 1; i < p.size(); ++i) {
            const int dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
            const int n = run.levels[i - 1] != kNeutral ? 1 : (std::max(std::abs(dx), std::abs(dy)) + best_reach - 1) / best_reach;
            for (int k = 1; k < n; ++k) {
                out.points.push_back({p[i - 1].x + static_cast<int>(std::lround(double(dx) * k / n)),
                                      p[i - 1].y + static_cast<int>(std::lround(double(dy) * k / n))});
                out.levels.push_back(kNeutral);
            }
            out.points.push_back(p[i]);
            out.levels.push_back(run.levels[i - 1]);
        }
        return out;
    }

    // A fill floods the outside of its outline from the frame's bottom-left pixel: an outline on
    // the frame's edge would cut the outside in parts and fill those away from the corner, so
    // fill outlines keep a grid step inside the frame (Trace's `inside`).

    std::string Colour(int value) const {
        if (!palette_.empty()) {
            const auto at = std::find(palette_.begin(), palette_.end(), value);
            return "palette[" + std::to_string(at - palette_.begin()) + "]";
        }
        return std::to_string(value);
    }

    std::string Style(const DrawItem& item, bool filled) const {
        std::string s;
        if (filled) {
            s += " filled=1";
            if (item.fill_colour != default_fill_) s += " fill_colour=" + Colour(item.fill_colour);
        }
        s += " width_class=" + std::to_string(item.width_class);
        if (item.width_class > 0 && item.colour != default_colour_) s += " colour=" + Colour(item.colour);
        return s;
    }

    std::string PointList(const Run& run) const {
        std::string s = " points=";
        for (std::size_t i = 0; i < run.points.size(); ++i) {
            s += (i ? " (" : "(") + std::to_string(run.points[i].x) + ", " + std::to_string(run.points[i].y) + ")";
        }
        if (run.Bulged()) {
            bulged_ = true;
            s += " has_bulges=1 bulges=";
            for (std::size_t i = 0; i < run.levels.size(); ++i) {
                if (i) s += ' ';
                s += std::to_string(run.levels[i]);
            }
        }
        return s;
    }

    // One item's lines and its arena bytes; empty when it comes to nothing on this grid.
    std::string Item(const DrawItem& item, int& arena) const {
        const double step_x = scene_.width / steps_, step_y = scene_.height / steps_;
        std::string line;
        switch (item.kind) {
            case DrawItem::Fill: {
                Run run = Trace(item.points, true, true);
                std::set<std::pair<int, int>> distinct;
                for (const GridPoint& q : run.points) distinct.insert({q.x, q.y});
                if (distinct.size() < 3 && !run.Bulged()) {
                    // A sliver: its outline alone, as a line in the fill colour.
                    if (distinct.size() < 2) return {};
                    line = "Stroke width_class=0 colour=" + Colour(item.fill_colour) + PointList(run);
                    arena += 28 + 4 * int(run.points.size());
                    break;
                }
                run = ForShortestCoding(run);
                line = "Stroke" + Style(item, true) + PointList(run);
                arena += 28 + 4 * int(run.points.size()) + (run.Bulged() ? int(run.points.size() + 1) / 2 * 2 : 0);
                break;
            }
            case DrawItem::Line: {
                Run run = Trace(item.points, item.closed, false);
                if (run.points.size() == 1) {
                    run.points.push_back(run.points.front());
                    run.levels.push_back(kNeutral);
                }
                run = ForShortestCoding(run);
                line = "Stroke" + Style(item, false) + PointList(run);
                arena += 28 + 4 * int(run.points.size()) + (run.Bulged() ? int(run.points.size() + 1) / 2 * 2 : 0);
                break;
            }
            case DrawItem::Circle:
            case DrawItem::Ellipse:
            case DrawItem::Rectangle: {
                const GridPoint c = ToGrid(item.primitive.centre);
                {
                    // A shape on the frame's edge would cut the fill's outside: it goes as an outline.
                    const Vec lo = ToGridFloat({item.primitive.centre.x - item.primitive.width / 2,
                                                item.primitive.centre.y + item.primitive.height / 2});
                    const Vec hi = ToGridFloat({item.primitive.centre.x + item.primitive.width / 2,
                                                item.primitive.centre.y - item.primitive.height / 2});
                    if (lo.x < 1 || lo.y < 1 || hi.x > steps_ - 1 || hi.y > steps_ - 1) {
                        DrawItem outline = item;
                        outline.kind = DrawItem::Fill;
                        return Item(outline, arena);
                    }
                }
                // Shape sizes count steps of the shorter axis, a rectangle's those of each axis.
                const double s = std::min(step_x, step_y);
                const int max_size = (1 << level_.bits) - 1;
                const auto size = [&](double v, double step) {
                    return std::clamp(static_cast<int>(std::lround(v / step)), 1, max_size);
                };
                const std::string at = " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y);
                std::string out;
                if (item.kind == DrawItem::Circle) {
                    out = "Shape shape_type=Circle" + at + " diameter=" + std::to_string(size(item.primitive.width, s));
                } else if (item.kind == DrawItem::Ellipse) {
                    out = "Shape shape_type=Ellipse" + at + " width=" + std::to_string(size(item.primitive.width, s)) +
                          " height=" + std::to_string(size(item.primitive.height, s));
                } else {
                    const double r = 0.2 * std::min(item.primitive.width, item.primitive.height);
                    const bool rounded = item.primitive.corner > 0.004 && std::fabs(item.primitive.corner - r) < 0.01;
                    out = "Shape shape_type=Rectangle" + at + " width=" + std::to_string(size(item.primitive.width, step_x)) +
                          " height=" + std::to_string(size(item.primitive.height, step_y)) + (rounded ? " rounded=1" : "");
                }
                line = out + Style(item, true);
                arena += 28;
                shape_written_ = true;
                break;
            }
        }
        return "# " + item.label + (item.hole ? " (a hole)" : "") + "\n" + line + "\n";
    }

    std::string Write(const std::vector<DrawItem>& items, const std::vector<char>& keep, const std::string& comments,
                      int& arena, int& written) {
        // The commonest colours become the header's defaults; four colours or fewer, a palette.
        std::map<int, int> fills, strokes;
        std::set<int> used;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!keep[i]) continue;
            const DrawItem& item = items[i];
            if (item.kind == DrawItem::Line || item.width_class > 0) ++strokes[item.colour], used.insert(item.colour);
            if (item.kind != DrawItem::Line) ++fills[item.fill_colour], used.insert(item.fill_colour);
        }
        const auto commonest = [](const std::map<int, int>& m) {
            int best = 0, count = -1;
            for (const auto& [colour, n] : m) {
                if (n > count) best = colour, count = n;
            }
            return best;
        };
        default_fill_ = commonest(fills);
        default_colour_ = strokes.empty() ? default_fill_ : commonest(strokes);
        palette_.clear();
        if (use_palette_ && used.size() <= 4) {
            palette_.assign(used.begin(), used.end());
            while (palette_.size() < 4) palette_.push_back(palette_.empty() ? 0 : palette_.back());
        }
        arena = 0;
        written = 0;
        bulged_ = false;
        std::string elements;
        // Where each item went in the element list, and whether as a Shape.
        std::vector<int> position(items.size(), -1);
        std::vector<char> as_shape(items.size(), 0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!keep[i]) continue;
            const DrawItem& d = items[i];
            std::string item;
            if (d.instance_of >= 0 && position[d.instance_of] >= 0 && position[d.instance_of] <= 255) {
                // Only moved: an Instance of the item it repeats, placed where its first point (or
                // a Shape's centre) now lies.
                const GridPoint at = as_shape[d.instance_of] ? ToGrid(d.primitive.centre) : FirstPoint(d);
                item = "# " + d.label + ", again\nInstance target=" + std::to_string(position[d.instance_of]) +
                       " x=" + std::to_string(at.x) + " y=" + std::to_string(at.y) + "\n";
                arena += 28;
            } else {
                shape_written_ = false;
                item = Item(d, arena);
                as_shape[i] = shape_written_;
            }
            if (item.empty()) continue;
            elements += item;
            position[i] = written;
            ++written;
            // Past the element arena the drawing cannot fit: the rest need not be written.
            if (arena > kArenaBytes) break;
        }
        std::string text = comments + "header colour_mode=" + (palette_.empty() ? "3" : "2");
        if (!palette_.empty()) {
            text += " palette=" + std::to_string(palette_[0]) + " " + std::to_string(palette_[1]) + " " +
                    std::to_string(palette_[2]) + " " + std::to_string(palette_[3]);
        }
        const std::string bits = std::to_string(level_.bits - 4);
        text += std::string(" portrait=") + (scene_.portrait ? "1" : "0") + " aspect_code=" +
                std::to_string(scene_.aspect_code) + (bulged_ ? " wide_bulges=1" : "") + "\n" +
                "  axis_x.grid_bits_code=" + bits + " axis_y.grid_bits_code=" + bits + "\n" +
                "  has_width_class=1 has_fill_flag=1" + (bulged_ ? "" : " no_bulges=1") +
                " default_colour=" + Colour(default_colour_) + " default_fill_colour=" + Colour(default_fill_) + "\n";
        return text + elements;
    }

    bool use_palette_ = true;

private:
    const Scene& scene_;
    Level level_;
    int steps_ = 0;
    int default_fill_ = 0, default_colour_ = 0;
    std::vector<int> palette_;
    mutable bool bulged_ = false;  // some stroke written has bulges
    mutable bool shape_written_ = false;  // the last item was written as a Shape
};

struct Attempt {
    std::string text;
    std::vector<uint8_t> bytes;
    int written = 0;
    bool fits = false;
};

Attempt Try(const Scene& scene, const std::vector<DrawItem>& items, const Level& level, const std::vector<char>& keep,
            const std::string& comments, const ImportOptions& options) {
    TextWriter writer(scene, level);
    writer.use_palette_ = options.colour_mode != "direct";
    Attempt attempt;
    int arena = 0;
    attempt.text = writer.Write(items, keep, comments, arena, attempt.written);
    if (arena > kArenaBytes) return attempt;
    try {
        attempt.bytes = CompileText(attempt.text);
    } catch (const TextError&) {
        return attempt;
    }
    attempt.fits = int(attempt.bytes.size()) <= options.max_bytes;
    return attempt;
}

// v with two decimals (v is a tolerance: positive and small). Written out by hand: printf's
// floating point formatting is a large part of the import's code in the web page.
std::string Fixed(double v) {
    const long long hundredths = std::llround(std::fabs(v) * 100);
    const int cents = static_cast<int>(hundredths % 100);
    return std::string(v < 0 && hundredths != 0 ? "-" : "") + std::to_string(hundredths / 100) + "." +
           char('0' + cents / 10) + char('0' + cents % 10);
}

}  // namespace

ImportResult ImportSvg(const SvgNode& root, const ImportOptions& options) {
    if (options.max_bytes < 16 || options.max_bytes > 1024) throw ImportError("--max-bytes takes 16 to 1024");
    if (!(options.tolerance > 0) || options.tolerance > 16) throw ImportError("--tolerance takes more than 0 and up to 16 grid steps");
    if (options.grid_bits != 0 && (options.grid_bits < 4 || options.grid_bits > 7)) throw ImportError("--grid-bits takes 4 to 7");
    if (options.colour_mode != "auto" && options.colour_mode != "direct") {
        throw ImportError("--colour-mode takes auto or direct");
    }
    const Scene scene = BuildScene(root, kFlatness);
    ImportResult result;
    for (const auto& [what, count] : scene.notes) result.report.push_back(what + " (" + std::to_string(count) + ")");
    std::vector<DrawItem> items = ItemBuilder(scene, result.report).Build();

    // The steps of simplification, finest first; with --grid-bits only that grid.
    std::vector<Level> levels;
    const double t = options.tolerance;
    const Level all[] = {{7, t, 0},          {7, t * 1.7, 1},     {7, t * 2.9, 2},     {6, t * 1.7, 1},
                         {6, t * 2.9, 2},    {6, t * 4.6, 4},     {5, t * 2.9, 1},     {5, t * 4.6, 2},
                         {4, t * 2.9, 1},    {4, t * 4.6, 2}};
    for (const Level& level : all) {
        if (options.grid_bits == 0 || level.bits == options.grid_bits) levels.push_back(level);
    }
    if (options.grid_bits != 0) levels.front().min_area = 0;

    std::string comments = "# imported from " + options.name + " by kova import\n";
    for (const std::string& line : result.report) comments += "# " + line + "\n";

    const auto keep_for = [&](const Level& level) {
        const double steps = (1 << level.bits) - 2;
        const double unit = (scene.width / steps) * (scene.height / steps);
        std::vector<char> keep(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) keep[i] = items[i].area >= level.min_area * unit;
        return keep;
    };
    Attempt chosen;
    std::vector<char> kept;
    std::size_t step = 0;
    for (; step < levels.size(); ++step) {
        kept = keep_for(levels[step]);
        chosen = Try(scene, items, levels[step], kept, comments, options);
        if (chosen.fits) break;
    }
    Level level = levels[std::min(step, levels.size() - 1)];
    if (step == levels.size()) {
        // Even the coarsest step is too large: the smallest items go, as few as need to.
        step = levels.size() - 1;
        std::vector<std::size_t> by_area(items.size());
        std::iota(by_area.begin(), by_area.end(), 0);
        std::stable_sort(by_area.begin(), by_area.end(), [&](std::size_t a, std::size_t b) { return items[a].area > items[b].area; });
        const auto keeping = [&](std::size_t count) {
            std::vector<char> keep(items.size(), 0);
            for (std::size_t i = 0; i < count; ++i) keep[by_area[i]] = 1;
            return keep;
        };
        std::size_t lo = 0, hi = items.size();  // lo always fits
        Attempt best = Try(scene, items, level, keeping(0), comments, options);
        while (lo < hi) {
            const std::size_t mid = (lo + hi + 1) / 2;
            Attempt attempt = Try(scene, items, level, keeping(mid), comments, options);
            if (attempt.fits) lo = mid, best = std::move(attempt);
            else hi = mid - 1;
        }
        if (!best.fits) throw ImportError("no drawing of it fits in " + std::to_string(options.max_bytes) + " bytes");
        chosen = std::move(best);
        kept = keeping(lo);
    }
    const int dropped = int(std::count(kept.begin(), kept.end(), 0));

    result.simplification_steps = int(step);
    result.grid_bits = level.bits;
    result.tolerance = level.tolerance;
    result.elements = chosen.written;
    result.dropped = dropped;
    std::vector<std::string> fitting;
    if (step > 0) {
        fitting.push_back("simplified to fit " + std::to_string(options.max_bytes) + " bytes: " +
                          std::to_string(level.bits) + "-bit axes, outlines within " + Fixed(level.tolerance) +
                          " grid steps");
    }
    if (dropped > 0) fitting.push_back(std::to_string(dropped) + " of the smallest elements dropped to fit");
    if (!fitting.empty()) {
        // The report goes into the text too, which then compiles to the same bytes.
        std::string more;
        for (const std::string& line : fitting) more += "# " + line + "\n";
        chosen.text.insert(comments.size(), more);
        result.report.insert(result.report.end(), fitting.begin(), fitting.end());
    }
    result.text = std::move(chosen.text);
    result.bytes = std::move(chosen.bytes);
    return result;
}

}  // namespace kova::tool
