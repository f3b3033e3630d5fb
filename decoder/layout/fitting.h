// Fitting the target size to the drawing's aspect ratio, and the margin that keeps thick lines
// inside the target.
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

struct TargetSize {
    uint16_t width;
    uint16_t height;
};

// Where the drawing lies on the fitted target.
struct DrawingLayout {
    TargetSize fitted;        // the target size after fitting
    int margin_x;
    int margin_y;
    uint16_t usable_width;    // fitted width less the horizontal margin
    uint16_t usable_height;   // fitted height less the vertical margin
    int x_offset;             // first column of the drawing
    int y_offset;             // first row of the drawing, counted up from the bottom row
};

// The fitting code portrait * 4 + aspect_code.
int FittingCode(const DrawingHeader& header);

// The largest size of the code's aspect ratio that fits the requested size; codes 3 and 7
// leave it as it is.
TargetSize FitTarget(int fitting_code, TargetSize requested);

// The largest width class among the elements that draw (every kind but Style); 0 without any.
int WidestLineClass(const DrawingElement* first_element);

// Fitted size, margins, usable area and offsets of a parsed drawing on the requested target,
// styled or plain as the header's styled field says.
DrawingLayout LayOut(const DrawingHeader& header, TargetSize requested);

}  // namespace kova
