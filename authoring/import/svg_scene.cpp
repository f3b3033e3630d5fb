// From an SVG tree to painted outlines: the style cascade (presentation attributes, simple class,
// id and type rules of <style>, style attributes, inheritance), transforms, the viewBox and
// preserveAspectRatio, the shapes and path data flattened to polylines, gradients as their average
// colour, and <use> expanded in place.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "svg_scene.h"
#include "svg_values.h"

namespace kova::tool {
namespace {

// The full-precision constant serves both the degree conversion and the sweep correction in Arc,
// where a turn is 2 * kPi.
constexpr double kPi = 3.14159265358979323846;
// Bounds how far one <use> may lead to another. It also ends references that go round in a circle,
// because each step through WalkUse raises the depth by one until the limit throws.
constexpr int kMaxUseDepth = 8;
// Counted after <use> has been expanded, so a small document that repeats a large group many times
// reaches it as surely as one that spells every shape out.
constexpr std::size_t kMaxShapes = 20000;
// Each subpath of a fill is tested against the others for holes.
constexpr std::size_t kMaxOutlines = 2000;
constexpr std::size_t kMaxPoints = 500000;  // a thousand times what a drawing can hold

// The properties the import reads, as declared on one element or inherited.
using Properties = std::map<std::string, std::string>;

// A property named here passes from parent to child through the style map in Walk. The others act
// on the element that declares them; opacity still reaches the descendants, but as the alpha
// multiplied on the way down and not as an inherited value.
const std::set<std::string>& InheritedProperties() {
    static const std::set<std::string> names = {"fill", "fill-opacity", "fill-rule", "stroke",
                                                "stroke-opacity", "stroke-width", "visibility", "color"};
    return names;
}

// Filters the attributes of an element, so that geometry such as x or d never enters the style
// map. A property added to InheritedProperties must be added here too, or it would work in CSS but
// not as a presentation attribute. The dash, marker, mask, clip and filter names are read only so
// that their omission can be reported.
const std::set<std::string>& KnownProperties() {
    static const std::set<std::string> names = {
        "fill", "fill-opacity", "fill-rule", "stroke", "stroke-opacity", "stroke-width", "visibility",
        "color", "opacity", "display", "stop-color", "stop-opacity", "filter", "mask", "clip-path",
        "stroke-dasharray", "marker", "marker-start", "marker-mid", "marker-end"};
    return names;
}

// One selector with its declarations. The selector list "rect, .big" makes two rules that hold
// equal declarations, with specificity 1 and 10.
struct Rule {
    std::string type, cls, id;  // empty: any
    int specificity = 0;
    std::vector<std::pair<std::string, std::string>> declarations;
};

// Splits the class attribute at white space. Runs of blanks and blanks at either end yield no
// empty class, because a word is pushed only when it has at least one character.
std::vector<std::string> Classes(const SvgNode& node) {
    std::vector<std::string> out;
    if (const std::string* cls = node.Attribute("class")) {
        std::size_t pos = 0;
        while (pos < cls->size()) {
            while (pos < cls->size() && std::isspace(static_cast<unsigned char>((*cls)[pos]))) ++pos;
            std::size_t end = pos;
            while (end < cls->size() && !std::isspace(static_cast<unsigned char>((*cls)[end]))) ++end;
            if (end > pos) out.push_back(cls->substr(pos, end - pos));
            pos = end;
        }
    }
    return out;
}

// Works through one document and is used once, since Build moves the finished scene out. Walk goes
// down the tree carrying the inherited style, the matrix and the alpha as arguments, so siblings
// cannot affect each other through them. The members hold what is shared by the whole document:
// the ids, the rules, the running totals and the scene itself. It keeps a reference to the tree
// and pointers into it, so the tree must outlive it and stay unchanged.
class SceneBuilder {
public:
    SceneBuilder(const SvgNode& root, double flatness) : root_(root), flatness_(flatness) {}

    // The order matters. IndexIds comes first because its depth check also protects the recursion
    // in CollectRules and Walk. Ids and rules must be complete before the walk, since an element
    // may refer to one further down and a <style> may stand after the shapes it styles. The
    // viewport has to be known before the root is walked with it.
    Scene Build() {
        IndexIds(root_, 0);
        CollectRules(root_);
        SetUpViewport();
        Walk(root_, Properties{}, viewport_, 1.0, 0, true);
        return std::move(scene_);
    }

private:
    // Notes are counted by their exact wording, so call sites that report the same thing must use
    // the same sentence to share a count.
    void Note(const std::string& what) { ++scene_.notes[what]; }

    void IndexIds(const SvgNode& node, int depth) {
        if (depth > kMaxSvgDepth) throw ImportError("elements nest deeper than " + std::to_string(kMaxSvgDepth) + " levels");
        // With a duplicate id the first element in document order keeps it, because emplace leaves
        // an existing entry alone.
        if (const std::string* id = node.Attribute("id")) ids_.emplace(*id, &node);
        for (const SvgNode& child : node.children) IndexIds(child, depth + 1);
    }

    // A <style> element counts wherever it stands in the tree, and its rules apply to the whole
    // document and not just to its siblings.
    void CollectRules(const SvgNode& node) {
        if (node.name == "style") ParseStyleSheet(node.text);
        for (const SvgNode& child : node.children) CollectRules(child);
    }

    // Taken by value because the comments are cut out of the text in place. The rules are appended
    // in source order, which Declared relies on when two rules have equal specificity.
    void ParseStyleSheet(std::string css) {
        // Comments and CDATA markers go first.
        for (std::size_t open; (open = css.find("/*")) != std::string::npos;) {
            const std::size_t close = css.find("*/", open + 2);
            // An unclosed comment swallows the rest of the sheet. Each pass removes one opening
            // mark, so the loop ends.
            css.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
        }
        std::size_t pos = 0;
        while (pos < css.size()) {
            const std::size_t open = css.find('{', pos);
            if (open == std::string::npos) break;
            const std::size_t close = css.find('}', open);
            if (close == std::string::npos) break;
            const std::string selectors = css.substr(pos, open - pos);
            const auto declarations = ParseDeclarations(std::string_view(css).substr(open + 1, close - open - 1));
            pos = close + 1;
            std::size_t start = 0;
            // The test is <= so that the end is reached through the last selector: there comma
            // becomes the size and start one more than it. An empty piece, as in "a,,b", is
            // skipped below.
            while (start <= selectors.size()) {
                std::size_t comma = selectors.find(',', start);
                if (comma == std::string::npos) comma = selectors.size();
                std::string selector(Trim(std::string_view(selectors).substr(start, comma - start)));
                start = comma + 1;
                // A CDATA opening mark stays glued to the first selector when the text was not
                // unwrapped earlier. The mark is nine characters long, and what follows it is the
                // real selector.
                if (selector.rfind("<![CDATA[", 0) == 0) selector = std::string(Trim(selector.substr(9)));
                if (selector.empty()) continue;
                Rule rule;
                rule.declarations = declarations;
                if (!ParseSelector(selector, rule)) {
                    Note("CSS rules with selectors other than a type, a class or an id left out");
                    continue;
                }
                rules_.push_back(std::move(rule));
            }
        }
    }

