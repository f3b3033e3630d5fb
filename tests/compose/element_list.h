// Element lists built record by record, linked in order, for walks that need no parsed file.
#pragma once

#include <initializer_list>
#include <vector>

#include "decoder.h"

namespace kova::test {

inline DrawingElement Element(ElementKind kind) {
    DrawingElement e = {};
    e.kind = kind;
    return e;
}

inline DrawingElement GroupOf(ElementKind kind, uint8_t count) {
    DrawingElement e = Element(kind);
    e.group.count = count;
    return e;
}

// A drawable element with a style block of width class 0: a 1-pixel pen, which paints in the
// fill colour, here the element's colour.
inline DrawingElement Styled(DrawingElement e, uint8_t colour) {
    e.style_present = 1;
    e.colour = colour;
    e.fill_colour = colour;
    return e;
}

inline DrawingElement Stroke(std::vector<Point>& points, uint8_t colour) {
    DrawingElement e = Element(ElementKind::Stroke);
    e.stroke.point_count = static_cast<int32_t>(points.size());
    e.stroke.points = points.data();
    return Styled(e, colour);
}

inline DrawingElement Circle(int16_t x, int16_t y, uint8_t diameter, uint8_t colour) {
    DrawingElement e = Element(ElementKind::Shape);
    e.shape.shape_type = ShapeType::Circle;
    e.shape.x = x;
    e.shape.y = y;
    e.shape.diameter = diameter;
    return Styled(e, colour);
}

inline DrawingElement TimedAnimation() {
    DrawingElement e = Element(ElementKind::Animation);
    e.animation.timed = 1;
    return e;
}

struct ElementList {
    std::vector<DrawingElement> elements;

    ElementList(std::initializer_list<DrawingElement> list) : elements(list) { Link(); }

    // Chains the elements in order; again after elements were added, which may move them.
    void Link() {
        for (size_t i = 0; i + 1 < elements.size(); ++i) elements[i].next = &elements[i + 1];
        if (!elements.empty()) elements.back().next = nullptr;
    }

    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;

    DrawingElement* first() { return elements.empty() ? nullptr : elements.data(); }
    const DrawingElement* at(size_t i) const { return i < elements.size() ? &elements[i] : nullptr; }
};

}  // namespace kova::test
