/*
 * Converts dialog units to pixels and searches a template's control list with linear scans in
 * template order.
 */
#include "dialog_template.h"

namespace kova::ui {

namespace {
constexpr int kBaseWidth = 6;
constexpr int kBaseHeight = 12;
}  // namespace

PixelBox DialogUnitsToPixels(int x, int y, int width, int height) {
    return {x * kBaseWidth / 4, y * kBaseHeight / 8, width * kBaseWidth / 4,
            height * kBaseHeight / 8};
}

const ControlTemplate* FindControl(const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& control : dialog.controls) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

std::vector<int> RadioGroup(const DialogTemplate& dialog, int id) {
    std::vector<int> members;
    bool found = false;
    // The list restarts at each group start until id turns up, then the next start ends the scan.
    // With groups {1, 2} and {3, 4}, id 4 gives {3, 4}.
    for (const ControlTemplate& control : dialog.controls) {
        if (control.style & StartsGroup) {
            if (found) break;
            members.clear();
        }
        if (control.kind == ControlKind::Radio) members.push_back(control.id);
        if (control.id == id) found = true;
    }
    return found ? members : std::vector<int>{};
}

}  // namespace kova::ui