    // Reads an optional type or *, then at most one class and one id in either order.
    // "rect.big#logo" is accepted with specificity 1 + 10 + 100 = 111. "g rect" stops at the blank
    // and ".a.b" at the second class, and both return false, so the caller reports the rule and
    // leaves it out.
    static bool ParseSelector(const std::string& selector, Rule& rule) {
        std::size_t i = 0;
        const auto name = [&] {
            const std::size_t start = i;
            while (i < selector.size() && (std::isalnum(static_cast<unsigned char>(selector[i])) ||
                                           selector[i] == '-' || selector[i] == '_')) {
                ++i;
            }
            return selector.substr(start, i - start);
        };
        if (i < selector.size() && selector[i] == '*') ++i;
        else rule.type = name();
        while (i < selector.size()) {
            const char c = selector[i++];
            if (c == '.' && rule.cls.empty()) rule.cls = name();
            else if (c == '#' && rule.id.empty()) rule.id = name();
            else return false;
        }
        rule.specificity = (rule.id.empty() ? 0 : 100) + (rule.cls.empty() ? 0 : 10) + (rule.type.empty() ? 0 : 1);
        // A selector that names nothing is refused, except the bare *, which is kept with
        // specificity 0 and so yields to every other matching rule.
        return !(rule.type.empty() && rule.cls.empty() && rule.id.empty()) || selector == "*";
    }

    // The element's own declarations: presentation attributes, then matching rules by
    // specificity, then its style attribute.
    Properties Declared(const SvgNode& node) {
        Properties own;
        for (const auto& [key, value] : node.attributes) {
            if (KnownProperties().count(key)) own[key] = value;
        }
        std::vector<const Rule*> matching;
        if (!rules_.empty()) {
            const std::vector<std::string> classes = Classes(node);
            const std::string* id = node.Attribute("id");
            for (const Rule& rule : rules_) {
                if (!rule.type.empty() && rule.type != node.name) continue;
                if (!rule.id.empty() && (!id || *id != rule.id)) continue;
                if (!rule.cls.empty() && std::find(classes.begin(), classes.end(), rule.cls) == classes.end()) continue;
                matching.push_back(&rule);
            }
            // The sort must be stable: among rules of equal specificity the later one in the
            // source has to be applied last and win. With ".a" then ".b" on an element of both
            // classes, both weigh 10 and the value from ".b" stays.
            std::stable_sort(matching.begin(), matching.end(),
                             [](const Rule* a, const Rule* b) { return a->specificity < b->specificity; });
        }
        // Each assignment overwrites the one before, so the order of the three sources is the
        // precedence: attributes weakest, then rules from low to high specificity, then the style
        // attribute.
        for (const Rule* rule : matching) {
            for (const auto& [key, value] : rule->declarations) own[key] = value;
        }
        if (const std::string* style = node.Attribute("style")) {
            for (auto& [key, value] : ParseDeclarations(*style)) own[key] = value;
        }
        return own;
    }

    // --- The viewport ---------------------------------------------------------------------------

    void SetUpViewport() {
        double vx = 0, vy = 0, vw = 0, vh = 0;
        bool has_box = false;
        if (const std::string* box = root_.Attribute("viewBox")) {
            std::vector<double> v;
            try {
                v = ParseNumberList(*box);
            } catch (const ImportError& e) {
                throw ImportError(std::string("viewBox: ") + e.what());
            }
            if (v.size() != 4) throw ImportError("the viewBox needs four numbers");
            // Written as a negated comparison so that a NaN would be refused as well. Both sizes
            // are divisors further down.
            if (!(v[2] > 0) || !(v[3] > 0)) throw ImportError("the viewBox has a zero or negative size");
            vx = v[0], vy = v[1], vw = v[2], vh = v[3];
            has_box = true;
        }
        double width = 0, height = 0;
        // A percentage refers to a surrounding page that an import does not have, so it is treated
        // as if the attribute were absent.
        if (const std::string* w = root_.Attribute("width"); w && w->find('%') == std::string::npos) {
            width = ParseLength(*w, 0, "width");
        }
        if (const std::string* h = root_.Attribute("height"); h && h->find('%') == std::string::npos) {
            height = ParseLength(*h, 0, "height");
        }
        // Zero here can mean either absent or stated as zero. Only a stated, non-percentage size
        // is an error; an absent one is derived below.
        if (root_.Attribute("width") && width <= 0 && root_.Attribute("width")->find('%') == std::string::npos) {
            throw ImportError("the width is zero or negative");
        }
        if (root_.Attribute("height") && height <= 0 && root_.Attribute("height")->find('%') == std::string::npos) {
            throw ImportError("the height is zero or negative");
        }
        if (!has_box) {
            if (width <= 0 || height <= 0) {
                throw ImportError("the document states neither a viewBox nor a width and a height");
            }
            vw = width, vh = height;
        }
        // One stated side takes the other from the proportions of the viewBox: a height of 50 with
        // a viewBox of 200 by 100 gives a width of 50 * 200 / 100 = 100. Without a viewBox both
        // sides are already known to be positive here.
        if (width <= 0 && height <= 0) width = vw, height = vh;
        else if (width <= 0) width = height * vw / vh;
        else if (height <= 0) height = width * vh / vw;

        // The nearest of the drawing's fixed aspects.
        struct Aspect {
            double ratio;
            int code;
            bool portrait;
        };
        const Aspect aspects[] = {{1, 0, false}, {4.0 / 3, 1, false}, {16.0 / 9, 2, false},
                                  {3.0 / 4, 1, true}, {9.0 / 16, 2, true}};
        const double ratio = width / height;
        const Aspect* best = &aspects[0];
        for (const Aspect& a : aspects) {
            // The logarithm compares by factor, so too wide and too narrow count alike. A ratio of
            // 2 is 0.118 from 16:9 and 0.405 from 4:3, and 16:9 is chosen.
            if (std::fabs(std::log(ratio / a.ratio)) < std::fabs(std::log(ratio / best->ratio))) best = &a;
        }
        scene_.aspect_code = best->code;
        scene_.portrait = best->portrait;
        scene_.width = best->ratio;
        scene_.height = 1;
        // A difference of about one per cent passes as the same aspect and is not reported.
        if (std::fabs(std::log(ratio / best->ratio)) > 0.01) Note("the picture's aspect fitted to the nearest the drawing has");

        // The viewBox fitted into the plane as preserveAspectRatio says (xMidYMid meet unless
        // stated).
        std::string align = "xMidYMid";
        bool slice = false;
        if (const std::string* par = root_.Attribute("preserveAspectRatio")) {
            std::string text(Trim(*par));
            if (text.rfind("defer", 0) == 0) text = std::string(Trim(text.substr(5)));
            const std::size_t space = text.find(' ');
            align = text.substr(0, space);
            if (space != std::string::npos) slice = Trim(text.substr(space)) == "slice";
        }
        double kx = scene_.width / vw, ky = scene_.height / vh;
        double tx = 0, ty = 0;
        if (align != "none") {
            // The smaller scale fits the whole viewBox into the plane, while the larger one covers
            // the plane and lets the viewBox extend past it. In the second case the free space is
            // negative, and the same alignment arithmetic moves the excess to the proper side.
            const double k = slice ? std::max(kx, ky) : std::min(kx, ky);
            kx = ky = k;
            const double free_x = scene_.width - vw * k, free_y = scene_.height - vh * k;
            // An alignment with xMin, or one that is not recognised, leaves the offset at 0, which
            // is the left edge; YMin does the same for the top.
            if (align.find("xMid") != std::string::npos) tx = free_x / 2;
            else if (align.find("xMax") != std::string::npos) tx = free_x;
            if (align.find("YMid") != std::string::npos) ty = free_y / 2;
            else if (align.find("YMax") != std::string::npos) ty = free_y;
        }
        // Subtracting the scaled origin takes the viewBox corner (vx, vy) to (tx, ty), so a
        // viewBox need not start at zero.
        viewport_ = {kx, 0, 0, ky, tx - vx * kx, ty - vy * ky};
    }

