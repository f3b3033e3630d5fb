// Internal: an SVG tree as painted outlines on the drawing's plane, in painter's order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "svg_import.h"

namespace kova::tool {

struct Vec {
    double x = 0, y = 0;
};

// One subpath, flattened to a polyline.
struct Outline {
    std::vector<Vec> points;
    bool closed = false;
};

// A paint after opacity: a colour (channels 0 to 255) and how opaque it is.
struct Paint {
    bool on = false;
    double r = 0, g = 0, b = 0;
    double alpha = 1;
};

// A circle, an ellipse or a rectangle that the transforms kept upright: the shape it is, besides
// its outline, so that it can become a Shape.
struct Primitive {
    enum Kind { None, Circle, Ellipse, Rectangle } kind = None;
    Vec centre;
    double width = 0, height = 0;  // whole sizes on the plane
    double corner = 0;             // corner radius of a rectangle
};

struct PaintedShape {
    std::string label;              // "path#id" or the element's name
    std::vector<Outline> outlines;  // on the plane
    Paint fill;
    bool even_odd = false;
    Paint stroke;
    double stroke_width = 0;        // on the plane
    Primitive primitive;
    // A shape drawn again by a later <use> of the same element, only moved: the shape it copies
    // and how far it is moved on the plane.
    int copy_of = -1;
    Vec copy_offset;
};

// The plane is the drawing: x from 0 to `width` rightwards, y from 0 to `height` downwards, one of
// the two sides 1 and the other by the drawing's aspect.
struct Scene {
    int aspect_code = 0;  // the header's aspect_code
    bool portrait = false;
    double width = 1, height = 1;
    std::vector<PaintedShape> shapes;
    std::map<std::string, int> notes;  // what was approximated or left out, and how often
};

// The scene of a document, its curves flattened to within `flatness` on the plane.
Scene BuildScene(const SvgNode& root, double flatness);

}  // namespace kova::tool
