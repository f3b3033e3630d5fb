/*
 * Keeps one work account per thread: StartFrameWork resets it, the charge functions add to it
 * while it is metered, and a refusal by ChargeWork or ChargeWorkTimes marks it spent until the
 * next start. Charges are added after a check that they fit, so budget - charged cannot wrap below
 * zero.
 */
#include "raster/work_budget.h"

namespace kova {
namespace {

struct FrameWork {
    uint8_t metered;
    uint8_t spent;
    uint64_t budget;
    uint64_t charged;
};

thread_local FrameWork work = {0, 0, 0, 0};  // the current frame's account

}  // namespace

void StartFrameWork(bool first_frame) {
    work = {1, 0, first_frame ? kFirstFrameWorkBudget : kFrameWorkBudget, 0};
}

void StopFrameWork() { work.metered = 0; }

bool ChargeWork(uint64_t units) {
    if (!work.metered) return true;
    if (work.spent || units > work.budget - work.charged) {
        work.spent = 1;
        return false;
    }
    work.charged += units;
    return true;
}

bool ChargeWorkTimes(uint64_t units, uint64_t count) {
    if (!work.metered || count == 0) return true;
    if (units == 0) return !work.spent;
    // Dividing the room avoids overflow in units * count: with 1000 units left and pieces of 300,
    // room is 3, so a count of 5 charges 900 and is refused.
    const uint64_t room = work.spent ? 0 : (work.budget - work.charged) / units;
    if (count <= room) {
        work.charged += units * count;
        return true;
    }
    work.charged += units * room;
    work.spent = 1;
    return false;
}

bool ChargeWorkIfAllFit(uint64_t units) {
    if (!work.metered) return true;
    if (work.spent || units > work.budget - work.charged) return false;
    work.charged += units;
    return true;
}

bool FrameWorkSpent() { return work.metered && work.spent; }

uint64_t FrameWorkCharged() { return work.charged; }

uint64_t FrameWorkBudget() { return work.budget; }

}  // namespace kova