    // --- The walk -------------------------------------------------------------------------------

    void Walk(const SvgNode& node, const Properties& parent, const Matrix& ctm, double alpha, int use_depth,
              bool is_root = false) {
        Properties own = Declared(node);
        auto display = own.find("display");
        // Returning before the children are visited hides the whole subtree. Visibility differs:
        // it is inherited and checked on each shape, so a visible child of a hidden group is still
        // drawn.
        if (display != own.end() && Trim(display->second) == "none") return;
        Properties style = parent;
        for (const auto& [key, value] : own) {
            // Leaving the parent's value in place is exactly what "inherit" asks for on an
            // inherited property.
            if (Trim(value) == "inherit") continue;
            if (InheritedProperties().count(key)) style[key] = value;
        }
        // Opacity multiplies down to each shape instead of blending a group as one layer: a shape
        // of 0.5 in a group of 0.5 ends with an alpha of 0.25.
        if (auto o = own.find("opacity"); o != own.end()) alpha *= Clamp01(ParseNumber(o->second, "opacity"));
        if (own.count("filter") && Trim(own["filter"]) != "none") Note("filters left out");
        if (own.count("mask") && Trim(own["mask"]) != "none") Note("masks left out");
        if (own.count("clip-path") && Trim(own["clip-path"]) != "none") Note("clip paths left out");
        if (own.count("stroke-dasharray") && Trim(own["stroke-dasharray"]) != "none") Note("dash patterns drawn solid");
        for (const char* marker : {"marker", "marker-start", "marker-mid", "marker-end"}) {
            if (own.count(marker) && Trim(own[marker]) != "none") Note("markers left out");
        }

        Matrix m = ctm;
        if (!is_root) {
            // The element's own transform acts first and the parent's after it, hence the parent
            // matrix as the outer one.
            if (const std::string* t = node.Attribute("transform")) m = Multiply(ctm, ParseTransform(*t));
        }
        const std::string& name = node.name;
        if (is_root || name == "g" || name == "a" || name == "switch") {
            for (const SvgNode& child : node.children) Walk(child, style, m, alpha, use_depth);
        } else if (name == "svg") {
            const double x = Length(node, "x", 0), y = Length(node, "y", 0);
            if (node.Attribute("viewBox")) Note("the viewBox of a nested <svg> left out");
            // The x and y offset is the inner matrix, so it is measured in the coordinates that
            // hold inside the element's own transform.
            const Matrix shifted = Multiply(m, Matrix{1, 0, 0, 1, x, y});
            for (const SvgNode& child : node.children) Walk(child, style, shifted, alpha, use_depth);
        } else if (name == "use") {
            WalkUse(node, style, m, alpha, use_depth);
        } else if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
                   name == "polyline" || name == "polygon") {
            AddShape(node, style, m, alpha);
        } else if (name == "text" || name == "image" || name == "foreignObject") {
            Note("<" + name + "> elements left out");
        }
        // Everything else (defs, symbols, gradients, editors' own elements, metadata) draws nothing
        // where it stands.
    }

    // Walks the referred element a second time in the place and style of the <use>. What it adds
    // to the scene is therefore new shapes, which count towards the limits on shapes, subpaths and
    // points like any others.
    void WalkUse(const SvgNode& node, const Properties& style, const Matrix& m, double alpha, int use_depth) {
        const std::string* href = node.Attribute("href");
        if (!href) href = node.Attribute("xlink:href");
        if (!href || href->empty() || (*href)[0] != '#') {
            Note("<use> of something outside the document left out");
            return;
        }
        const auto target = ids_.find(href->substr(1));
        if (target == ids_.end()) {
            Note("<use> of a missing element left out");
            return;
        }
        if (use_depth >= kMaxUseDepth) throw ImportError("<use> elements refer to each other deeper than " +
                                                        std::to_string(kMaxUseDepth) + " levels");
        // The offset is applied before the transform of the <use>: with translate(10, 0) scale(2)
        // and x = 3, the origin of the copy lands at 10 + 2 * 3 = 16.
        const Matrix placed = Multiply(m, Matrix{1, 0, 0, 1, Length(node, "x", 0), Length(node, "y", 0)});
        Note("<use> drawn as a copy of what it refers to");
        const SvgNode& referred = *target->second;
        // Remembered before the walk, so that everything from this index to the end of the list is
        // what this <use> drew.
        const std::size_t first_shape = scene_.shapes.size();
        if (referred.name == "symbol") {
            if (referred.Attribute("viewBox")) Note("the viewBox of a <symbol> left out");
            Properties inner = style;
            for (const auto& [key, value] : Declared(referred)) {
                if (InheritedProperties().count(key)) inner[key] = value;
            }
            // A symbol draws nothing when Walk meets it, so its children are walked directly here,
            // with the symbol's own inherited properties laid over those of the <use>.
            for (const SvgNode& child : referred.children) Walk(child, inner, placed, alpha, use_depth + 1);
        } else {
            Walk(referred, style, placed, alpha, use_depth + 1);
        }
        // Only an outermost <use> is recorded or marked. One nested in it is covered by the range
        // of shapes of the outer one.
        if (use_depth == 0) MarkCopies(referred, first_shape, placed, style, alpha);
    }

