/*
 * Keeps the account in the decoder state that bounds the drawing work of one frame. StartFrameWork
 * opens it, the charge functions draw on it before work is done, and a refused ChargeWork or
 * ChargeWorkTimes marks it spent until the next start.
 */
#include "raster/work_budget.h"

namespace kova {

void StartFrameWork(DecoderState& state, bool first_frame) {
    state.work = {1, 0, first_frame ? kFirstFrameWorkBudget : kFrameWorkBudget, 0};
}

void StopFrameWork(DecoderState& state) { state.work.metered = 0; }

bool ChargeWork(const RenderContext& context, uint64_t units) {
    FrameWork& work = context.state->work;
    if (!work.metered) return true;
    // Comparing with what is left, not adding to charged, cannot overflow for huge units, as
    // charged never passes budget.
    if (work.spent || units > work.budget - work.charged) {
        work.spent = 1;
        return false;
    }
    work.charged += units;
    return true;
}

bool ChargeWorkTimes(const RenderContext& context, uint64_t units, uint64_t count) {
    FrameWork& work = context.state->work;
    if (!work.metered || count == 0) return true;
    if (units == 0) return !work.spent;
    // Dividing avoids overflow in units * count. With 100 units left, 5 pieces of 30 give room 3:
    // 90 are charged and the frame is spent.
    const uint64_t room = work.spent ? 0 : (work.budget - work.charged) / units;
    if (count <= room) {
        work.charged += units * count;
        return true;
    }
    work.charged += units * room;
    work.spent = 1;
    return false;
}

bool ChargeWorkIfAllFit(const RenderContext& context, uint64_t units) {
    FrameWork& work = context.state->work;
    if (!work.metered) return true;
    if (work.spent || units > work.budget - work.charged) return false;
    work.charged += units;
    return true;
}

bool FrameWorkSpent(const DecoderState& state) { return state.work.metered && state.work.spent; }

bool FrameWorkSpent(const RenderContext& context) { return FrameWorkSpent(*context.state); }

uint64_t FrameWorkCharged(const DecoderState& state) { return state.work.charged; }

uint64_t FrameWorkBudget(const DecoderState& state) { return state.work.budget; }

}  // namespace kova
