/*
 * Parses the .kva drawings of the examples folder and gathers a text label for each feature they
 * show, then looks up a list of wanted labels. One set collects the labels of all drawings, so a
 * single drawing is enough to cover a feature. A drawing that does not parse ends the test, since
 * its elements could not be counted. The labels are the only link between the two halves: their
 * spelling must match in both.
 */
#include <gtest/gtest.h>

#include "support/decoder_state.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "reader/parse_drawing.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

// Together the gallery's drawings show every element kind, shape type, line type, colour mode
// and fitting code, and every feature of styles, instances and animations.
TEST(Gallery, UsesEveryFeatureOfTheFormat) {
    std::set<std::string> seen;
    // The label is built before the condition is looked at, so its text must be computable even
    // for elements that do not count.
    auto see = [&seen](const std::string& feature, bool when = true) {
        if (when) seen.insert(feature);
    };
    for (const fs::directory_entry& entry : fs::directory_iterator(KOVA_EXAMPLES_SOURCE)) {
        if (entry.path().extension() != ".kva") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        DrawingHeader h{};
        // The header goes into the parse as well as coming out: styled is set before the call, and
        // the other fields are read after it.
        h.styled = 1;
        ASSERT_EQ(ParseDrawing(test::SharedState(), bytes.data(), static_cast<uint16_t>(bytes.size()), h), 0) << entry.path();
        see("colour mode " + std::to_string(h.colour_mode));
        // Portrait adds 4 to the aspect code, so portrait 1 with aspect code 2 gives 6.
        see("fitting code " + std::to_string(h.portrait * 4 + h.aspect_code));
        for (const DrawingElement* e = h.first_element; e; e = e->next) {
            see("kind " + std::to_string(static_cast<int>(e->kind)));
            const bool drawable = e->kind == ElementKind::Stroke || e->kind == ElementKind::Shape;
            see("line type " + std::to_string(e->line_type), drawable);
            see("filled", e->filled);
            see("shadow", e->shadow);
            if (e->kind == ElementKind::Shape) see("shape type " + std::to_string(static_cast<int>(e->shape.shape_type)));
            if (e->kind == ElementKind::Stroke && e->stroke.has_bulges) {
                // A bulge counts when it differs from the middle value, 7 or 15 by width. Three
                // points have two segments, so bulges 0 and 1 are read.
                const int neutral = h.wide_bulges ? 15 : 7;
                for (int i = 0; i + 1 < e->stroke.point_count; ++i) see("bulge", e->stroke.bulges[i] != neutral);
            }
            see("carried style", e->kind == ElementKind::Style && e->style.count > 0);
            if (e->kind == ElementKind::Instance) {
                see("repeats", e->instance.repeated);
                see("rotation", e->instance.rotated);
                see("scaling", e->instance.scaled);
                see("mirroring", e->instance.mirrored);
            }
            if (e->kind == ElementKind::Animation) {
                const AnimationRecord& a = e->animation;
                see("timed", a.timed);
                see("rotating", a.rotating);
                see("reversed", a.reversed);
                see("pivoted", a.pivoted);
                // Modes from 2 up share one label, which leaves the three scale modes wanted
                // below.
                see("scale mode " + std::to_string(a.scale_mode < 2 ? a.scale_mode : 2), a.scaling);
                see("move mode " + std::to_string(a.move_mode), a.moving);
                // The label takes the kind of the element right after the animation; an animation
                // at the end of the list adds none.
                if (e->next) see("animated " + std::to_string(static_cast<int>(e->next->kind)));
            }
        }
    }
    std::vector<std::string> wanted = {"filled", "shadow", "bulge", "carried style", "repeats", "rotation", "scaling",
                                       "mirroring", "timed", "rotating", "reversed", "pivoted",
                                       "fitting code 0", "fitting code 1", "fitting code 2", "fitting code 5",
                                       "fitting code 6", "animated 0", "animated 1", "animated 2", "animated 4"};
    for (int i = 0; i < 4; ++i) {
        wanted.push_back("colour mode " + std::to_string(i));
        wanted.push_back("line type " + std::to_string(i));
        wanted.push_back("move mode " + std::to_string(i));
    }
    for (int i = 0; i < 3; ++i) wanted.push_back("scale mode " + std::to_string(i));
    for (int i = 0; i < 7; ++i) wanted.push_back("kind " + std::to_string(i));
    for (int i = 0; i < 8; ++i) wanted.push_back("shape type " + std::to_string(i));
    for (const std::string& feature : wanted) EXPECT_TRUE(seen.count(feature)) << "no drawing shows " << feature;
}

}  // namespace
}  // namespace kova
