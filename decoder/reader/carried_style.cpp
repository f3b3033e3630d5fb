/*
 * Holds one carried style per thread, handed out by reference so callers change it in place.
 */
#include "reader/carried_style.h"

namespace kova {
namespace {

thread_local CarriedStyle carried;

}  // namespace

CarriedStyle& Carried() { return carried; }

}  // namespace kova
