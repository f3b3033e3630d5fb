// The constants of the drawings' angle arithmetic, which stand in for pi.
#pragma once

namespace kova {

// Degrees to radians: 3.1416 / 180.
constexpr double DegreesToRadians = 0.017453333333333335;
constexpr double HalfTurn = 3.1416;
constexpr double QuarterTurn = 1.5708;

}  // namespace kova