    // The shapes of a later <use> of an element already drawn by one, in the same styles and only
    // moved, are marked as copies of the first ones, so that they can be drawn as Instances.
    void MarkCopies(const SvgNode& referred, std::size_t first_shape, const Matrix& placed, const Properties& style,
                    double alpha) {
        const std::size_t count = scene_.shapes.size() - first_shape;
        const auto seen = uses_.find(&referred);
        if (seen == uses_.end()) {
            uses_.emplace(&referred, UseRecord{first_shape, count, placed, style, alpha});
            return;
        }
        const UseRecord& first = seen->second;
        const Matrix& m = first.placed;
        if (first.count != count || first.style != style || first.alpha != alpha || m.a != placed.a ||
            m.b != placed.b || m.c != placed.c || m.d != placed.d) {
            return;
        }
        for (std::size_t k = 0; k < count; ++k) {
            PaintedShape& shape = scene_.shapes[first_shape + k];
            shape.copy_of = static_cast<int>(first.first_shape + k);
            // The offset is in plane units, since both matrices already include the viewport. With
            // equal linear parts, the difference of e and f is the movement of every point.
            shape.copy_offset = {placed.e - m.e, placed.f - m.f};
        }
        if (count > 0) Note("<use> of what a <use> drew before, only moved, drawn as Instances where it can");
    }

    static double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

    static double Length(const SvgNode& node, const char* key, double fallback) {
        const std::string* value = node.Attribute(key);
        if (!value) return fallback;
        return ParseLength(*value, 0, key);
    }

    // --- Paints ---------------------------------------------------------------------------------

    // The paint of a fill or a stroke; for a gradient, its plain average, and the gradient itself
    // through `gradient` so that the caller can average it over the shape.
    Paint ResolvePaint(const Properties& style, const char* key, const char* default_value, const char* opacity_key,
                       double alpha, const SvgNode** gradient) {
        auto it = style.find(key);
        std::string text(Trim(it == style.end() ? std::string(default_value) : it->second));
        Paint paint;
        if (text == "none" || text.empty()) return paint;
        double opacity = alpha;
        if (auto o = style.find(opacity_key); o != style.end()) opacity *= Clamp01(ParseNumber(o->second, opacity_key));
        if (text.rfind("url(", 0) == 0) {
            const std::size_t close = text.find(')');
            // For "url(#a) red" the closing bracket is at 6, so the id is "#a" and the fallback
            // "red". Quotes around the reference are taken off next, and then the # sign.
            std::string id(Trim(text.substr(4, close == std::string::npos ? std::string::npos : close - 4)));
            if (!id.empty() && (id[0] == '"' || id[0] == '\'')) id = id.substr(1, id.size() >= 2 ? id.size() - 2 : 0);
            std::string fallback = close == std::string::npos ? "" : std::string(Trim(text.substr(close + 1)));
            if (!id.empty() && id[0] == '#') id = id.substr(1);
            const auto target = ids_.find(id);
            if (target != ids_.end() &&
                (target->second->name == "linearGradient" || target->second->name == "radialGradient")) {
                Paint average = GradientAverage(*target->second);
                // A gradient without stops switches the paint off and leaves `gradient` unset, so
                // the shape is not averaged over it later.
                if (!average.on) return average;
                average.alpha *= opacity;
                *gradient = target->second;
                Note("gradients drawn in their average colour");
                return average;
            }
            if (target != ids_.end() && target->second->name == "pattern") Note("patterns drawn in a middle grey");
            else if (fallback.empty()) Note("paints of missing references drawn in a middle grey");
            // The fallback replaces the text and goes on to the ordinary colour parsing below, so
            // it may also be currentColor.
            if (!fallback.empty() && fallback != "none") text = fallback;
            else if (fallback == "none") return paint;
            else {
                paint = {true, 128, 128, 128, opacity};
                return paint;
            }
        }
        if (text == "currentColor" || text == "currentcolor") {
            auto c = style.find("color");
            text = c == style.end() ? "black" : std::string(Trim(c->second));
        }
        const std::optional<Rgb> colour = ParseColour(text);
        if (!colour) {
            Note("unknown colours drawn in black");
            paint = {true, 0, 0, 0, opacity};
            return paint;
        }
        paint = {true, double(colour->r), double(colour->g), double(colour->b), opacity};
        return paint;
    }

    // The gradient whose stops this one uses: itself, or the one its href chain leads to (at most
    // 16 links), or the last one found on the way when the chain breaks off.
    const SvgNode& GradientWithStops(const SvgNode& gradient) const {
        const SvgNode* g = &gradient;
        for (int hops = 0; hops < 16; ++hops) {
            bool has_stops = false;
            for (const SvgNode& child : g->children) has_stops |= child.name == "stop";
            if (has_stops) break;
            const std::string* href = g->Attribute("xlink:href");
            if (!href) href = g->Attribute("href");
            if (!href || href->empty() || (*href)[0] != '#') break;
            const auto next = ids_.find(href->substr(1));
            if (next == ids_.end()) break;
            g = next->second;
        }
        return *g;
    }

    // The average of a gradient's stops, weighted by their opacity; its own stops or, when it has
    // none, those of the gradient it refers to.
    Paint GradientAverage(const SvgNode& gradient) {
        const SvgNode* g = &GradientWithStops(gradient);
        double r = 0, gr = 0, b = 0, weight = 0;
        int stops = 0;
        for (const SvgNode& stop : g->children) {
            if (stop.name != "stop") continue;
            const Properties p = Declared(stop);
            Rgb colour{0, 0, 0};
            if (auto c = p.find("stop-color"); c != p.end()) {
                if (auto parsed = ParseColour(c->second)) colour = *parsed;
            }
            double a = 1;
            if (auto o = p.find("stop-opacity"); o != p.end()) a = Clamp01(ParseNumber(o->second, "stop-opacity"));
            r += a * colour.r, gr += a * colour.g, b += a * colour.b;
            weight += a;
            ++stops;
        }
        Paint paint;
        if (stops == 0) return paint;  // a gradient without stops paints nothing
        paint.on = true;
        paint.alpha = weight / stops;
        // When every stop is transparent there is no weight to divide by; the paint stays on with
        // alpha 0 and its default colour.
        if (weight > 0) paint.r = r / weight, paint.g = gr / weight, paint.b = b / weight;
        return paint;
    }

