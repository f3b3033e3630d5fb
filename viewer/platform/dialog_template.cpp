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

std::vector<int> RadioGroup(const DialogTemplate& dialog, int first_id) {
    std::vector<int> ids;
    bool inside = false;
    for (const ControlTemplate& control : dialog.controls) {
        if (inside && (control.style & StartsGroup)) break;
        if (control.id == first_id) inside = true;
        if (inside && control.kind == ControlKind::Radio) ids.push_back(control.id);
    }
    return ids;
}

}  // namespace kova::ui
