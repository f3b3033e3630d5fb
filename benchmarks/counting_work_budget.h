// What the counting work account adds up over a decode (see counting_work_budget.cpp).
#pragma once

#include <cstdint>
#include <vector>

namespace kova {

// One place in the decoder that charges work: the return address of its charging call.
struct ChargeSite {
    void* address;
    uint64_t units;
    uint64_t calls;
};

// Starts the counts afresh (before a decode).
void ResetChargeCounts();

// Units charged by every metered frame since the reset.
uint64_t DecodeCharged();

// The sites that charged since the reset, the most units first.
std::vector<ChargeSite> ChargeSites();

}  // namespace kova
