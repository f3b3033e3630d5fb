// The decoder's first entry point: parse, fit, and map every element to pixels.
#include "decoder.h"
#include "layout/axis_table.h"
#include "layout/fitting.h"
#include "layout/map_element.h"
#include "reader/parse_drawing.h"

namespace kova {

int16_t PrepareDrawing(DecoderState& state, const uint8_t* data, uint16_t length, uint8_t styled,
                       uint16_t& width, uint16_t& height, DrawingHeader& header_out) {
    DrawingHeader header{};
    header.styled = styled;
    // An exhausted arena is not reported: the elements read before it are prepared.
    ParseDrawing(state, data, length, header);

    const AxisTable horizontal = AxisTableOf(header.axis_x);
    const AxisTable vertical = AxisTableOf(header.axis_y);

    const DrawingLayout layout = LayOut(header, {width, height});
    width = layout.fitted.width;
    height = layout.fitted.height;

    // The mapping pass re-runs the carried style from the start, with its origin in pixels.
    state.carried.carried_count = 0;
    for (DrawingElement* e = header.first_element; e; e = e->next) {
        MapElement(state.carried, *e, header, horizontal, vertical, layout.usable_height, layout.usable_width,
                   layout.x_offset, layout.y_offset);
    }

    header_out = header;
    state.frames.next_frame = 0;  // a frame at a time starts again from frame 0
    return 0;
}

}  // namespace kova
