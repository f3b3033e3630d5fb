#include "raster/work_budget.h"

namespace kova {
namespace {

struct FrameWork {
    uint8_t metered;
    uint8_t spent;
    uint64_t charged;
};

thread_local FrameWork work = {0, 0, 0};  // the current frame's account

}  // namespace

void StartFrameWork() { work = {1, 0, 0}; }

void StopFrameWork() { work.metered = 0; }

bool ChargeWork(uint64_t units) {
    if (!work.metered) return true;
    if (work.spent || units > kFrameWorkBudget - work.charged) {
        work.spent = 1;
        return false;
    }
    work.charged += units;
    return true;
}

bool FrameWorkSpent() { return work.metered && work.spent; }

uint64_t FrameWorkCharged() { return work.charged; }

}  // namespace kova
