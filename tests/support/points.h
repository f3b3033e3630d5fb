// Comparison and printing of Points for test expectations.
#pragma once

#include <ostream>

#include "decoder.h"

namespace kova {

inline bool operator==(Point a, Point b) { return a.x == b.x && a.y == b.y; }

inline void PrintTo(Point p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

}  // namespace kova
