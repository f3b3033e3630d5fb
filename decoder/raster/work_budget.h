// The work one frame may do. Nested Groups revisit their followers, so a short drawing can ask
// for exponentially many element visits, each of which may trace, stamp, fill and mask whole
// surfaces. Every piece of that work is charged in work units before it is done; a frame that
// would pass its budget stops drawing there, as if its walk had met a null result: what it drew
// stays, and the next frame starts with the whole budget again.
//
// The charges are computed from the drawing, the settings and the surface alone (never from time,
// memory or the code paths taken), so every build draws the same frames. A unit is about what one
// pixel of pen or mask work costs; the weights below were measured on the decoder's own paths so
// that the worst drawing found spends about as long per unit as any other.
#pragma once

#include <cstdint>

namespace kova {

// Units one frame may charge: a whole decode of 60 frames stays well under a second at any size
// up to 320 x 240, while ordinary drawings (a few levels of nesting, a few dozen copies) use a
// small part of it.
constexpr uint64_t kFrameWorkBudget = 8'000'000;

// Each DrawElement call, whatever it draws.
constexpr uint64_t kElementWork = 64;
// Each point of a stroke that a DrawElement call draws, or that an instance copy transforms.
constexpr uint64_t kStrokePointWork = 16;
// Each copy an Instance places (it is also charged as the element it draws).
constexpr uint64_t kCopyWork = 64;
// Each member an Instance of a Group or an animated Group passes over.
constexpr uint64_t kMemberWork = 8;
// Each traced line or arc, each step of a traced line and each row of an ellipse's outline, and
// each step of an arc's circle walk (which tests every quadrant).
constexpr uint64_t kTraceWork = 32;
constexpr uint64_t kTraceStepWork = 4;
constexpr uint64_t kWalkStepWork = 12;
// Each vertex of a polygon's or star's outline.
constexpr uint64_t kVertexWork = 80;
// Each painted point list, each point it stamps and each position of the stamp (a width-w pen
// has up to w * w positions).
constexpr uint64_t kPaintWork = 64;
constexpr uint64_t kStampPointWork = 16;
constexpr uint64_t kStampWork = 2;
// Each pixel of the region a fill floods (its outline's grown box, or the whole surface).
constexpr uint64_t kFillPixelWork = 3;
// Each surface pixel of a masked group's two masks (cleared, flooded, combined and painted).
constexpr uint64_t kMaskPixelWork = 4;

// Starts a frame: the whole budget, charges metered. Until the first call, and after
// StopFrameWork, charges are not metered: primitives used on their own always draw.
void StartFrameWork();
void StopFrameWork();

// Charges units of work; false (and from then on false for the rest of the frame) when they
// would pass the budget, in which case the caller does none of that work.
bool ChargeWork(uint64_t units);

// True once a charge of the current frame was refused.
bool FrameWorkSpent();

// Units charged so far in the current (or last) metered frame.
uint64_t FrameWorkCharged();

}  // namespace kova
