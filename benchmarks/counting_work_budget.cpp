// The frame's work account as the decoder keeps it (same budgets, same refusals, so the same
// frames), which also adds up what every call site charged and what the whole decode charged.
// charge_count links it in place of the decoder's own account.
#include "counting_work_budget.h"

#include <algorithm>

#include "raster/work_budget.h"

namespace kova {
namespace {

struct FrameWork {
    uint8_t metered;
    uint8_t spent;
    uint64_t budget;
    uint64_t charged;
};

FrameWork work = {0, 0, 0, 0};
uint64_t decode_total = 0;
std::vector<ChargeSite> sites;

// Units the caller at return address site was charged.
[[gnu::noinline]] void Count(void* site, uint64_t units) {
    if (!work.metered || units == 0) return;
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

void StartFrameWork(bool first_frame) {
    work = {1, 0, first_frame ? kFirstFrameWorkBudget : kFrameWorkBudget, 0};
}

void StopFrameWork() { work.metered = 0; }

[[gnu::noinline]] bool ChargeWork(uint64_t units) {
    if (!work.metered) return true;
    if (work.spent || units > work.budget - work.charged) {
        work.spent = 1;
        return false;
    }
    work.charged += units;
    Count(__builtin_return_address(0), units);
    return true;
}

[[gnu::noinline]] bool ChargeWorkTimes(uint64_t units, uint64_t count) {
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

[[gnu::noinline]] bool ChargeWorkIfAllFit(uint64_t units) {
    if (!work.metered) return true;
    if (work.spent || units > work.budget - work.charged) return false;
    work.charged += units;
    Count(__builtin_return_address(0), units);
    return true;
}

bool FrameWorkSpent() { return work.metered && work.spent; }

uint64_t FrameWorkCharged() { return work.charged; }

uint64_t FrameWorkBudget() { return work.budget; }

}  // namespace kova
