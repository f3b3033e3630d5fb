// Shapes: the outline primitives, dots and grids.
#include "compose/renderers.h"
#include "raster/line.h"
#include "raster/point_list.h"
#include "raster/shapes.h"

namespace kova {

// Picks the drawing routine from the shape type and hands the element after the copy back to the
// walk, so a type with no case paints nothing but does not stop it. Dots and grids are built here
// from screen points, with element y, counted from the bottom, turned into a row counted from the
// top. Both end in DrawPointList, a grid once per ruled line.
const DrawingElement* DrawShape(RenderContext& context, const DrawingElement& copy, ElementStyle& style) {
    switch (copy.shape.shape_type) {
    case ShapeType::Circle:
    case ShapeType::Ellipse:
        DrawEllipseShape(context, copy, style);
        break;
    case ShapeType::Square:
    case ShapeType::Rectangle:
        DrawRectangleShape(context, copy, style);
        break;
    case ShapeType::Polygon:
        DrawPolygonShape(context, copy, style, 0);
        break;
    case ShapeType::Star:
        DrawPolygonShape(context, copy, style, 1);
        break;
    case ShapeType::Dot:
        DrawDot(context, copy, style);
        break;
    case ShapeType::Grid:
        DrawGrid(context, copy, style);
        break;
    }
    return copy.next;
}

int DrawDot(RenderContext& context, const DrawingElement& copy, ElementStyle& style) {
    const Point centre{copy.shape.x, static_cast<int16_t>(context.height - 1 - copy.shape.y)};
    DrawPointList(context, style, &centre, 1);
    return 0;
}

int DrawGrid(RenderContext& context, const DrawingElement& copy, ElementStyle& style) {
    const ShapeRecord& grid = copy.shape;
    // Sizes are read as unsigned 16-bit values, so a stored -1 means 65535.
    const int32_t width = static_cast<uint16_t>(grid.width);
    const int32_t height = static_cast<uint16_t>(grid.height);
    // With x 50 and width 20 the grid spans 40 to 59: an even size puts the extra pixel left of
    // the centre.
    const int16_t left = static_cast<int16_t>(grid.x - width / 2);
    const int16_t right = static_cast<int16_t>(left + width - 1);
    const int16_t bottom = static_cast<int16_t>(context.height - 1 - grid.y + height / 2);
    const int16_t top = static_cast<int16_t>(bottom - height + 1);
    Point* scratch = ScratchPoints(context);
    // Shared by all the rules, horizontal ones first, rather than reset for each.
    int dashPhase = 0;
    const auto rule = [&](Point a, Point b) {
        // Each line is painted before the next one reuses scratch.
        const int count = TraceLine(context, style, a, b, scratch, ScratchPointCapacity, dashPhase);
        DrawPointList(context, style, scratch, count);
    };
    // A count of 0 rules only the starting border.
    for (int32_t j = 0; j <= grid.rows; ++j) {
        // Multiplying before dividing keeps the last rule on the border: height 20 with 3 rows
        // gives steps 0, 6, 12 and 19.
        const int32_t step = grid.rows ? j * (height - 1) / grid.rows : 0;
        const int16_t y = static_cast<int16_t>(bottom - step);
        rule({left, y}, {right, y});
    }
    for (int32_t j = 0; j <= grid.columns; ++j) {
        const int32_t step = grid.columns ? j * (width - 1) / grid.columns : 0;
        const int16_t x = static_cast<int16_t>(left + step);
        rule({x, bottom}, {x, top});
    }
    return 0;
}

}  // namespace kova
