// The frame's work account as the decoder keeps it (same budgets, same refusals, so the same
// frames), which also adds up what every call site charged and what the whole decode charged.
// charge_count links it in place of the decoder's own account.
#include "counting_work_budget.h"

#include <algorithm>

#include "raster/work_budget.h"

namespace kova {
namespace {

uint64_t decode_total = 0;
std::vector<ChargeSite> sites;

// Units a metered charge by the caller at return address site took.
[[gnu::noinline]] void Count(void* site, uint64_t units) {
    if (units == 0) return;
    decode_total += units;
    for (ChargeSite& s : sites) {
        if (s.address == site) {
            s.units += units;
            s.calls += 1;
            return;
        }
    }
    sites.push_back({site, units, 1});
}

}  // namespace

void ResetChargeCounts() {
    decode_total = 0;
    sites.clear();
}

uint64_t DecodeCharged() { return decode_total; }

std::vector<ChargeSite> ChargeSites() {
    std::vector<ChargeSite> sorted = sites;
    std::sort(sorted.begin(), sorted.end(),
              [](const ChargeSite& a, const ChargeSite& b) { return a.units > b.units; });
    return sorted;
}

void StartFrameWork(DecoderState& state, bool first_frame) {
    state.work = {1, 0, first_frame ? kFirstFrameWorkBudget : kFrameWorkBudget, 0};
}

void StopFrameWork(DecoderState& state) { state.work.metered = 0; }

[[gnu::noinline]] bool ChargeWork(const RenderContext& context, uint64_t units) {
    FrameWork& work = context.state->work;
    if (!work.metered) return true;
    if (work.spent || units > work.budget - work.charged) {
        work.spent = 1;
        return false;
    }
    work.charged += units;
    Count(__builtin_return_address(0), units);
    return true;
}

[[gnu::noinline]] bool ChargeWorkTimes(const RenderContext& context, uint64_t units, uint64_t count) {
    FrameWork& work = context.state->work;
    if (!work.metered || count == 0) return true;
    if (units == 0) return !work.spent;
    const uint64_t room = work.spent ? 0 : (work.budget - work.charged) / units;
    if (count <= room) {
        work.charged += units * count;
        Count(__builtin_return_address(0), units * count);
        return true;
    }
    work.charged += units * room;
    Count(__builtin_return_address(0), units * room);
    work.spent = 1;
    return false;
}

[[gnu::noinline]] bool ChargeWorkIfAllFit(const RenderContext& context, uint64_t units) {
    FrameWork& work = context.state->work;
    if (!work.metered) return true;
    if (work.spent || units > work.budget - work.charged) return false;
    work.charged += units;
    Count(__builtin_return_address(0), units);
    return true;
}

bool FrameWorkSpent(const DecoderState& state) { return state.work.metered && state.work.spent; }

bool FrameWorkSpent(const RenderContext& context) { return FrameWorkSpent(*context.state); }

uint64_t FrameWorkCharged(const DecoderState& state) { return state.work.charged; }

uint64_t FrameWorkBudget(const DecoderState& state) { return state.work.budget; }

}  // namespace kova