    // An attribute of a gradient, or of the gradients it refers to.
    const std::string* GradientAttribute(const SvgNode& gradient, const char* key) {
        const SvgNode* g = &gradient;
        for (int hops = 0; hops < 16 && g; ++hops) {
            if (const std::string* value = g->Attribute(key)) return value;
            const std::string* href = g->Attribute("xlink:href");
            if (!href) href = g->Attribute("href");
            if (!href || href->empty() || (*href)[0] != '#') return nullptr;
            const auto next = ids_.find(href->substr(1));
            g = next == ids_.end() ? nullptr : next->second;
        }
        return nullptr;
    }

    struct Stop {
        double offset, r, g, b, a;
    };

    std::vector<Stop> Stops(const SvgNode& gradient) {
        const SvgNode* g = &GradientWithStops(gradient);
        std::vector<Stop> stops;
        for (const SvgNode& stop : g->children) {
            if (stop.name != "stop") continue;
            const Properties p = Declared(stop);
            Rgb colour{0, 0, 0};
            if (auto c = p.find("stop-color"); c != p.end()) {
                if (auto parsed = ParseColour(c->second)) colour = *parsed;
            }
            double a = 1;
            if (auto o = p.find("stop-opacity"); o != p.end()) a = Clamp01(ParseNumber(o->second, "stop-opacity"));
            double offset = 0;
            if (const std::string* o = stop.Attribute("offset")) offset = Clamp01(ParseLength(*o, 1, "offset"));
            // Offsets never go back.
            if (!stops.empty()) offset = std::max(offset, stops.back().offset);
            stops.push_back({offset, double(colour.r), double(colour.g), double(colour.b), a});
        }
        return stops;
    }

    // The gradient's colour at t (padded beyond its ends), premultiplied by its opacity.
    static Stop ColourAt(const std::vector<Stop>& stops, double t) {
        if (t <= stops.front().offset) return stops.front();
        for (std::size_t i = 1; i < stops.size(); ++i) {
            if (t <= stops[i].offset) {
                const Stop& a = stops[i - 1];
                const Stop& b = stops[i];
                // The guard is against a division by zero at two stops with equal offsets.
                // Otherwise k runs from 0 at the earlier stop to 1 at the later.
                const double k = b.offset > a.offset ? (t - a.offset) / (b.offset - a.offset) : 1;
                return {t, a.r + k * (b.r - a.r), a.g + k * (b.g - a.g), a.b + k * (b.b - a.b), a.a + k * (b.a - a.a)};
            }
        }
        return stops.back();
    }

    // Counts crossings of a ray from q to the right, with one flag for all outlines together, so a
    // point in a hole is crossed twice and counts as outside. Each outline is treated as closed: j
    // starts at its last point.
    static bool InsideAny(const std::vector<Outline>& outlines, Vec q) {
        bool in = false;
        for (const Outline& o : outlines) {
            const std::vector<Vec>& p = o.points;
            for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
                // The first test holds only for an edge whose ends lie on different sides of the
                // height of q, so the division by the difference in y never meets a zero.
                if ((p[i].y > q.y) != (p[j].y > q.y) && q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x) {
                    in = !in;
                }
            }
        }
        return in;
    }

    // The gradient averaged over where it paints: sample points inside the fill (or along the
    // stroke), taken back to the element's own coordinates, where the gradient is defined.
    void AverageOverShape(const SvgNode& gradient, const Matrix& m, const PaintedShape& shape, bool fill, Paint& paint) {
        const double det = m.a * m.d - m.b * m.c;
        const std::vector<Stop> stops = Stops(gradient);
        if (std::fabs(det) < 1e-12 || stops.empty()) return;
        const Matrix inverse{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                             (m.b * m.e - m.a * m.f) / det};
        double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
        for (const Outline& o : shape.outlines) {
            for (const Vec& v : o.points) minx = std::min(minx, v.x), maxx = std::max(maxx, v.x), miny = std::min(miny, v.y), maxy = std::max(maxy, v.y);
        }
        std::vector<Vec> samples;
        if (fill) {
            constexpr int kGrid = 8;
            for (int i = 0; i < kGrid; ++i) {
                for (int j = 0; j < kGrid; ++j) {
                    // The samples are the centres of an 8 by 8 grid over the bounding box, so for
                    // a box from 0 to 1 they lie at 0.0625, 0.1875 and so on to 0.9375.
                    const Vec q{minx + (maxx - minx) * (i + 0.5) / kGrid, miny + (maxy - miny) * (j + 0.5) / kGrid};
                    if (InsideAny(shape.outlines, q)) samples.push_back(q);
                }
            }
        }
        // Reached for strokes, and for fills so thin that no grid point falls inside. The
        // outline's own points then stand in. Outlines passed here have at least two points each,
        // so there is at least one sample and the division by their number below is sound.
        if (samples.empty()) {
            for (const Outline& o : shape.outlines) {
                const std::size_t step = std::max<std::size_t>(1, o.points.size() / 16);
                for (std::size_t i = 0; i < o.points.size(); i += step) samples.push_back(o.points[i]);
            }
        }
        // The bounding box in the element's coordinates, for gradients in its units.
        double ux0 = 1e300, uy0 = 1e300, ux1 = -1e300, uy1 = -1e300;
        for (const Outline& o : shape.outlines) {
            for (const Vec& v : o.points) {
                const Vec u = Apply(inverse, v);
                ux0 = std::min(ux0, u.x), ux1 = std::max(ux1, u.x), uy0 = std::min(uy0, u.y), uy1 = std::max(uy1, u.y);
            }
        }
        const std::string* units = GradientAttribute(gradient, "gradientUnits");
        // Box units are the default, so a missing attribute counts as the box and only
        // userSpaceOnUse leaves the coordinates as they are.
        const bool box = !units || Trim(*units) != "userSpaceOnUse";
        Matrix to_gradient;  // from the element's coordinates to the gradient's
        if (const std::string* t = GradientAttribute(gradient, "gradientTransform")) {
            const Matrix g = ParseTransform(*t);
            const double gd = g.a * g.d - g.b * g.c;
            if (std::fabs(gd) < 1e-12) return;
            // The gradientTransform leads from the gradient's coordinates outwards, and a sample
            // goes the other way, hence the inverse.
            to_gradient = {g.d / gd, -g.b / gd, -g.c / gd, g.a / gd, (g.c * g.f - g.d * g.e) / gd, (g.b * g.e - g.a * g.f) / gd};
        }
        const auto number = [&](const char* key, double fallback) {
            const std::string* v = GradientAttribute(gradient, key);
            return v ? ParseLength(*v, 1, key) : fallback;
        };
        const bool radial = gradient.name == "radialGradient";
        const double x1 = number("x1", 0), y1 = number("y1", 0), x2 = number("x2", 1), y2 = number("y2", 0);
        const double cx = number("cx", 0.5), cy = number("cy", 0.5), r = number("r", 0.5);
        double sr = 0, sg = 0, sb = 0, sa = 0;
        for (const Vec& sample : samples) {
            Vec u = Apply(inverse, sample);
            if (box) {
                const double w = ux1 - ux0, h = uy1 - uy0;
                // A shape with no width or height, such as a level line, has no extent to divide
                // by and gets the coordinate 0 on that axis.
                u = {w > 0 ? (u.x - ux0) / w : 0, h > 0 ? (u.y - uy0) / h : 0};
            }
            u = Apply(to_gradient, u);
            double t;
            if (radial) {
                t = r > 0 ? std::hypot(u.x - cx, u.y - cy) / r : 1;
            } else {
                const double dx = x2 - x1, dy = y2 - y1, l2 = dx * dx + dy * dy;
                // The projection onto the line from (x1, y1) to (x2, y2), as a fraction of its
                // length. With the default line from (0, 0) to (1, 0), a sample a quarter of the
                // way across the box gets t = 0.25.
                t = l2 > 0 ? ((u.x - x1) * dx + (u.y - y1) * dy) / l2 : 0;
            }
            // Clamping t holds the first and the last colour beyond the gradient's ends.
            const Stop c = ColourAt(stops, std::clamp(t, 0.0, 1.0));
            sr += c.a * c.r, sg += c.a * c.g, sb += c.a * c.b, sa += c.a;
        }
        // The incoming alpha is the plain stop average times the element's opacity. Dividing by
        // that average recovers the opacity, so that the stops' alpha is not counted twice: 0.4 /
        // 0.5 = 0.8. The lower bound avoids a division by zero when all stops are transparent.
        const double opacity = paint.alpha / std::max(1e-12, GradientAverage(gradient).alpha);
        paint.alpha = opacity * sa / samples.size();
        // The sums are weighted by opacity, so dividing by the sum of the opacities, and not by
        // the number of samples, gives the colour back undimmed.
        if (sa > 0) paint.r = sr / sa, paint.g = sg / sa, paint.b = sb / sa;
    }

