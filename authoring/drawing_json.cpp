/*
 * Parsed drawing records become JSON objects whose keys keep the order in which they are set,
 * because Json is nlohmann's ordered_json. ElementJson puts the kind name first and hands the
 * record to the Add helper for its kind; strokes and shapes get the shared style block ahead of
 * their own fields. The functions keep no state and leave the records unchanged. drawing_text.cpp
 * compares records through these objects, so a field left out here is a difference it does not
 * notice there.
 */
#include "drawing_json.h"

namespace kova::tool {
namespace {

Json AxisJson(const AxisDescriptor& axis) {
    return Json{{"grid_bits_code", axis.grid_bits_code},
                {"focus_density_code", axis.focus_density_code},
                {"focus_centre_code", axis.focus_centre_code},
                {"focus_width_code", axis.focus_width_code},
                {"axis_spare", axis.axis_spare}};
}

void AddStyleBlock(Json& j, const DrawingElement& e) {
    j["own_scale"] = e.own_scale;
    j["scale_code"] = e.scale_code;
    j["style_present"] = e.style_present;
    j["has_colour"] = e.has_colour;
    j["has_fill_colour"] = e.has_fill_colour;
    j["colour"] = e.colour;
    j["width_class"] = e.width_class;
    j["line_type"] = e.line_type;
    j["filled"] = e.filled;
    j["shadow"] = e.shadow;
    j["fill_colour"] = e.fill_colour;
}

// Points are given as the record stores them. With point_count 0 neither list pointer is followed,
// which RecordJson in drawing_text.cpp relies on when it nulls both.
void AddStroke(Json& j, const StrokeRecord& s) {
    j["relative"] = s.relative;
    j["relative_size_code"] = s.relative_size_code;
    j["has_bulges"] = s.has_bulges;
    j["point_count"] = s.point_count;
    // Starting from an explicit array makes a stroke without points print [] instead of null.
    Json points = Json::array();
    for (int i = 0; i < s.point_count; ++i) points.push_back({s.points[i].x, s.points[i].y});
    j["points"] = points;
    if (s.has_bulges) {
        Json levels = Json::array();
        // A bulge belongs to the stretch between two neighbouring points, so 4 points give 3
        // levels and a single point gives none.
        for (int i = 0; i + 1 < s.point_count; ++i) levels.push_back(s.bulges[i]);
        j["bulges"] = levels;
    }
}

// Just the sizes the shape type has become keys, so leftover values in the other size members
// neither show up nor count in a comparison. The key sets match ShapeTypeFields in
// drawing_text.cpp and have to change together with it.
void AddShape(Json& j, const ShapeRecord& s) {
    j["shape_size_code"] = s.shape_size_code;
    j["shape_type"] = ShapeTypeName(s.shape_type);
    j["x"] = s.x;
    j["y"] = s.y;
    switch (s.shape_type) {
        case ShapeType::Circle:
            j["diameter"] = s.diameter;
            break;
        case ShapeType::Ellipse:
            j["width"] = s.width;
            j["height"] = s.height;
            j["rotation"] = s.rotation;
            break;
        case ShapeType::Square:
            j["rounded"] = s.rounded;
            j["side"] = s.side;
            j["rotation"] = s.rotation;
            break;
        case ShapeType::Rectangle:
            j["rounded"] = s.rounded;
            j["width"] = s.width;
            j["height"] = s.height;
            j["rotation"] = s.rotation;
            break;
        case ShapeType::Polygon:
            j["sides_code"] = s.sides_code;
            j["size"] = s.size;
            break;
        case ShapeType::Star:
            j["sides_code"] = s.sides_code;
            j["point_angle_code"] = s.point_angle_code;
            j["size"] = s.size;
            break;
        case ShapeType::Dot:
            break;
        case ShapeType::Grid:
            j["width"] = s.width;
            j["height"] = s.height;
            j["rows"] = s.rows;
            j["columns"] = s.columns;
            break;
    }
}

// The values are written even when the flag that governs them is 0, so two records that differ in
// a value behind a cleared flag still compare as different.
void AddInstance(Json& j, const InstanceRecord& i) {
    j["target"] = i.target;
    j["has_transform"] = i.has_transform;
    j["rotated"] = i.rotated;
    j["scaled"] = i.scaled;
    j["mirrored"] = i.mirrored;
    j["repeated"] = i.repeated;
    j["x"] = i.x;
    j["y"] = i.y;
    j["rotation"] = i.rotation;
    j["repeat_x"] = i.repeat_x;
    j["repeat_y"] = i.repeat_y;
    j["step_x"] = i.step_x;
    j["step_y"] = i.step_y;
    j["separate_scale_y"] = i.separate_scale_y;
    j["scale_x"] = i.scale_x;
    j["scale_y"] = i.scale_y;
}

void AddStyle(Json& j, const StyleRecord& s) {
    j["scale_code"] = s.scale_code;
    j["size_code"] = s.size_code;
    j["strokes_only"] = s.strokes_only;
    j["no_bulges"] = s.no_bulges;
    j["has_colours"] = s.has_colours;
    j["colour"] = s.colour;
    j["fill_colour"] = s.fill_colour;
    j["count"] = s.count;
    j["origin_x"] = s.origin_x;
    j["origin_y"] = s.origin_y;
}

void AddAnimation(Json& j, const AnimationRecord& a) {
    j["timed"] = a.timed;
    j["start_quarter"] = a.start_quarter;
    j["duration_code"] = a.duration_code;
    j["rotating"] = a.rotating;
    j["reversed"] = a.reversed;
    j["pivoted"] = a.pivoted;
    j["pivot_x"] = a.pivot_x;
    j["pivot_y"] = a.pivot_y;
    j["scaling"] = a.scaling;
    j["scale_mode"] = a.scale_mode;
    j["scale_start"] = a.scale_start;
    j["moving"] = a.moving;
    j["move_mode"] = a.move_mode;
    j["target_x"] = a.target_x;
    j["target_y"] = a.target_y;
}

// The object with one key renamed in place, the order of the keys kept.
Json Renamed(const Json& object, const std::string& from, const std::string& to) {
    // The object is rebuilt because an ordered object appends new keys: erasing the old key and
    // adding the new one would move it to the end. Without a key equal to from, the result is a
    // plain copy.
    Json renamed = Json::object();
    for (const auto& [key, value] : object.items()) renamed[key == from ? to : key] = value;
    return renamed;
}

}  // namespace

// These words are also the item kinds of the text form, since ElementKindOfName searches them;
// changing one changes which texts compile. The return after the switch serves values outside the
// enumeration.
const char* KindName(ElementKind kind) {
    switch (kind) {
        case ElementKind::Stroke: return "Stroke";
        case ElementKind::Shape: return "Shape";
        case ElementKind::Instance: return "Instance";
        case ElementKind::Style: return "Style";
        case ElementKind::Group: return "Group";
        case ElementKind::MaskedGroup: return "MaskedGroup";
        case ElementKind::Animation: return "Animation";
    }
    return "unknown";
}

// LowerElement matches the shape_type word of a text against these names, and ElementItem prints
// them, so both directions depend on the spelling.
const char* ShapeTypeName(ShapeType type) {
    switch (type) {
        case ShapeType::Circle: return "Circle";
        case ShapeType::Ellipse: return "Ellipse";
        case ShapeType::Square: return "Square";
        case ShapeType::Rectangle: return "Rectangle";
        case ShapeType::Polygon: return "Polygon";
        case ShapeType::Star: return "Star";
        case ShapeType::Dot: return "Dot";
        case ShapeType::Grid: return "Grid";
    }
    return "unknown";
}

// The element list hanging off the header is left out, so comparing two of these objects compares
// headers alone. The styled flag is included, which is why CheckReadsBack sets it to the same
// value on both sides.
Json HeaderJson(const DrawingHeader& h) {
    return Json{{"styled", h.styled},
                {"colour_mode", h.colour_mode},
                {"has_palette", h.has_palette},
                {"palette", {h.palette[0], h.palette[1], h.palette[2], h.palette[3]}},
                {"portrait", h.portrait},
                {"aspect_code", h.aspect_code},
                {"wide_bulges", h.wide_bulges},
                {"layout_spare", h.layout_spare},
                {"default_colour", h.default_colour},
                {"default_fill_colour", h.default_fill_colour},
                {"background_colour", h.background_colour},
                {"axis_x", AxisJson(h.axis_x)},
                {"axis_y", AxisJson(h.axis_y)},
                {"own_scale_allowed", h.own_scale_allowed},
                {"stream_spare", h.stream_spare},
                {"strokes_only", h.strokes_only},
                {"no_bulges", h.no_bulges},
                {"has_width_class", h.has_width_class},
                {"has_line_type", h.has_line_type},
                {"has_fill_flag", h.has_fill_flag},
                {"has_shadow_flag", h.has_shadow_flag}};
}

Json ElementJson(const DrawingElement& e) {
    Json j;
    j["kind"] = KindName(e.kind);
    switch (e.kind) {
        case ElementKind::Stroke:
            AddStyleBlock(j, e);
            AddStroke(j, e.stroke);
            break;
        case ElementKind::Shape:
            AddStyleBlock(j, e);
            AddShape(j, e.shape);
            break;
        case ElementKind::Instance:
            AddInstance(j, e.instance);
            break;
        case ElementKind::Style:
            AddStyle(j, e.style);
            break;
        // Both group kinds carry nothing but a count; the kind key tells them apart.
        case ElementKind::Group:
        case ElementKind::MaskedGroup:
            j["count"] = e.group.count;
            break;
        case ElementKind::Animation:
            AddAnimation(j, e.animation);
            break;
    }
    return j;
}

Json MappedElementJson(const DrawingElement& e) {
    Json j = ElementJson(e);
    // An instance has a rotation key too, but it keeps its name, since the renaming covers shape
    // angles alone.
    if (e.kind != ElementKind::Shape) return j;
    // The key is there for ellipses, squares and rectangles; for the other shape types the test
    // skips the rebuild.
    if (j.contains("rotation")) j = Renamed(j, "rotation", "rotation_degrees");
    if (j.contains("point_angle_code")) j = Renamed(j, "point_angle_code", "point_angle_degrees");
    return j;
}

}  // namespace kova::tool
