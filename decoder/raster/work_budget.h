// The work one frame may do. Nested Groups revisit their followers, so a short drawing can ask
// for exponentially many element visits, each of which may trace, stamp, fill and mask whole
// surfaces. Every piece of that work is charged in work units before it is done; a frame that
// would pass its budget stops drawing there, as if its walk had met a null result: what it drew
// stays, and the next frame starts with the whole budget again.
//
// The charges are computed from the drawing, the settings and the surface alone (never from time,
// memory or the code paths taken), so every build draws the same frames. A unit is at most about
// 0.16 nanoseconds of a fuzzing build (address, undefined behaviour and coverage instrumentation)
// and about a third of that in a release build. The weights below were measured in the fuzzing
// build on hostile drawings that each do one kind of work until the budget ends them, most of
// them animated drawings whose draws nearly all differ (benchmarks/worst holds them): long strokes
// in each pen, arcs, ellipses, fills, masks, and copies of tiny shapes, where the fixed work of
// each painted list dominates. Each kind is weighted so that none costs more per unit there.
// The charge audit (benchmarks/charge_audit) measures every kind again in a release build, alone
// and in the combinations an adversary builds (members of animated Groups that are Instances or
// outside their time window, animated one-point strokes); the weights of members, list steps,
// Instances, animated elements and copies and arc walk steps follow from it, so that no kind
// costs more than about 0.053 ns a unit in release (at most 0.048 ns measured).
#pragma once

#include <cstdint>

#include "decoder.h"

namespace kova {

// Units a frame may charge. The first frame draws the whole drawing, shadows included; later
// frames pass over what the first Animation element froze and draw only what follows it, so the
// first frame has the larger budget. A decode that the budget cuts in every frame, 60 frames at
// 320 x 240, charges 750,000,000 + 59 x 250,000,000 = 15.5e9 units: at most about 0.82 s in a
// release build at 0.053 ns a unit (0.74 s measured for the worst kind), within the second a
// release decode may take on one core with a fifth to spare for a loaded machine. Fuzzing builds
// are up to about 7.3 times slower on the same drawings (about 4.7 s measured), so their time-outs
// are longer.
constexpr uint64_t kFirstFrameWorkBudget = 750'000'000;
constexpr uint64_t kFrameWorkBudget = 250'000'000;

// Each DrawElement call, whatever it draws.
constexpr uint64_t kElementWork = 320;
// Each point of a stroke that a DrawElement call draws.
constexpr uint64_t kStrokePointWork = 80;
// Each copy an Instance places, and each point of a stroke it transforms for the copy (the copy
// is also charged as the element it draws).
constexpr uint64_t kCopyWork = 640;
constexpr uint64_t kCopyPointWork = 160;
// Each member an Instance of a Group or an animated Group passes over, and each element an
// Instance passes on the way to its target. Each Instance expanded, before its way there (an
// animated Group's Instance member copies the Animation, finds its travel point and expands the
// Instance even when it places nothing, an Instance of a Style or of element 0 included).
constexpr uint64_t kMemberWork = 80;
constexpr uint64_t kListStepWork = 28;
constexpr uint64_t kInstanceWork = 200;
// Each element an Animation reaches, before its time window is tested (a member outside the window
// still copies the Animation and divides for the window). Each animated copy of a stroke or shape
// that is built, and kCopyPointWork for each point of a stroke's copy; more for the copy's
// turning (an angle's sine and cosine, and for a pivot its angle and distance), moving (64-bit
// divisions a coordinate) and scaling (floating-point divisions).
constexpr uint64_t kAnimateWork = 150;
constexpr uint64_t kAnimatedCopyWork = 200;
constexpr uint64_t kAnimatedTurnWork = 350;
constexpr uint64_t kAnimatedMoveWork = 160;
constexpr uint64_t kAnimatedScaleWork = 100;
// Each traced line or arc, each step of a traced line, each step of an arc's circle walk (which
// tests every quadrant) and each row of an ellipse's outline (four segments); an arc also
// finds its centre and quadrant bounds first.
constexpr uint64_t kTraceWork = 220;
constexpr uint64_t kArcWork = 800;
constexpr uint64_t kTraceStepWork = 20;
constexpr uint64_t kWalkStepWork = 120;
constexpr uint64_t kEllipseRowWork = 10;
// Each vertex of a polygon's or star's outline.
constexpr uint64_t kVertexWork = 400;
// Each painted point list, whose fixed work (its record in the paint log, its set-up, its dirty
// rectangle) is what copies of tiny shapes spend most on; each point it stamps, and more for a pen
// wider than one pixel, whose stamp is a shape rather than one pixel; each row of a stamp on the
// surface, and each of its up to w positions (a width-w pen has w rows).
constexpr uint64_t kPaintWork = 3000;
constexpr uint64_t kStampPointWork = 120;
constexpr uint64_t kWidePenPointWork = 210;
constexpr uint64_t kStampRowWork = 30;
constexpr uint64_t kStampWork = 2;
// A fill: each point of its outline, and each row and each mask byte (eight pixels) of the region
// it floods and paints: the outline's box grown by a pixel and cut to the surface, or the whole
// surface where that box holds the bottom-left pixel or parts the rest of the surface in two.
// Floods go a row at a time; a byte's weight is mostly that of painting its eight pixels.
constexpr uint64_t kFillPointWork = 60;
constexpr uint64_t kFillRowWork = 150;
constexpr uint64_t kFillByteWork = 8;
// A masked group: each row and each byte of its two whole-surface masks, which are cleared,
// flooded, combined and painted.
constexpr uint64_t kMaskRowWork = 120;
constexpr uint64_t kMaskByteWork = 24;

// Starts a frame with the whole budget of the first frame or of a later one, charges metered.
// Until the first call, and after StopFrameWork, charges are not metered: primitives used on
// their own always draw.
void StartFrameWork(DecoderState& state, bool first_frame);
void StopFrameWork(DecoderState& state);

// The account is the state's; charges go to the context's state.

// Charges units of work; false (and from then on false for the rest of the frame) when they
// would pass the budget, in which case the caller does none of that work.
bool ChargeWork(const RenderContext& context, uint64_t units);

// Charges count pieces of units each, exactly as count ChargeWork(units) calls in a row would:
// the pieces that fit are charged, and false once one is refused.
bool ChargeWorkTimes(const RenderContext& context, uint64_t units, uint64_t count);

// Charges units when all of them fit, as ChargeWork would; otherwise charges nothing, leaves the
// frame's account untouched (not spent) and returns false, so that the caller can charge the same
// work piece by piece instead.
bool ChargeWorkIfAllFit(const RenderContext& context, uint64_t units);

// True once a charge of the current frame was refused.
bool FrameWorkSpent(const RenderContext& context);
bool FrameWorkSpent(const DecoderState& state);

// Units charged so far in the current (or last) metered frame, and that frame's budget.
uint64_t FrameWorkCharged(const DecoderState& state);
uint64_t FrameWorkBudget(const DecoderState& state);

}  // namespace kova