    // --- Shapes ---------------------------------------------------------------------------------

    void AddShape(const SvgNode& node, const Properties& style, const Matrix& m, double alpha) {
        if (auto v = style.find("visibility"); v != style.end() && (Trim(v->second) == "hidden" || Trim(v->second) == "collapse")) {
            return;
        }
        if (scene_.shapes.size() >= kMaxShapes) throw ImportError("more than " + std::to_string(kMaxShapes) + " shapes");
        PaintedShape shape;
        shape.label = node.name;
        // The label appears in messages, so at most 40 characters of the id are taken.
        if (const std::string* id = node.Attribute("id")) shape.label.append("#").append(*id, 0, 40);
        const SvgNode* fill_gradient = nullptr;
        const SvgNode* stroke_gradient = nullptr;
        shape.fill = ResolvePaint(style, "fill", "black", "fill-opacity", alpha, &fill_gradient);
        shape.stroke = ResolvePaint(style, "stroke", "none", "stroke-opacity", alpha, &stroke_gradient);
        if (auto rule = style.find("fill-rule"); rule != style.end()) shape.even_odd = Trim(rule->second) == "evenodd";
        double width = 1;
        if (auto w = style.find("stroke-width"); w != style.end()) width = ParseLength(w->second, 1, "stroke-width");
        // The square root of the determinant is the mean scale of the matrix, since a stroke has a
        // single width here. Scaling by 2 across and 8 down widens it by sqrt(16) = 4.
        const double scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
        shape.stroke_width = std::max(0.0, width) * scale;
        // A width of zero, or a transform that flattens everything to a line, switches the stroke
        // off before the test for anything to paint.
        if (shape.stroke_width <= 0) shape.stroke.on = false;
        if (!shape.fill.on && !shape.stroke.on) return;

        const std::string& name = node.name;
        std::vector<PathCommand> path;
        const auto len = [&](const char* key) { return Length(node, key, 0); };
        // With b and c zero the axes stay level, and only then can a rectangle or an ellipse be
        // kept as a primitive without a rotation.
        const bool upright = std::fabs(m.b) < 1e-9 && std::fabs(m.c) < 1e-9;
        if (name == "path") {
            const std::string* d = node.Attribute("d");
            if (!d) return;
            std::string fault;
            // The parser may read no more commands than points remain in the document's allowance,
            // so an enormous path stops early. The inner minimum keeps the unsigned subtraction
            // from wrapping.
            path = ParsePathData(*d, &fault, kMaxPoints - std::min(points_, kMaxPoints));
            // Renderers draw a faulty path up to its fault; an import refuses it, so that nothing is
            // silently lost.
            if (!fault.empty()) throw ImportError("malformed path data in <" + shape.label + ">: " + fault);
        } else if (name == "rect") {
            const double x = len("x"), y = len("y"), w = len("width"), h = len("height");
            const std::string* rxs = node.Attribute("rx");
            const std::string* rys = node.Attribute("ry");
            double rx = rxs ? len("rx") : -1, ry = rys ? len("ry") : -1;
            // A radius that is absent is marked by -1 and takes the value of the other, so rx="5"
            // alone rounds the corners by 5 both ways.
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
            rx = std::clamp(rx, 0.0, w / 2), ry = std::clamp(ry, 0.0, h / 2);
            if (w <= 0 || h <= 0) return;
            path = RectPath(x, y, w, h, rx, ry);
            // The primitive holds a single corner radius, so both radii must still be equal after
            // scaling. Radii of 5 and 5 under a scale of 2 by 1 become 10 and 5, and the rectangle
            // is then kept as outlines only.
            if (upright && std::fabs(rx * m.a - ry * m.d) < 1e-9 * std::max(1.0, w)) {
                shape.primitive = {Primitive::Rectangle, Apply(m, {x + w / 2, y + h / 2}), std::fabs(w * m.a),
                                   std::fabs(h * m.d), std::fabs(rx * m.a)};
            }
        } else if (name == "circle" || name == "ellipse") {
            const double cx = len("cx"), cy = len("cy");
            const double rx = name == "circle" ? len("r") : len("rx");
            const double ry = name == "circle" ? rx : len("ry");
            if (rx <= 0 || ry <= 0) return;
            // Two half turns are needed, because an arc whose ends coincide has no defined centre
            // and Arc reduces it to a point.
            path = {{'M', {cx + rx, cy}},
                    {'A', {rx, ry, 0, 0, 1, cx - rx, cy}},
                    {'A', {rx, ry, 0, 0, 1, cx + rx, cy}},
                    {'Z', {}}};
            if (upright) {
                const double w = 2 * rx * std::fabs(m.a), h = 2 * ry * std::fabs(m.d);
                // The choice follows the size on the plane and not the element's name: a <circle>
                // scaled unevenly becomes an Ellipse, and an <ellipse> scaled to equal sides a
                // Circle.
                shape.primitive = {std::fabs(w - h) < 1e-9 * w ? Primitive::Circle : Primitive::Ellipse,
                                   Apply(m, {cx, cy}), w, h, 0};
            }
        } else if (name == "line") {
            path = {{'M', {len("x1"), len("y1")}}, {'L', {len("x2"), len("y2")}}};
            // A line encloses no area. When it has no stroke either, the second test for paints
            // near the end of this method drops it.
            shape.fill.on = false;
        } else {  // polyline, polygon
            const std::string* points = node.Attribute("points");
            if (!points) return;
            std::vector<double> v;
            try {
                v = ParseNumberList(*points);
            } catch (const ImportError&) {
                Note("malformed points of a <" + name + "> left out");
                return;
            }
            // Numbers are taken in pairs, and an odd one left at the end is ignored. The first
            // pair opens the subpath; only a polygon is closed afterwards.
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) path.push_back({i == 0 ? 'M' : 'L', {v[i], v[i + 1]}});
            if (name == "polygon" && !path.empty()) path.push_back({'Z', {}});
        }
        Flatten(path, m, shape.outlines);
        if (shape.outlines.empty()) return;
        if (fill_gradient) AverageOverShape(*fill_gradient, m, shape, true, shape.fill);
        if (stroke_gradient) AverageOverShape(*stroke_gradient, m, shape, false, shape.stroke);
        // Tested again because the fill of a line was switched off after the first test.
        if (!shape.fill.on && !shape.stroke.on) return;
        scene_.shapes.push_back(std::move(shape));
    }

    // Runs from the top edge to the right, bottom and left. Rounded corners are quarter arcs with
    // the sweep flag set, which matches that direction; the path ends where it began, at (x + rx,
    // y).
    static std::vector<PathCommand> RectPath(double x, double y, double w, double h, double rx, double ry) {
        if (rx <= 0 || ry <= 0) {
            return {{'M', {x, y}}, {'L', {x + w, y}}, {'L', {x + w, y + h}}, {'L', {x, y + h}}, {'Z', {}}};
        }
        return {{'M', {x + rx, y}},
                {'L', {x + w - rx, y}},
                {'A', {rx, ry, 0, 0, 1, x + w, y + ry}},
                {'L', {x + w, y + h - ry}},
                {'A', {rx, ry, 0, 0, 1, x + w - rx, y + h}},
                {'L', {x + rx, y + h}},
                {'A', {rx, ry, 0, 0, 1, x, y + h - ry}},
                {'L', {x, y + ry}},
                {'A', {rx, ry, 0, 0, 1, x + rx, y}},
                {'Z', {}}};
    }

    static Vec Apply(const Matrix& m, Vec p) { return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f}; }

    void NewOutline(std::vector<Outline>& out) {
        // Totals run over the whole document and are never reset, so many small paths meet the
        // limit just as one large path does. Outlines discarded later by Flatten have been counted
        // too.
        if (++outlines_ > kMaxOutlines) throw ImportError("the paths have more than " + std::to_string(kMaxOutlines) + " subpaths");
        out.push_back({});
    }

    // Adds to the last outline, so NewOutline must have been called for this list before.
    void AddPoint(std::vector<Outline>& out, Vec p) {
        if (++points_ > kMaxPoints) throw ImportError("the paths have more than " + std::to_string(kMaxPoints) + " points");
        out.back().points.push_back(p);
    }

    // Takes points already on the plane, which is exact because an affine map of the control
    // points maps the whole curve. It adds only the end point, as the start was added by whatever
    // came before. Halving stops at depth 10, so one curve yields at most 1024 points.
    void Cubic(std::vector<Outline>& out, Vec p0, Vec p1, Vec p2, Vec p3, int depth) {
        const double dx = p3.x - p0.x, dy = p3.y - p0.y;
        // The cross product is the control point's distance from the chord times the chord's
        // length. Comparing squares on both sides avoids the root: distances of 0.002 and 0.001
        // are flat when the flatness is at least 0.003.
        const double d1 = std::fabs((p1.x - p3.x) * dy - (p1.y - p3.y) * dx);
        const double d2 = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
        const double chord2 = dx * dx + dy * dy;
        // Flat when both control points lie within the flatness of the chord (the cross products
        // are distances times the chord's length); a curve whose ends meet is flat when its control
        // points lie within the flatness of them.
        const bool flat = chord2 > 1e-24
                              ? (d1 + d2) * (d1 + d2) <= flatness_ * flatness_ * chord2
                              : std::max(std::hypot(p1.x - p0.x, p1.y - p0.y), std::hypot(p2.x - p3.x, p2.y - p3.y)) <= flatness_;
        if (depth >= 10 || flat) {
            AddPoint(out, p3);
            return;
        }
        // De Casteljau's halving: repeated midpoints give the control points of both halves, which
        // meet in mid. The first half is handled first so that the points arrive in drawing order.
        const Vec p01{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, p12{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2},
            p23{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
        const Vec a{(p01.x + p12.x) / 2, (p01.y + p12.y) / 2}, b{(p12.x + p23.x) / 2, (p12.y + p23.y) / 2};
        const Vec mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        Cubic(out, p0, p01, a, mid, depth + 1);
        Cubic(out, mid, b, p23, p3, depth + 1);
    }

    // An elliptical arc from the current point, by the endpoint-to-centre conversion of SVG.
    void Arc(std::vector<Outline>& out, const Matrix& m, Vec from, const PathCommand& c) {
        double rx = std::fabs(c.v[0]), ry = std::fabs(c.v[1]);
        const Vec to{c.v[5], c.v[6]};
        // With a zero radius or coinciding ends there is no ellipse to solve for, so the arc
        // becomes a straight line to its end.
        if (rx == 0 || ry == 0 || (from.x == to.x && from.y == to.y)) {
            AddPoint(out, Apply(m, to));
            return;
        }
        const double phi = c.v[2] * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
        const double hx = (from.x - to.x) / 2, hy = (from.y - to.y) / 2;
        const double x1 = cs * hx + sn * hy, y1 = -sn * hx + cs * hy;
        const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Radii too small to span the ends are enlarged just enough. From (0, 0) to (10, 0) with a
        // radius of 3, lambda is 25 / 9, both radii become 5 and the centre falls halfway between
        // the ends.
        if (lambda > 1) rx *= std::sqrt(lambda), ry *= std::sqrt(lambda);
        const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // After such an enlargement the numerator should be exactly zero, but rounding can make it
        // slightly negative; the maximum keeps the root defined.
        double k = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
        // Two centres fit the same ends and radii. Equal large and sweep flags choose the one on
        // the negative side.
        if ((c.v[3] != 0) == (c.v[4] != 0)) k = -k;
        const double cxp = k * rx * y1 / ry, cyp = -k * ry * x1 / rx;
        const double cx = cs * cxp - sn * cyp + (from.x + to.x) / 2, cy = sn * cxp + cs * cyp + (from.y + to.y) / 2;
        const auto angle = [](double ux, double uy, double vx, double vy) {
            return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        };
        const double theta = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
        double delta = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
        // atan2 gives the shorter way round. A full turn is added or taken off so that the sign of
        // delta agrees with the sweep flag: a delta of 90 degrees with sweep 0 becomes -270.
        if (c.v[4] == 0 && delta > 0) delta -= 2 * kPi;
        if (c.v[4] != 0 && delta < 0) delta += 2 * kPi;
        // Enough pieces that each deviates less than the flatness from the arc.
        const double radius = std::max(rx, ry) * std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) + 1e-12;
        // A chord over an angle s lies at most radius * (1 - cos(s / 2)) from the arc, and solving
        // that for s gives the step. With a radius of 1 and a flatness of 0.01 the step is about
        // 0.283, so a half turn takes 12 pieces. The bound of -1 covers arcs smaller than the
        // flatness, which take a single piece.
        const double step = 2 * std::acos(std::max(-1.0, 1 - flatness_ / radius));
        const int pieces = std::clamp(static_cast<int>(std::ceil(std::fabs(delta) / std::max(step, 1e-3))), 1, 256);
        for (int i = 1; i <= pieces; ++i) {
            const double t = theta + delta * i / pieces;
            // The last point is the given end and not a computed one, so the next command starts
            // exactly where this one stopped and no rounding gap opens.
            const Vec p = i == pieces ? to
                                      : Vec{cx + rx * std::cos(t) * cs - ry * std::sin(t) * sn,
                                            cy + rx * std::cos(t) * sn + ry * std::sin(t) * cs};
            AddPoint(out, Apply(m, p));
        }
    }

    // Turns absolute commands into polylines on the plane. `current` and `start` stay in the
    // element's coordinates, since Arc needs them there, and are mapped only when a point is
    // added.
    void Flatten(const std::vector<PathCommand>& path, const Matrix& m, std::vector<Outline>& out) {
        Vec current, start;
        bool open = false;  // an outline is being collected
        for (const PathCommand& c : path) {
            if (c.type == 'M') {
                current = start = {c.v[0], c.v[1]};
                NewOutline(out);
                AddPoint(out, Apply(m, current));
                open = true;
                continue;
            }
            if (c.type == 'Z') {
                if (open) out.back().closed = true;
                // Closing returns the current point to the start of the subpath. The outline gets
                // only a flag and no repeated point.
                current = start;
                open = false;
                continue;
            }
            if (!open) {  // drawing on after a close starts from the subpath's start
                NewOutline(out);
                AddPoint(out, Apply(m, current));
                open = true;
            }
            if (c.type == 'L') {
                current = {c.v[0], c.v[1]};
                AddPoint(out, Apply(m, current));
            } else if (c.type == 'C') {
                Cubic(out, Apply(m, current), Apply(m, {c.v[0], c.v[1]}), Apply(m, {c.v[2], c.v[3]}),
                      Apply(m, {c.v[4], c.v[5]}), 0);
                current = {c.v[4], c.v[5]};
            } else if (c.type == 'A') {
                Arc(out, m, current, c);
                current = {c.v[5], c.v[6]};
            }
        }
        // A subpath of a single point, from a lone move or a move followed at once by a close, has
        // nothing to fill or stroke and is dropped. Later code can count on two points or more in
        // every outline.
        out.erase(std::remove_if(out.begin(), out.end(), [](const Outline& o) { return o.points.size() < 2; }),
                  out.end());
    }

    // Held by reference, as are the elements that ids_ and uses_ point to; the caller owns the
    // tree.
    const SvgNode& root_;
    double flatness_;
    Matrix viewport_;
    Scene scene_;
    std::map<std::string, const SvgNode*> ids_;
    std::vector<Rule> rules_;
    std::size_t points_ = 0;
    std::size_t outlines_ = 0;
    // What the first <use> of an element drew: its range in the scene's list of shapes, and the
    // placement, style and alpha that a later one must match.
    struct UseRecord {
        std::size_t first_shape, count;
        Matrix placed;
        Properties style;
        double alpha;
    };
    std::map<const SvgNode*, UseRecord> uses_;  // the first <use> of each element
};

}  // namespace

// Returns the first attribute with exactly this name, or null when there is none. The pointer
// leads into the node, so it holds only while the node's attributes are unchanged.
const std::string* SvgNode::Attribute(std::string_view key) const {
    for (const auto& [name, value] : attributes) {
        if (name == key) return &value;
    }
    return nullptr;
}

// The check of the root's name belongs here because Walk treats the root as a container whatever
// it is called. `flatness` is the largest deviation allowed when curves become polylines, in units
// of the plane, whose height is 1.
Scene BuildScene(const SvgNode& root, double flatness) {
    if (root.name != "svg") throw ImportError("the root element is <" + root.name + ">, not <svg>");
    Scene scene = SceneBuilder(root, flatness).Build();
    // An empty scene is an error, so a caller that gets a scene back has at least one shape with a
    // paint and an outline.
    if (scene.shapes.empty()) throw ImportError("nothing to draw: no visible shape with a fill or a stroke");
    return scene;
}

}  // namespace kova::tool
